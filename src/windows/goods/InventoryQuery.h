#pragma once
#include <QDialog>
#include <QString>

#include <optional>

class DataGrid;
class QAction;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace ProductCategories {
class ProductFilter;
}

// The stock check: the products with their stock and stock value by category,
// pinyin code or barcode, and the super user's direct correction of a
// product's stock (F4), recorded in no document.
class InventoryQuery : public QDialog
{
    Q_OBJECT
public:
    explicit InventoryQuery(QWidget *parent = nullptr);

    // A typed stock as the integer it is stored as ("+5", " 5" -> "5",
    // "007" -> "7"); nothing when it is no integer.
    static std::optional<QString> canonicalStock(const QString &typed);

    QTreeWidget *tv1;
    QLineEdit *edt1;   // pinyin filter
    QLineEdit *edt2;   // barcode query
    QPushButton *btn1; // stock correction
    QPushButton *btn4; // close
    QAction *act1;     // F4
    DataGrid *DBGridEh1;

public slots:
    void FormShow();
    void edt2Enter();
    void btn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Reopens the list as it was last queried, the product `keep` selected
    // when it is still listed.
    void reopen(const QString &keep = QString());

    ProductCategories::ProductFilter *m_filter;
    QString m_barcode; // the barcode of the last query, "" when the list is the category's
    bool m_shown = false;
};
