#pragma once
#include "shared/MemberCardWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Points turned into stored balance (PointCashing) or counted times
// (PointBackTime) by a rule of the points settings: every X points give Y
// yuan or times. The points used must be a multiple of X and no more than the
// card holds; the card's points go down and its balance or times go up, the
// member row follows and one PointCashback row records the redemption.
//
// The rule is read once when the window is made; a rule that is not a whole
// number of at least 1 refuses every redemption instead of dividing by zero.
class PointRedemption : public MemberCardWindow
{
    Q_OBJECT
public:
    // What sets the two windows apart.
    struct Kind
    {
        Setup setup;
        QString group;          // " 积分返现 "
        QString verb;           // "积分返现" / "积分返": sentence between the two boxes
        QString unit;           // "元。" / "次消费。"
        QString perStepKey;     // [Points] key of X
        QString gainKey;        // [Points] key of Y
        QString switchKey;      // [Points] key that enables the window
        QString behavior;       // PointCashback.Behavior
        QString buttonText;     // "返  现 (&T)"
        QString question;       // text after the member number
        QString questionCaption;
        bool toBalance;         // yuan onto block 50, else times onto block 49
    };

    QLineEdit *edt2; // points to use
    QLineEdit *edt3; // what they give
    QLabel *Label1;  // the rule in words
    QPushButton *btn1;

    // The rule as read from the settings, kept as texts.
    QString points; // X: points per step
    QString yn;     // Y: yuan or times per step

public slots:
    void edt2Change();
    void btn1Click();

protected:
    PointRedemption(QWidget *parent, const Kind &kind);

    void resetInputs() override;
    QWidget *inputBox() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // X and Y as whole numbers of at least 1; false when the rule is not set.
    bool rule(qint64 &perStep, qint64 &gainPerStep) const;
    QLineEdit *gainBox() const;

    Kind m_kind;
};
