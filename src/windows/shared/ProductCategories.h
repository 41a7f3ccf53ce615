#pragma once
#include "foundation/grid/DataGrid.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class QLineEdit;
class QTreeWidget;

// What every window that lists products by category shares: the category tree
// builder, the pinyin short code of a name, and the picker's category click
// with its pinyin prefix filter.
//
// A product picker (the cashier's, the stock documents', the stock check's):
//     filter = new ProductCategories::ProductFilter(tv1, DBGridEh1, edt1, this);
//     filter->load();            // on opening: tree, root selected, its products
// The filter then answers clicks on the tree and changes of the filter box by
// itself; ProType() is the category last clicked. A window without a filter
// box (the catalogue) passes nullptr for it.
namespace ProductCategories {

// The root category that every database ships with.
QString rootName();

// Fills a tree from category rows (fields ID, ParentID and the caption field),
// in their order: a row with ParentID 0 becomes a top-level node, any other
// the last child of the node of its parent. A parent must come before its
// children; a row whose parent was not placed before it becomes a top-level
// node. The data dictionary uses the same builder over its own table.
void MakeTree(const QList<QVariantMap> &rows, QTreeWidget *tree, const QString &captionField = QStringLiteral("ProType"));

// Loads the product categories ("ORDER BY ParentID, ID") into the tree with
// MakeTree, expands it and gives it the focus. Categories that cannot be read
// leave the tree empty and are told to the operator over the tree's window;
// false then.
bool loadTree(QTreeWidget *tree);

// The pinyin initials of a text: each character of the first level of GB2312
// becomes the capital initial of its reading; other Chinese and full-width
// characters are dropped; ASCII (letters keep their case), digits and blanks
// stay as they are. 可口可乐 -> KKKL, 雪碧500ml -> XB500ml.
QString CnPYIndex(const QString &text);

// The text of a product field as the boxes show it: numbers in their
// shortest decimal form (a stock of 5 is "5"), NULL as "".
QString textOf(const QVariant &value);

// The product list of a category tree and a grid, with the optional pinyin
// filter box.
class ProductFilter : public QObject
{
    Q_OBJECT
public:
    ProductFilter(QTreeWidget *tree, DataGrid *grid, QLineEdit *filterBox, QObject *parent);

    // Loads the tree, selects its root and runs the category click. A tree
    // that cannot be read stays empty, a list shows the rows read; either is
    // told to the operator (DataGrid::loadOrTell).
    void load();
    // What the product select lists (by default every column and the row's
    // key); set before load().
    void setFields(const QString &fields) { m_fields = fields; }
    // The category last clicked ("" before the first click).
    QString ProType() const { return m_proType; }
    // Reopens the list with the current category and filter; the first row
    // becomes the current one. A list that cannot be read whole is told as
    // `telling` says.
    void reload(DataGrid::Telling telling = DataGrid::Telling::EachTime);

public slots:
    // The selected category's products; with a filter box, the box is emptied
    // (which reruns the list) and focused. Nothing without a selected node.
    void categoryClick();
    // Reruns the list with the filter box's text as a prefix of the stored
    // pinyin code ("%" and "_" match themselves).
    void filterChange();

protected:
    // Enter in the filter box moves the focus to the grid.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidget *m_tree;
    DataGrid *m_grid;
    QLineEdit *m_filterBox;
    QString m_proType;
    QString m_fields = QStringLiteral("rowid as RowKey, *");
    // The category's product select (TypeSql) and its bound values.
    QString m_typeSql;
    QVariantList m_typeParams;
};

} // namespace ProductCategories
