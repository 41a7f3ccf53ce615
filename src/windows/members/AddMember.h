#pragma once
#include <QDialog>
#include <QImage>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
namespace QXKVU {
struct MemberCardContent;
}

// Card issue: the member's data, card type, level, password, validity, card
// fee and photo, written onto a blank card bound to this installation and
// into the member row, with the issue history, the fee, the receipt and the
// text message.
class AddMember : public QDialog
{
    Q_OBJECT
public:
    explicit AddMember(QWidget *parent = nullptr);

    // The member number of the card being issued (empty after a cancelled
    // card dialog).
    static QString IssuanceID;

    // Starts a command line and waits for it to end; its exit code, or -1
    // when it cannot be started. `visible` is kept for callers that show the
    // program's window; the desktop decides here.
    static int WinExecAndWait32(const QString &commandLine, bool visible);

    // The screen-capture command: [BasicConfiguration] ScreenCapture, or the
    // program "PrintScreen" in the program folder when the key is missing.
    static QString screenCaptureCommand();

    // What CustomerInfo.pass1 holds for a card's consumption password: a
    // marker (the same enciphered text for every card) when the card has one,
    // the empty text when it has none.
    static QString passwordMark(const QString &cardPassword);
    // The longest consumption password: what the counter's check box takes.
    static constexpr int MaxCardPassword = 12;
    // Whether a consumption password can be asked for later: at most
    // MaxCardPassword characters, and read back from the card's 16-byte text
    // block exactly as typed.
    static bool cardPasswordFits(const QString &password);
    // Refuses (true) with a note, the box's text selected, a password that
    // does not fit.
    static bool refuseCardPassword(QWidget *parent, QLineEdit *box);
    // Refuses (true) in the same way a member name that the card's name block
    // cannot hold whole (more than 16 GBK bytes, a character GBK lacks such
    // as an emoji, a zero character), so the card never keeps it cut or as
    // "?" while the member row keeps it whole.
    static bool refuseMemberName(QWidget *parent, QLineEdit *box);
    // What the operator does with the card of `number` whose issue stopped
    // after the card was bound (`valuesWritten`: its value sector took the
    // issue's values). Without a member row under the number the card is
    // simply issued again, whatever its blocks hold; a row left by an earlier
    // member of that number must go with a cancel first, which needs the
    // values.
    static QString unfinishedCardAdvice(const QString &number, bool valuesWritten);
    // For a card of this installation in use whose value blocks could not be
    // read: when its number has no member row, the note that it is issued
    // again directly (it is a card whose issue stopped); otherwise, or when
    // the database cannot say, the empty text.
    static QString issueAgainNote(const QString &number);
    // Whether an issue whose card write failed on these sectors left the
    // values on the card.
    static bool valuesWritten(const QList<int> &failedSectors);
    // Fills a level list and its discount list from MembershipLevel, the
    // level added last first, and selects the first entry of each.
    static void loadLevels(QComboBox *levels, QComboBox *discounts);

    QLineEdit *edtUserName;
    QComboBox *cbbSex;
    QLineEdit *edtTEL;
    QLineEdit *edtEMail;
    QDateEdit *dtpBDate;
    QLineEdit *edtUID;
    QLineEdit *edtAdd;
    QLineEdit *edtNote;
    QLabel *img1;
    QPushButton *btn1, *btn2;
    QComboBox *cbb1;
    QComboBox *cbbLevels;
    QComboBox *cbbDiscount;
    QLineEdit *edtPW;
    QDateEdit *dtpActiveCardDate;
    QDateEdit *dtpValid;
    QLineEdit *edt2;
    QPushButton *btn5, *btn3, *btn4;
    QCheckBox *chk1;

    // The photo in img1 (a null image when there is none).
    QImage photo() const { return m_photo; }
    void setPhoto(const QImage &picture);

public slots:
    void FormShow();
    void btn3Click();
    void btn5Click();
    void btn1Click();
    void btn2Click();
    void img1Click();
    void cbbLevelsChange(int index);
    void edt2Change();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    // Writes the member row, history, fee and photo in one transaction, which
    // ends the record of the card's binding (`change`, card `serial`).
    void recordMember(const QByteArray &serial, const QString &change, const QXKVU::MemberCardContent &content,
                      const QByteArray &jpeg, double fee);
    void printAndSend();

    QImage m_photo;
    bool m_shown = false;
};
