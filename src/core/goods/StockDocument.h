#pragma once
#include <QDate>
#include <QString>
#include <QVariantMap>

#include <optional>

// The one model of the shop's stock documents: stock-in ("RK"), stock-out
// ("CK") and customer returns ("TH"). A document is a header with lines, one
// line per product; it is entered while unaudited ("未审核"), its audit moves
// the stock of every product on it and marks it audited ("已审核"), a cancel of
// the audit moves the stock back. Only an unaudited document takes changes.
// The three families differ only in what a Kind describes.
namespace StockDocument {

extern const QString Unaudited; // 未审核
extern const QString Audited;   // 已审核

struct Kind
{
    QString headerTable;   // CommodityWarehousing
    QString lineTable;     // CommodityWarehousingList
    QString numberField;   // the document number, key of the lines: RKCode or THCode
    QString dateField;     // the document date: RKTate or THdate
    QString prefix;        // number prefix: RK, CK, TH
    int stockSign = 1;     // +1: the audit raises the stock; -1: it lowers it
    bool hasSupplier = true;  // lines carry VendorName and ProductionDate
    bool writesTotal = true;  // the audit writes the lines' sum into PurchaseMoney
    bool stockLimited = false; // a line takes at most the product's stock
    QString pickedPriceField;  // the product column a picked line's price starts from ("" = "1")
    int priceDecimals = 2;
    QString modeCategory;      // dictionary category of the header's mode list
    bool noLeadingZero = false;      // the line dialog drops a "0" typed first into the quantity
    bool supplierKeyMovesOn = false; // any key in the supplier list moves on to the production date
    bool pickerBackgroundReloads = true; // a click on the picker's background shows the category again

    // the texts of the family
    QString quantityTooSmall;  // 采购数量不能小于1!
    QString quantityTooLarge;  // 出库数量不能大于库存数量!
    QString priceTooSmall;     // 采购价格不能小于0!
    QString pickedTwice;       // duplicate line through the picker
    QString scannedTwice;      // duplicate line through the barcode entry
    QString auditedNoHeaderChange;
    QString auditedNoLineChange;
    QString auditedNoDelete;
    QString deleteLineQuestion;
    QString deleteDocumentQuestion;
    QString auditQuestion;     // "" = the audit asks nothing
    QString auditCaption;
    QString cancelQuestion;    // "" = the cancel asks nothing
    QString cancelCaption;
    QString addQuestion;
    QString addCaption;
    QString addFailed;
    QString saveFailed;
    QString lineAdded; // "" = the line dialog closes without a note
};

const Kind &stockIn();
const Kind &stockOut();
const Kind &customerReturns();

// A new document number: prefix + yymmddhhmmss of the clock, moved on by a
// second as often as needed to differ from every existing document's number
// (when the numbers cannot be read, the clock's own; the insert moves it on).
QString newNumber(const Kind &kind);

// The header of a stock-in or stock-out document.
struct Header
{
    QString number;
    QString mode;
    QString date;  // yyyy/MM/dd
    QString notes;
    QString buyer;
};
// Inserts an unaudited header with PurchaseMoney '0'. When its number was
// taken meanwhile, the header gets a new one; the number used is returned.
// Throws Db::Error.
QString insertHeader(const Kind &kind, const Header &header);
void updateHeader(const Kind &kind, const Header &header);

// The header of a customer return.
struct ReturnHeader
{
    QString number;
    QString member;
    QString name;
    QString refund;
    QString date; // the refund date, yyyy/MM/dd
    QString notes;
};
// Inserts an unaudited return entered now by `operatorName`; a number taken
// meanwhile is replaced by a new one, which is returned. Throws Db::Error.
QString insertReturn(const ReturnHeader &header, const QString &operatorName);
// Changes a return's member, refund, date and note; its entry time and
// operator stay. Throws Db::Error.
void updateReturn(const ReturnHeader &header);

std::optional<QVariantMap> header(const Kind &kind, const QString &number);
bool isAudited(const Kind &kind, const QString &number);

// The select of the list window's headers: every document, or those whose
// number contains `numberPart` (matched as plain text) and/or whose date lies
// between `from` and `to` (both included); newest first.
struct Query
{
    QString sql;
    QVariantList params;
};
Query headerQuery(const Kind &kind, const QString &numberPart, std::optional<std::pair<QDate, QDate>> dates);
// The lines of a document, each with its amount SAM = quantity × price.
Query lineQuery(const Kind &kind, const QString &number);

struct Line
{
    QString number;
    QString proCode;
    QString proName;
    QString proType;
    QString unit;
    QString quantity;
    QString price;
    QString supplier;
    QString productionDate;
};

bool hasLine(const Kind &kind, const QString &number, const QString &proCode);
// The price a line starts with when its product was picked from the list
// (products entered by barcode start at "1").
QString pickedPrice(const Kind &kind, const QVariantMap &product);

// What the line dialog checks, in this order: unit, quantity, the stock
// limit, price, supplier. `stock` is the product's stock when the line was
// begun (stock-out only).
enum class Box { Unit, Quantity, Price, Supplier };
struct Refusal
{
    QString text;
    Box box;
    bool clear; // the box is emptied
};
std::optional<Refusal> checkLine(const Kind &kind, const Line &line, const QString &stock = QString());

void insertLine(const Kind &kind, const Line &line);
void deleteLine(const Kind &kind, const QString &number, const QString &proCode);
// Deletes an unaudited document with its lines, in one transaction; an
// audited or missing document is left alone (false).
bool deleteDocument(const Kind &kind, const QString &number);

enum class Outcome {
    Done,
    NotApplicable,  // no such document, or not in the state the step needs
    ProductMissing, // a line's product is gone: nothing changed
    Failed,         // a value that is no number, or lines beyond an exact sum: nothing changed
    StockShort,     // a stock-out line takes more than its product's stock: nothing changed
};
struct Result
{
    Outcome outcome;
    QString total;        // the audited sum (stock-in and stock-out)
    QString product = {}; // StockShort: the name of the product short of stock
};
// Audit and its cancel: every product's stock and the header change together
// in one transaction, or nothing changes. The audit of a family whose lines
// are limited by the stock refuses a line above the product's stock at that
// moment, so stock never goes below zero through documents. A refusal of the
// database throws Db::Error, and nothing changes.
Result audit(const Kind &kind, const QString &number);
Result cancelAudit(const Kind &kind, const QString &number);

} // namespace StockDocument
