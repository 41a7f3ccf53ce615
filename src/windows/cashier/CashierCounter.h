#pragma once
#include <QGroupBox>
#include <QPixmap>
#include <QVariantMap>

#include "cashier/SalePosting.h"
#include "foundation/grid/DataGrid.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The cashier counter inside the main window: the member panel filled from
// the card and the member row, the member / walk-in switch, the cart
// (ConsumerTempTable) with its totals, the three amount boxes with the points
// of the sale, the checkout and the hot keys (F2, F3, F6, F12, Delete, Esc),
// which act wherever the focus is inside the main window.
class CashierCounter : public QGroupBox
{
    Q_OBJECT
public:
    explicit CashierCounter(QWidget *parent = nullptr);
    ~CashierCounter() override;

    // member panel
    QLineEdit *edtTIDORPHONE;
    QLineEdit *edtMTID, *edtMName, *edtMoney, *edtTimes, *edtSex, *edtBirthDate, *edtDiscount, *edtPoints,
        *edtLevel, *edtEMainl, *edtPhone, *edtUID, *edtCcardType, *edtActive, *edtValid, *edtNote;
    QLabel *imgMPhoto;
    QPushButton *btn7;
    QRadioButton *rb1;
    QRadioButton *rb2;
    QPushButton *btnClear;
    // goods
    QLineEdit *edtBarcode;
    QPushButton *btn4;
    QPushButton *btn3;
    DataGrid *DBGridEh1;
    // settlement
    QLineEdit *edt11, *edt12, *edt13;
    QPushButton *btn8;
    QPushButton *btn6;

    // After a posted sale: the sale receipt of the lines sold, and the
    // member's text message, their question and notes over `over` (the
    // window the sale was paid in). `cashHandedOver` is the cash the receipt
    // shows.
    void printAndNotify(QWidget *over, const QString &serial, const SalePosting::Sale &sale,
                        const QString &cashHandedOver, const QList<QVariantMap> &lines);

    // The member number boxes of the panel, in the order of the panel.
    QList<QLineEdit *> memberBoxes() const;

public slots:
    void btn7Click();          // read the member card (F2)
    // The member of the card on the reader (accepted by the read-card dialog
    // with this number) onto the panel, with the refusals of the counter.
    void showMember(const QString &number);
    void btn3Click();          // delete the selected cart line (Delete)
    void btn4Click();          // the product picker
    void btn6Click();          // counted-times consumption (F6)
    void btn8Click();          // checkout (F12)
    void btnClearClick();      // clear the counter (Esc)
    void btnClearMemberClick(); // clear the member panel only
    void edtBarcodeEnter();    // add the product of the barcode typed
    // Reopens the cart view and recomputes the total. A cart that cannot be
    // read whole shows the lines read, "未能计算" for its total and no amounts
    // to pay; the reason is said (not again while it stays the same), and
    // the checkout sells nothing until the cart reads whole.
    void refreshCart();
    // F2: the card with a reader in use, otherwise the member number box.
    void hotKeyF2();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edt11Change();
    void edt12Change();
    void edt13Change();
    void modeFromMember();
    void showPhoto(const QByteArray &jpeg);
    void changeLine(int row);
    // The cart view and the total, a failing read told as `telling` says.
    void readCart(DataGrid::Telling telling);
    bool handleHotKey(int key);
    // The quantity dialog for a product: a new line, or the given cart line.
    void openQuantityDialog(const QVariantMap &product, const QVariantMap &line);
    void openPicker();
    void openTimesWindow();
    // Clears the panel and the amounts and reopens the cart; `emptyCart`
    // deletes its lines first (a recorded sale has already emptied it).
    void clearCounter(bool emptyCart);

    QPixmap m_photo;
};
