#pragma once
#include <QDialog>

class DataGrid;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;

// The member blacklist: member numbers (with name and identity number) that
// the counter refuses. Entries are typed by hand, deleted one at a time or
// all at once, and exported by the user "admin".
class MBlackList : public QDialog
{
    Q_OBJECT
public:
    explicit MBlackList(QWidget *parent = nullptr);

    QLineEdit *edt1, *edt2, *edt3;
    QPushButton *btnReadCard, *btn5;
    DataGrid *DBGridEh1;
    QMenu *pm1;
    QAction *N1, *N2, *Export1;

public slots:
    void FormShow();
    void btnReadCardClick();
    void N1Click();
    void N2Click();
    void Export1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reload();
    bool m_shown = false;
};
