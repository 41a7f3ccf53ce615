#pragma once
#include "cards/CardEdit.h"
#include "cards/MemberRow.h"
#include "shared/CardOperation.h"
#include "cards/QXKVU.h"

#include <QDialog>
#include <QFlags>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The skeleton of the member card windows (deposit, counted-times recharge,
// withdrawal, password change, cancel and stop, member data change, validity
// renewal, points correction and the three points redemptions). The operator
// reads the member card; the window shows what the card (and the member's
// CustomerInfo row) holds, takes the operation's input, and on confirmation
// writes the card first and the database after.
//
// What the skeleton does for every window:
//  - the group " 会员查询 " (member-number box, "读IC卡(F2)" btnReadCard,
//    "清空信息 &C" btn6), the group " 会员基本信息 " with the member boxes,
//    the bottom row with chk1 "自动关闭窗口" and the return button btn2;
//  - tmr1: one card read about 500 ms after opening, when the reader is in
//    use; act1 (F2): read again, or focus the member-number box without reader;
//  - the card read: empties the member boxes, fills each box whose block was
//    read, reads the member row when the window asks for it, beeps;
//  - the clear action (btn6) and the auto-close flag [FormAutoClose], read on
//    opening and written whichever way the window closes;
//  - run(): the write sequence of an operation (CardOperation: question,
//    write-wait dialog, member-number comparison, then card and books
//    together through MemberRow::change(), outputs; then close or clear);
//    a card step or a
//    statement that fails puts the card back as it was, checked, so that
//    card and member row still agree (or, when the card cannot be put back,
//    its next read does); after statements the database refused, member and
//    input stay on screen for another try.
//
// How a window uses it:
//  1. Derive and hand a Setup to the constructor (title, [FormAutoClose] key,
//     its member boxes, whether it reads the member row).
//  2. Put its controls into grpInput / inputLayout and its operation buttons
//     with addOperationButton(). Rename a member box or its caption where the
//     window differs (setCaption(), setObjectName()).
//  3. Override what it needs: loadLists() (lists filled on opening, before the
//     first clear), resetInputs() (its part of the clear action), cardRead()
//     (extra use of the card just read, e.g. block 6) and inputBox() (where the
//     focus goes after a read, its text selected).
//  4. Its operation handler runs its own checks, refusing with refuse(); tests
//     its card-type rule with allowsCardType(); uses requireValues() before
//     computing from the value boxes; then fills an Operation and calls run().
class MemberCardWindow : public QDialog
{
    Q_OBJECT
public:
    // Every window of the skeleton writes the member card: the counter drops
    // the member it shows after one of them.
    static constexpr bool ChangesCard = true;

    enum Box {
        UserName = 0x1,
        Sex = 0x2,
        Levels = 0x4,
        CardType = 0x8,
        Active = 0x10,
        Valid = 0x20,
        Points = 0x40,
        Times = 0x80,
        Money = 0x100,
        Note = 0x200,
    };
    Q_DECLARE_FLAGS(Boxes, Box)
    static constexpr Boxes CardBoxes{0x1FF}; // everything the common blocks fill

    struct Setup
    {
        QString title;
        QString autoCloseKey;                        // key under [FormAutoClose]
        QString memberBoxName = QStringLiteral("edt1"); // "edt2" in some windows
        Boxes boxes = CardBoxes | Note;
        bool readsMemberRow = true; // the member's row (without the photo) at the card read
        bool memberBoxEditable = false;
        CardOperation::Wait wait = CardOperation::Wait::Write; // the window that waits for the card
    };

    // The steps of an operation after the window's own checks.
    struct Operation
    {
        QString question, questionCaption;
        QString mismatch;             // warning when another card is on the reader
        bool finishOnMismatch = false; // close or clear after the mismatch (points windows)
        // The card and the books: its card steps (writeCard), statements and
        // figures; the member and the notes are the window's. When a card
        // step fails the card is put back and nothing is recorded. What a
        // receipt shows of the card comes from the edit (what the card holds
        // after the write), never from the boxes read before. The
        // statements run in one transaction with the member row's balance,
        // times and points as the card holds them after the write (a
        // Db::Error rolls them back and the card is put back).
        MemberRow::Change change;
        // Receipt and text message, after the statements were committed.
        std::function<void()> outputs;
    };
    using Outcome = CardOperation::Outcome;

    // A value block changed by an amount (a negative amount subtracts).
    struct ValueChange
    {
        int block;
        qint32 amount;
    };
    // Runs the changes in order through the edit; false at the first that
    // fails (run() then puts the card back).
    static bool changeValues(QXKVU::CardEdit &card, const QList<ValueChange> &changes);

    QGroupBox *grpQuery;
    QLineEdit *edtMember; // object name from Setup::memberBoxName
    QPushButton *btnReadCard;
    QPushButton *btn6;
    QGroupBox *grpInfo;
    QLineEdit *edtTID;
    QLineEdit *edtUserName = nullptr, *edtSex = nullptr, *edtLevels = nullptr, *edtCardType = nullptr,
              *edtActive = nullptr, *edtValid = nullptr, *edtPoints = nullptr, *edtTimes = nullptr,
              *edtMoney = nullptr, *edtNote = nullptr;
    QGroupBox *grpInput;
    QGridLayout *inputLayout;
    QPushButton *btn2;
    QCheckBox *chk1;
    QTimer *tmr1;
    QAction *act1;

public slots:
    void tmr1Timer();
    void act1Execute();
    void btnReadCardClick();
    void btn6Click();

protected:
    MemberCardWindow(QWidget *parent, const Setup &setup);

    virtual void loadLists() {}
    virtual void resetInputs() {}
    virtual void cardRead(const QXKVU::MemberCardData &card) { Q_UNUSED(card); }
    virtual QWidget *inputBox() { return nullptr; }

    QPushButton *addOperationButton(const QString &name, const QString &text);
    void setCaption(QLineEdit *box, const QString &caption);

    bool hasMember() const;
    // The self-closing refusal ("信息", 5 s), then the focus into `focus`
    // (focusInput()).
    void refuse(const QString &text, QWidget *focus = nullptr);
    // Puts the focus into a box of the window's own choosing (after a card
    // read, a refusal or another step of the window) and selects what an edit
    // box shows, so that what the operator types next replaces it, as in a
    // box entered by Tab. A box entered by a click keeps the caret where it
    // was clicked.
    void focusInput(QWidget *box);
    // Refuses (and gives false) when one of the value boxes was not filled by
    // the last card read, so no new value is computed from nothing.
    bool requireValues(Boxes boxes);
    // The window's card-type rule: a card of the type `barred` is refused with
    // `refusal` and the window cleared. A member whose card type the last
    // read could not fill is refused too (read again), so that the rule is
    // never passed over. False when refused; true without a member, which
    // the window's own check then refuses.
    bool allowsCardType(const QString &barred, const QString &refusal);
    // A box's text as a number (0 for an empty box).
    static double number(const QLineEdit *box);
    // The member row read with the card (windows that read it).
    const std::optional<QVariantMap> &memberRow() const { return m_memberRow; }

    Outcome run(const Operation &operation);
    // Closes the window when chk1 is ticked, otherwise clears it.
    void finish();

    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QLineEdit *addBox(QGridLayout *grid, Box box, const QString &name, const QString &caption, int maxLength = 0);
    void qry1AfterOpen();
    void emptyMemberBoxes();

    Setup m_setup;
    QHash<QLineEdit *, QLabel *> m_captions;
    QHBoxLayout *m_buttons;
    std::optional<QVariantMap> m_memberRow;
    Boxes m_filled; // the member boxes the last card read filled
    bool m_shown = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MemberCardWindow::Boxes)
