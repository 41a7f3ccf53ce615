#pragma once
#include <QDialog>

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

// Batch issue and cancel: blank cards issued one after the other as
// anonymous members with the card data set once, or member cards cancelled
// one after the other, until the card dialog is cancelled. Each card done is
// reported at the top of the result list.
class BatchADMember : public QDialog
{
    Q_OBJECT
public:
    static constexpr bool ChangesCard = true; // issues and cancels cards

    explicit BatchADMember(QWidget *parent = nullptr);

    // The most cards of one run.
    static constexpr int MaxCards = 10000;

    QComboBox *cbb1, *cbbLevels, *cbbDiscount;
    QLineEdit *edtPW;
    QDateEdit *dtpActiveCardDate, *dtpValid;
    QLineEdit *edtNote;
    QLineEdit *edtUserName, *edtsex; // hidden: the card texts of a batch member
    QPushButton *btnReadCard, *btn2, *btn3;
    QListWidget *lst1;
    QMenu *pm1;
    QAction *N1, *N2;
    QAction *act1;

public slots:
    void FormShow();
    void btnReadCardClick();
    void btn2Click();
    void cbbLevelsChange(int index);
    void N1Click();
    void N2Click();
    void act1Execute();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // One card of a run; false when the card dialog was cancelled.
    bool issueOne(int n);
    bool cancelOne(int n);
    void report(const QString &line);
    bool m_shown = false;
    // The last card of the cancel run was refused and left as it was: it
    // may still lie on the reader.
    bool m_cardKept = false;
};
