#pragma once
#include "cards/QXKVU.h"

#include <QDialog>

#include <optional>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;

// Card replacement: the member moves from the old card to a new blank one.
// The old card is read directly (so a stopped card can be read too) and
// stopped, the new card is bound to this installation and receives the old
// card's data and values, and the member's rows move to the new member
// number.
class MemberCardSet : public QDialog
{
    Q_OBJECT
public:
    static constexpr bool ChangesCard = true; // the old card is emptied

    explicit MemberCardSet(QWidget *parent = nullptr);

    // The old card's consumption password as read (empty when none).
    static QString MPWStr;
    // The member number of the new card.
    static QString NewCardID;

    QLineEdit *edt1;
    QPushButton *btn6;
    QPushButton *btnReadCard;
    QLineEdit *edtTID, *edtNote, *edtUserName, *edtSex, *edtCardType, *edtLevels, *edtActive, *edtValid, *edtPW,
        *edtMoney, *edtTimes, *edtPoints;
    QPushButton *btn1;
    QPushButton *btn2;
    QCheckBox *chk1;
    QAction *act1;

public slots:
    void btnReadCardClick();
    void btn1Click();
    void btn6Click();
    void act1Execute();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void emptyBoxes();
    // Refuses (false) when the last read left a part of the old card unread.
    bool readComplete();
    // What the operator needs to know when the old card was stopped in this
    // run but the replacement did not finish.
    void reportStopped(const QString &oldNumber, const QString &why);
    // The stop of the old card was refused: what its in-use marker holds now
    // says which card the member goes on with.
    void reportStopFailed(const QString &oldNumber);
    // Stops the old card, laid on the reader when asked: false when the
    // replacement goes no further.
    bool stopOldCard(const QString &oldNumber);
    QString moveMember(const QString &oldNumber, const QXKVU::MemberCardContent &content, const QString &binding,
                       const QByteArray &newSerial);
    // The replacement failed after the new card was bound: the new card is
    // made blank again (checked, retried while the operator wants), and the
    // note says which card holds what.
    void undoNewCard(const QString &oldNumber, const QString &why);
    // Blanks the new card when it is the one on the reader; true when it is
    // blank again (the record of its binding then ends).
    static bool blankNewCard();

    // The old card as last read.
    std::optional<QXKVU::MemberCardData> m_card;
    bool m_shown = false;
};
