#pragma once
#include <QDialog>

class DataGrid;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace ProductCategories {
class ProductFilter;
}

// The cashier's product picker: categories, their products filtered by a
// pinyin prefix, and the quantity dialog for the product chosen, which puts
// the line into the cart (ConsumerTempTable). The counter opens it modally
// with its member switch and reopens its cart view afterwards:
//
//     SelectProduct picker(this, rb1->isChecked());
//     picker.exec();
//     // then reload "select *,Qs * UnitPrice as SAM from ConsumerTempTable"
//
// In member mode a line takes the product's member price, otherwise its price.
class SelectProduct : public QDialog
{
    Q_OBJECT
public:
    SelectProduct(QWidget *parent, bool memberMode);

    QTreeWidget *tv1;
    DataGrid *DBGridEh1;
    QLineEdit *edt1; // pinyin filter
    QPushButton *btn1;
    QPushButton *btn2;
    QCheckBox *chk1;

    ProductCategories::ProductFilter *productFilter() const { return m_filter; }

public slots:
    void FormShow();
    void btn1Click();
    // Double-click or Enter in the grid: the current product into the cart.
    void DBGridEh1DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    bool m_memberMode;
    bool m_shown = false;
    ProductCategories::ProductFilter *m_filter;
};
