#pragma once
#include "foundation/Dialogs.h"
#include "shared/MemberCardWindow.h"

class QComboBox;

// Counted-times recharge: the member buys a recharge package and receives
// its counted times on the card, plus points when points are earned on
// recharges. The stored balance is not touched.
class MemberMTDeposit : public MemberCardWindow
{
    Q_OBJECT
public:
    explicit MemberMTDeposit(QWidget *parent = nullptr);

    QComboBox *cbb1;  // package descriptions
    QComboBox *cbb2;  // package IDs, hidden, same order
    QLineEdit *edt7;  // times of the package
    QLineEdit *edt11; // amount of the package
    QLineEdit *edt12; // points gained
    QPushButton *btn1;

public slots:
    void cbb1Change();
    void btn1Click();

protected:
    void loadLists() override;
    QWidget *inputBox() override;

private:
    Dialogs::RepeatedRead m_packageRead; // the chosen package, read at each choice
};
