#pragma once
#include "goods/StockDocument.h"
#include "foundation/grid/DataGrid.h"

#include <QDialog>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QTreeWidget;

namespace ProductCategories {
class ProductFilter;
}

// The windows every family of stock documents shows: the document list with
// its lines, the header dialog and the line dialog. A family's own units are
// thin subclasses that give their texts and open their own dialogs.
namespace StockDocument {

// What a family's list window shows.
struct ListTexts
{
    QString caption;         // 商品入库
    QString searchLabel;     // 入库单号：
    QString headerGroup;     // " 历史单据 "
    QString lineGroup;       // " 入库明细 "
    QList<DataGrid::Column> headerColumns;
    QList<DataGrid::Column> lineColumns;
};

// The list texts of the goods documents (stock-in, stock-out): `word` is
// "入库" or "出库"; the buyer column's title and the line grid's quantity and
// price titles differ between them.
ListTexts goodsListTexts(const QString &word, const QString &buyerTitle, const QString &quantityTitle,
                         const QString &priceTitle);

// The document list: search by number and date range, headers with their
// lines, add, change and delete while unaudited, lines by picker or barcode,
// audit and its cancel.
class ListWindow : public QDialog
{
    Q_OBJECT
public:
    // `current` is the family's unit-level number of the document the picker,
    // the barcode entry and the line dialog work on.
    ListWindow(const Kind &kind, const ListTexts &texts, QString &current, QWidget *parent);

    QLineEdit *edt1;   // number search
    QCheckBox *chk1;   // date range on
    QDateEdit *dtp1;
    QDateEdit *dtp2;
    QPushButton *btn1; // search
    QPushButton *btn5; // close
    QPushButton *btn10; // cancel audit
    QPushButton *btn9;  // add document
    QPushButton *btn6;  // change header
    QPushButton *btn7;  // audit
    QPushButton *btn8;  // delete document
    QGroupBox *grpHeaders;
    DataGrid *DBGridEh1;
    QGroupBox *grpLines;
    QLineEdit *edt2;   // barcode entry
    QPushButton *btn2; // add lines through the picker
    QPushButton *btn4; // delete line
    DataGrid *DBGridEh2;

    // The number of the selected document ("" when none).
    QString selectedNumber() const;

public slots:
    void FormShow();
    void btn1Click();
    void btn9Click();
    void btn6Click();
    void btn2Click();
    void edt2Enter();
    void btn4Click();
    void btn7Click();
    void btn10Click();
    void btn8Click();

protected:
    // The family's dialogs: the header dialog (change: filled from `header`),
    // the picker, and the line dialog for a product found by barcode.
    virtual void openHeaderDialog(const std::optional<QVariantMap> &header) = 0;
    virtual void openPicker() = 0;
    virtual void openLineDialog(const QVariantMap &product) = 0;
    // After a successful audit (customer returns show the refund).
    virtual void audited(const QString &number) { Q_UNUSED(number); }

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    const Kind &m_kind;
    QString &m_current;

private:
    // Each false when the database refused the read (told already).
    bool loadHeaders(const QString &keep = QString());
    bool loadLines();
    // True when the document is audited (told with `text`) or its state
    // could not be read (told too).
    bool refuseAudited(const QString &text);
    // Whether a document is audited; nothing when the read was refused (told).
    std::optional<bool> auditState(const QString &number);
    // The audit (true) or its cancel (false) of the selected document.
    void step(bool auditing);
    bool m_shown = false;
    StockDocument::Query m_headerQuery;
};

struct HeaderTexts
{
    QString caption;      // 商品入库单据
    QString numberLabel;  // 入库单据：
    QString modeLabel;    // 入库方式：
    QString dateLabel;    // 入库日期：
    QString buyerLabel;   // 采购员：
    QString notesLabel;   // 入库备注：
};

// The header dialog texts of the goods documents: `word` is "入库" or "出库".
HeaderTexts goodsHeaderTexts(const QString &word, const QString &buyerLabel);

// The header dialog of stock-in and stock-out documents; `isSet` is the
// family's unit-level mode (false adds, true changes the document shown).
class HeaderDialog : public QDialog
{
    Q_OBJECT
public:
    HeaderDialog(const Kind &kind, const HeaderTexts &texts, bool &isSet, QWidget *parent);

    // Change mode: the boxes filled from a header row.
    void showHeader(const QVariantMap &header);

    QLineEdit *edt1;  // number
    QComboBox *cbb1;  // mode
    QDateEdit *dtp1;  // date
    QComboBox *cbb2;  // buyer
    QLineEdit *edt6;  // note
    QPushButton *btn1;
    QPushButton *btn2;

public slots:
    void FormShow();
    void btn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    const Kind &m_kind;
    bool &m_isSet;
    bool m_shown = false;
};

struct LineTexts
{
    QString caption;       // 商品入库明细(选择商品)
    QString quantityLabel; // 采购数量：
    QString priceLabel;    // 采购单价：
    QString note = {};     // a note below the boxes ("" = none)
};

// The line dialog: one product on the document `current`.
class LineDialog : public QDialog
{
    Q_OBJECT
public:
    LineDialog(const Kind &kind, const LineTexts &texts, const QString &current, QWidget *parent);

    // The product the line is for, the price it starts at, and (stock-out)
    // the stock that limits the quantity.
    void showProduct(const QVariantMap &product, const QString &price = QStringLiteral("1"),
                     const QString &stock = QString());

    QLineEdit *edtCode;
    QLineEdit *edtName;
    QLineEdit *edtType;
    QLineEdit *edtUnit;
    QLineEdit *edtQ;
    QLineEdit *edtP;
    QComboBox *cbbS;
    QDateEdit *dtpD;
    QLabel *lblMax;
    QLabel *lblNoSuppliers; // says where suppliers are added, while there is none
    QPushButton *btn1;
    QPushButton *btn2;

public slots:
    void btn1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const Kind &m_kind;
    const QString &m_current;
    QString m_stock;
};

struct PickerTexts
{
    QString caption;        // 商品入库明细(选择商品)
    QList<DataGrid::Column> extraColumns; // after the usual ones
};

// The product picker: the category tree, the pinyin filter and the products;
// a pick puts the product on the document `current` through the family's line
// dialog. It stays open after each pick.
class PickerWindow : public QDialog
{
    Q_OBJECT
public:
    PickerWindow(const Kind &kind, const PickerTexts &texts, const QString &current, QWidget *parent);

    QTreeWidget *tv1;
    QLineEdit *edt1;   // pinyin filter
    DataGrid *DBGridEh1;
    QPushButton *btn1; // pick
    QPushButton *btn2; // close

    // The category last clicked.
    QString ProType() const;

public slots:
    void FormShow();
    void DBGridEh1DblClick();

protected:
    // The family's line dialog for a picked product, its price preset.
    virtual void openLineDialog(const QVariantMap &product, const QString &price) = 0;

    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    const Kind &m_kind;
    const QString &m_current;

private:
    ProductCategories::ProductFilter *m_filter;
    bool m_shown = false;
};

} // namespace StockDocument
