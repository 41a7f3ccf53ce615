#pragma once
#include <QDialog>

class QCheckBox;
class QPushButton;

// The counter's user options of [UserConfiguration]: the payment and change
// window, the counter after login, selling beyond stock, editable amounts and
// the combined payment mode (shown only; it can be cleared, not switched on).
class UserConfiguration : public QDialog
{
    Q_OBJECT
public:
    explicit UserConfiguration(QWidget *parent = nullptr);

    QCheckBox *chk1; // ShowWindows
    QCheckBox *chk2; // CheckoutCounter
    QCheckBox *chk3; // InventoryOverrun
    QCheckBox *chk5; // SpendingAmount
    QCheckBox *chk6; // FederationMode, always disabled
    QCheckBox *chk4; // closes after saving
    QPushButton *btn3; // save
    QPushButton *btn1; // back

public slots:
    void FormShow();
    void chk1Click();
    void btn3Click();

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing ends here: the auto-close box is remembered.
    void done(int result) override;

private:
    bool m_shown = false;
};
