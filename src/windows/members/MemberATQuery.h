#pragma once
#include <QDialog>

class QAction;
class QLineEdit;
class QPushButton;

// What a member card holds, read straight from the card without the card
// dialog, so that a stopped card shows too. Reads and writes no database row.
class MemberATQuery : public QDialog
{
    Q_OBJECT
public:
    explicit MemberATQuery(QWidget *parent = nullptr);

    QLineEdit *edt2;
    QPushButton *btnReadCard, *btn2, *btn1;
    QLineEdit *edtTID, *edtEnabled, *edtActive, *edtValid, *edtPW, *edtUserName, *edtSex, *edtCardType, *edtLevels,
        *edtPoints, *edtTimes, *edtMoney;
    QAction *act1;

public slots:
    void FormShow();
    void btnReadCardClick();
    void btn2Click();
    void act1Execute();

protected:
    void showEvent(QShowEvent *event) override;
};
