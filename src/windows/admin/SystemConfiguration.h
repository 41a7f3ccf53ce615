#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The system settings: member reminders, card replacement of stopped cards,
// the receipt printer and what it prints, and the text messages to members.
// Opens the SMS account window and the receipt template editor.
class SystemConfiguration : public QDialog
{
    Q_OBJECT
public:
    explicit SystemConfiguration(QWidget *parent = nullptr);

    // Other settings: the four reminders with their thresholds.
    QCheckBox *chk2; QLineEdit *edt1; // balance
    QCheckBox *chk3; QLineEdit *edt2; // remaining times
    QCheckBox *chk4; QLineEdit *edt3; // expiry
    QCheckBox *chk1; QLineEdit *edt4; // birthday
    QCheckBox *chkStopCard;
    // Card reader
    QComboBox *cbb1;
    // Printing
    QComboBox *cbb2; // printer
    QComboBox *cbb3; // receipt mode
    QLineEdit *edt6, *edt5; // footers 1 and 2
    QCheckBox *chk5, *chk6, *chk7; // card issue, recharge, sale receipts
    QLineEdit *edt9, *edt8, *edt7; // their copies (hidden)
    QPushButton *btn9; // template editor
    // Text messages: after sales, card issues and deposits
    QCheckBox *chk8, *chk9, *chk10;
    QComboBox *cbb4, *cbb5, *cbb6;
    QLineEdit *edt10, *edt11, *edt12;
    QPushButton *btn5; // SMS account
    // Bottom bar
    QPushButton *btn3; // save
    QCheckBox *chk11;  // closes after saving

    // Opens the template editor on a template, modally (tests replace it).
    static void (*OpenTemplateEditor)(QWidget *parent, const QString &templateName);

public slots:
    void FormShow();
    void btn3Click();
    void btn5Click();
    void btn9Click();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    bool m_shown = false;
};
