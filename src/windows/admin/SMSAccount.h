#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The account and key with which text messages are posted to the SMS
// gateway ([SMS] SMSA and SMSP), and the account's balance query.
class SMSAccount : public QDialog
{
    Q_OBJECT
public:
    explicit SMSAccount(QWidget *parent = nullptr);

    // The gateway's result codes as texts; "对不起，未知错误码!" for any other.
    static QString SMSStatus(int code);

    struct Balance
    {
        QString remaining;  // "剩余信息量：…条", empty when the reply holds none
        bool hasResult = false;
        int result = 0;     // the gateway's result code
    };
    // Reads the gateway's reply to a balance query.
    static Balance parseBalance(const QString &reply);

    QLineEdit *edt1; // account
    QLineEdit *edt2; // key, masked
    QLabel *Label3;  // remaining messages
    QPushButton *btn1; // balance query
    QPushButton *btn3; // save
    QPushButton *btn2; // back

public slots:
    void FormShow();
    void btn1Click();
    void btn3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
