#pragma once
#include <QDialog>

class DataGrid;
class QAction;
class QPushButton;
class QTreeWidget;

namespace ProductCategories {
class ProductFilter;
}

// The product catalogue: the category tree on the left (add and delete a
// category), the products of the selected category on the right (add, change
// and delete a product, export the list to a spreadsheet).
class Product : public QDialog
{
    Q_OBJECT
public:
    explicit Product(QWidget *parent = nullptr);

    QPushButton *btn4; // add category
    QPushButton *btn5; // delete category
    QPushButton *btn6; // hidden: loads the tree
    QTreeWidget *tv1;
    QPushButton *btn1; // add product
    QPushButton *btn2; // change product
    QPushButton *btn3; // delete product
    DataGrid *DBGridEh1;
    QAction *E1;       // "导出到EXCEL"

    ProductCategories::ProductFilter *productFilter() const { return m_filter; }

public slots:
    void FormShow();
    void btn6Click();
    void tv1Click();
    void btn4Click();
    void btn5Click();
    void btn1Click();
    void btn2Click();
    void btn3Click();
    void E1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reloadList();

    ProductCategories::ProductFilter *m_filter;
    bool m_shown = false;
};
