#pragma once
#include <QDialog>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// One product, added (IsSet false) or changed (IsSet true). The opener sets
// IsSet before every opening; for a change it calls fillFrom with the
// product's row, which also hides the clear button and captions the confirm
// button "保  存 (&S)".
class ProductInfoAS : public QDialog
{
    Q_OBJECT
public:
    static bool IsSet;

    explicit ProductInfoAS(QWidget *parent = nullptr);

    // Change mode: the boxes from a ProductInfo row, the stored pinyin code
    // and member price set after the name and price that would overwrite them.
    void fillFrom(const QVariantMap &product);

    QLineEdit *edt1;  // code, read-only
    QLineEdit *edt2;  // barcode
    QLineEdit *edt3;  // name
    QLineEdit *edt5;  // pinyin code
    QComboBox *cbb1;  // category
    QLineEdit *edt6;  // cost
    QLineEdit *edt7;  // price
    QLineEdit *edt8;  // member price
    QComboBox *cbb2;  // unit
    QLabel *lblNoTypes; // says where categories are added, while there is none
    QLabel *lblNoUnits; // says where units are added, while there is none
    QLineEdit *edt10; // note
    QPushButton *btn3; // clear
    QPushButton *btn1; // confirm
    QPushButton *btn2; // back
    QCheckBox *chk1;   // close after an add

public slots:
    void FormShow();
    void btn3Click();
    void btn1Click();
    void edt3Change();
    void edt7Change();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    bool addProduct();
    bool changeProduct();

    bool m_shown = false;
};
