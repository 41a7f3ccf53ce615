#pragma once
#include <QDialog>
#include <QString>
#include <QVariantMap>

class QLabel;
class QLineEdit;
class QPushButton;

// The quantity of one product for the cart (ConsumerTempTable), checked
// against the stock. The opener sets IsSet (false: add a cart row, true:
// change the quantity of the row with the same product code) and OutQuantity
// (the product's stock text) and fills the boxes, most simply with
// fillFromProduct or fillFromCartLine. The dialog writes the cart itself,
// closes itself after a write and always returns Rejected: the opener then
// reopens its cart view whatever happened.
//
//     SelectProductInfo::IsSet = false;
//     SelectProductInfo dialog(this);
//     dialog.fillFromProduct(productRow, memberMode);   // sets OutQuantity too
//     dialog.exec();
class SelectProductInfo : public QDialog
{
    Q_OBJECT
public:
    static bool IsSet;
    static QString OutQuantity;

    explicit SelectProductInfo(QWidget *parent = nullptr);

    // Add mode from a ProductInfo row: the unit price is MemberPrice in member
    // mode, Price otherwise; OutQuantity becomes the product's stock.
    void fillFromProduct(const QVariantMap &product, bool memberMode);
    // Change mode from a cart row and the product's current row: the line's
    // code, name, barcode, unit, price and quantity, the product's category,
    // OutQuantity the product's stock, and the OK button "保  存 (&S)".
    void fillFromCartLine(const QVariantMap &line, const QVariantMap &product);

    QLineEdit *edtCode; // hidden
    QLineEdit *edtName;
    QLineEdit *edtBarcode;
    QLineEdit *edtType;
    QLineEdit *edtUnit;
    QLineEdit *edtP;
    QLineEdit *edtQ;
    QLabel *Label7;
    QPushButton *btn1;
    QPushButton *btn2;

public slots:
    void FormShow();
    void btn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refuse(const QString &text);

    bool m_shown = false;
};
