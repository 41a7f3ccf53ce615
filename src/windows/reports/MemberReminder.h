#pragma once
#include "foundation/grid/DataGrid.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;

// The member reminder windows: birthdays coming within N days (by the lunar
// calendar), low balances, few remaining counted times and cards expiring
// within N days. Each reads its switch and its condition N from [RemindContent]
// when shown, lists at once, and exports its list from the grid's pop-up menu.
// The birthday window collects its rows in the scratch table
// MemberBirthdayReminder and empties it when it closes.
class MemberReminder : public QDialog
{
    Q_OBJECT
public:
    enum Kind { Birthday, Balance, Times, Valid };

    MemberReminder(Kind kind, QWidget *parent = nullptr);
    ~MemberReminder() override;

    Kind kind() const { return m_kind; }

    QGroupBox *grp1;
    QLabel *lblTitle;
    QLabel *Label1 = nullptr; // the birthday window's "今天是：" line
    DataGrid *DBGridEh1;
    QMenu *pm1;
    QAction *E1;
    QPushButton *btnLoad;

    // The switch and the condition as last read from the settings file.
    bool IsStart = false;
    QString RVar;

public slots:
    void FormShow();
    void btnLoadClick();
    void E1Click();
    void FormCloseQuery();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void listBirthdays(int days);

    Kind m_kind;
    bool m_shown = false;
};

// The four windows, one per reminder.
template <MemberReminder::Kind K>
class MemberReminderWindow : public MemberReminder
{
public:
    explicit MemberReminderWindow(QWidget *parent = nullptr) : MemberReminder(K, parent) {}
};
using MemberBirthdayReminder = MemberReminderWindow<MemberReminder::Birthday>;
using MemberBalanceReminder = MemberReminderWindow<MemberReminder::Balance>;
using MemberTimesReminder = MemberReminderWindow<MemberReminder::Times>;
using MemberValidReminder = MemberReminderWindow<MemberReminder::Valid>;
