#pragma once
#include "shared/MemberCardWindow.h"

class QLineEdit;
class QPushButton;

// Points correction ("会员积分修改/清零"): sets a member's points, on the
// card and in CustomerInfo, to the figure typed (0 clears them). The figure
// replaces the points; it is not added to them. No history, no receipt.
class PointSet : public MemberCardWindow
{
    Q_OBJECT
public:
    explicit PointSet(QWidget *parent = nullptr);

    QLineEdit *edtM; // the new points figure
    QPushButton *btn1;

public slots:
    void btn1Click();

protected:
    void cardRead(const QXKVU::MemberCardData &card) override;
    void resetInputs() override;
    QWidget *inputBox() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
