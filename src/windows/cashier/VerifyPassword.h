#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// The member's consumption password, asked before a member pays or uses
// counted times when the card read found one: what is typed must equal the
// password read from the card (Session::PWStr) exactly. OK on a match,
// Cancel when the operator gives up; no limit on attempts.
class VerifyPassword : public QDialog
{
    Q_OBJECT
public:
    explicit VerifyPassword(QWidget *parent = nullptr);

    QLineEdit *edt1;
    QPushButton *btn1;
    QPushButton *btn2;

public slots:
    void btn1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
