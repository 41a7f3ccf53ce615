#pragma once
#include "foundation/Dialogs.h"
#include "shared/MemberCardWindow.h"

#include <QList>
#include <QVariantMap>

class QComboBox;
class QPushButton;

// Points exchanged for one gift of the gift list ("会员积分兑换礼品"): the
// gift's points come off the card and the member row, one piece off the
// gift's quantity, and one PointCashback row records the exchange. The five
// lists hold the gifts in parallel; the operator picks by name.
class PointConvert : public MemberCardWindow
{
    Q_OBJECT
public:
    explicit PointConvert(QWidget *parent = nullptr);

    QComboBox *cbb1; // PID
    QComboBox *cbb2; // PName: the one the operator uses
    QComboBox *cbb3; // Points
    QComboBox *cbb4; // Explanation
    QComboBox *cbb5; // Quantity
    QPushButton *btn1;
    QPushButton *btnload;

public slots:
    void btnloadClick();
    void cbb2Change();
    void btn1Click();

protected:
    // The clear action reloads the gift list, so a window that stays open
    // after an exchange shows the new quantity.
    void resetInputs() override;

private:
    void loadGifts();
    QList<QVariantMap> m_gifts;
    Dialogs::RepeatedRead m_giftsRead; // the gift list, read again at each clear
};
