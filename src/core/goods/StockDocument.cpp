/*
 * Holds the three stock document families as lazily built Kind values and runs every database step
 * on their headers and lines. The window enters an unaudited header, adds checked lines, and later
 * audits or cancels the audit; both of those go through move(). move() reads the header's Audit
 * text, optionally sums the line amounts, shifts each product's Inventory by sign × quantity and
 * rewrites Audit, all inside one Db::Transaction that it commits only on success. The Kind values
 * are read-only; the only state the functions share is the database.
 */
#include "StockDocument.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"

namespace StockDocument {

// The exact Audit texts: move(), isAudited() and deleteDocument() compare against Audited only, so
// any other stored text counts as unaudited.
const QString Unaudited = QStringLiteral("未审核");
const QString Audited = QStringLiteral("已审核");

// Built once on first call by the static lambda. The column names RKCode, RKMode and RKTate also
// appear literally in insertHeader() and updateHeader().
const Kind &stockIn()
{
    static const Kind kind = [] {
        Kind k;
        k.headerTable = QStringLiteral("CommodityWarehousing");
        k.lineTable = QStringLiteral("CommodityWarehousingList");
        k.numberField = QStringLiteral("RKCode");
        k.dateField = QStringLiteral("RKTate");
        k.prefix = QStringLiteral("RK");
        k.stockSign = 1;
        k.modeCategory = QStringLiteral("入库方式");
        k.quantityTooSmall = QStringLiteral("采购数量不能小于1!");
        k.priceTooSmall = QStringLiteral("采购价格不能小于0!");
        k.pickedTwice = QStringLiteral("该商品已存在, 不能重复添加!");
        k.scannedTwice = QStringLiteral("该商品已添加, 不能重复添加!");
        k.auditedNoHeaderChange = QStringLiteral("对不起, 该入库信息已经通过审核, 不允许编辑.");
        k.auditedNoLineChange = QStringLiteral("对不起, 该入库信息已经通过审核, 不允许再编辑.");
        k.auditedNoDelete = QStringLiteral("对不起, 该入库信息已经通过审核, 不允许删除.");
        k.deleteLineQuestion = QStringLiteral("正在删除一条商品入库信息，是否继续?");
        k.deleteDocumentQuestion = QStringLiteral("正在删除一条入库信息，是否继续?");
        k.addQuestion = QStringLiteral("正在添加入库信息，是否继续?");
        k.addCaption = QStringLiteral("入库信息");
        k.addFailed = QStringLiteral("对不起, 入库信息添加失败!");
        k.saveFailed = QStringLiteral("对不起, 入库信息保存失败!");
        k.lineAdded = QStringLiteral("添加成功!");
        return k;
    }();
    return kind;
}

// Starts from a copy of stockIn(), so numberField RKCode, dateField RKTate, hasSupplier,
// writesTotal, priceDecimals 2, scannedTwice and lineAdded carry over; only the fields assigned
// below differ.
const Kind &stockOut()
{
    static const Kind kind = [] {
        Kind k = stockIn();
        k.headerTable = QStringLiteral("CommodityOutOfLibrary");
        k.lineTable = QStringLiteral("CommodityOutOfLibraryList");
        k.prefix = QStringLiteral("CK");
        k.stockSign = -1;
        k.stockLimited = true;
        k.noLeadingZero = true;
        k.supplierKeyMovesOn = true;
        k.pickerBackgroundReloads = false;
        k.pickedPriceField = QStringLiteral("Cost");
        k.modeCategory = QStringLiteral("出库方式");
        k.quantityTooSmall = QStringLiteral("出库数量不能小于1!");
        k.quantityTooLarge = QStringLiteral("出库数量不能大于库存数量!");
        k.priceTooSmall = QStringLiteral("出库价格不能小于0!");
        k.pickedTwice = QStringLiteral("该商品已添加, 不能重复添加!");
        k.auditedNoHeaderChange = QStringLiteral("对不起, 该出库信息已经通过审核, 不允许再编辑.");
        k.auditedNoLineChange = QStringLiteral("对不起, 该出库信息已经通过审核, 不允许再编辑.");
        k.auditedNoDelete = QStringLiteral("对不起, 该出库信息已经通过审核, 不允许删除.");
        k.deleteLineQuestion = QStringLiteral("正在删除一条商品出库信息，是否继续?");
        k.deleteDocumentQuestion = QStringLiteral("正在删除一条出库信息，是否继续?");
        k.addQuestion = QStringLiteral("正在添加出库信息，是否继续?");
        k.addCaption = QStringLiteral("出库信息");
        k.addFailed = QStringLiteral("对不起, 出库信息添加失败!");
        k.saveFailed = QStringLiteral("对不起, 出库信息保存失败!");
        return k;
    }();
    return kind;
}

// Built from a default Kind, so modeCategory, quantityTooLarge and lineAdded stay empty; unlike
// the other two families it sets audit and cancel questions.
const Kind &customerReturns()
{
    static const Kind kind = [] {
        Kind k;
        k.headerTable = QStringLiteral("CustomerReturn");
        k.lineTable = QStringLiteral("CustomerReturnList");
        k.numberField = QStringLiteral("THCode");
        k.dateField = QStringLiteral("THdate");
        k.prefix = QStringLiteral("TH");
        k.stockSign = 1;
        k.hasSupplier = false;
        k.writesTotal = false;
        k.pickedPriceField = QStringLiteral("Price");
        k.priceDecimals = 1;
        k.noLeadingZero = true;
        k.pickerBackgroundReloads = false;
        k.quantityTooSmall = QStringLiteral("退货数量不能小于1!");
        k.priceTooSmall = QStringLiteral("退货单价不能小于0!");
        k.pickedTwice = QStringLiteral("该商品已存在, 不能重复添加!");
        k.scannedTwice = QStringLiteral("该商品已添加, 不能重复添加!");
        k.auditedNoHeaderChange = QStringLiteral("对不起, 该退货信息已经通过审核, 不允许编辑.");
        k.auditedNoLineChange = QStringLiteral("对不起, 该顾客退货信息已经通过审核, 不允许再编辑.");
        k.auditedNoDelete = QStringLiteral("对不起, 该顾客退货信息已经通过审核, 不允许删除.");
        k.deleteLineQuestion = QStringLiteral("正在删除一条顾客退货信息，是否继续?");
        k.deleteDocumentQuestion = QStringLiteral("正在删除一条顾客退货信息，是否继续?");
        k.auditQuestion = QStringLiteral("审核即为确认退货信息, 是否继续?");
        k.auditCaption = QStringLiteral("审核确认");
        k.cancelQuestion = QStringLiteral("取消审核即为取消退货信息, 是否继续?");
        k.cancelCaption = QStringLiteral("取消审核");
        k.addQuestion = QStringLiteral("正在添加顾客退货信息，是否继续?");
        k.addCaption = QStringLiteral("顾客退货信息");
        k.addFailed = QStringLiteral("对不起, 顾客退货信息添加失败!");
        k.saveFailed = QStringLiteral("对不起, 顾客退货信息保存失败!");
        return k;
    }();
    return kind;
}

namespace {

// Used inside the insert's transaction, so the check and the insert see the same table.
bool numberTaken(const Kind &kind, const QString &number)
{
    return Db::exists(QStringLiteral("select 1 from %1 where %2=?").arg(kind.headerTable, kind.numberField), {number});
}

// A stored whole number (stock, quantity): integer text, or a number without
// a fraction.
std::optional<qint64> wholeNumber(const QVariant &value)
{
    bool ok = false;
    const QString text = value.toString().trimmed();
    const qint64 n = text.toLongLong(&ok);
    if (ok)
        return n;
    // For example, "12.0" fails toLongLong but Decimal::value reads 12.0, which equals its
    // truncation, so 12 comes back; "12.5" gives nullopt.
    const double d = Decimal::value(text, &ok);
    if (ok && d == static_cast<double>(static_cast<qint64>(d)))
        return static_cast<qint64>(d);
    return std::nullopt;
}

Result move(const Kind &kind, const QString &number, bool auditing)
{
    // For stock-out (stockSign -1), the audit uses -1 and the cancel uses +1. With stock 10 and
    // quantity 3, the audit writes 7 and the cancel writes 10 again.
    const int sign = auditing ? kind.stockSign : -kind.stockSign;
    // The state is read in the transaction that moves the stock, so that
    // both go together.
    Db::Transaction transaction;
    const auto head = header(kind, number);
    // The audit needs a header that is not Audited, and the cancel needs one that is; a missing
    // header or the wrong state returns before any write.
    if (!head || (head->value(QStringLiteral("Audit")).toString() == Audited) == auditing)
        return {Outcome::NotApplicable, {}};
    // The sum is only fed while auditing, so a cancel ends with an empty sum.
    Decimal::Sum total;
    const Query lines = lineQuery(kind, number);
    for (const QVariantMap &line : Db::rows(lines.sql, lines.params)) {
        bool ok = true;
        if (auditing) {
            // SAM is Inventory * Cost computed by lineQuery's select; it may arrive as a double or
            // as text, and text that Decimal::value cannot read stops the audit.
            const QVariant amount = line.value(QStringLiteral("SAM"));
            const double sam = amount.typeId() == QMetaType::Double ? amount.toDouble()
                                                                      : Decimal::value(amount.toString(), &ok);
            if (!ok)
                return {Outcome::Failed, {}};
            total += sam;
        }
        const QString code = line.value(QStringLiteral("ProCode")).toString();
        const auto product = Db::row(QStringLiteral("select Inventory from ProductInfo where ProCode=?"), {code});
        if (!product)
            return {Outcome::ProductMissing, {}};
        // Both the product's stock and the line's quantity must be whole numbers, or nothing is
        // written.
        const auto stock = wholeNumber(product->value(QStringLiteral("Inventory")));
        const auto quantity = wholeNumber(line.value(QStringLiteral("Inventory")));
        if (!stock || !quantity)
            return {Outcome::Failed, {}};
        // The limit is checked against the stock at audit time, not the stock seen when the line
        // was entered; a cancel is never limited.
        if (auditing && kind.stockLimited && *quantity > *stock)
            return {Outcome::StockShort, {}, line.value(QStringLiteral("ProName")).toString()};
        // Each line is written inside the loop; a later refusal returns before commit, so the
        // earlier updates are not committed.
        Db::exec(QStringLiteral("update ProductInfo set Inventory=? where ProCode=?"),
                 {QString::number(*stock + sign * *quantity), code});
    }
    // A total that leaves a line out is no total to record.
    if (total.overflowed())
        return {Outcome::Failed, {}};
    // Formatted on every path, but written only on an audit of a family with writesTotal and
    // returned only for audits.
    const QString totalText = Decimal::text(total.value());
    // Customer returns and cancels only rewrite Audit; a cancel leaves PurchaseMoney at the last
    // audited sum.
    if (auditing && kind.writesTotal)
        Db::exec(QStringLiteral("update %1 set Audit=?,PurchaseMoney=? where %2=?").arg(kind.headerTable, kind.numberField),
                 {Audited, totalText, number});
    else
        Db::exec(QStringLiteral("update %1 set Audit=? where %2=?").arg(kind.headerTable, kind.numberField),
                 {auditing ? Audited : Unaudited, number});
    transaction.commit();
    return {Outcome::Done, auditing ? totalText : QString()};
}

} // namespace

// When Db::freeSerial throws Db::Error, the clock's own serial is used without checking it;
// insertHeader() and insertReturn() check it again before inserting.
QString newNumber(const Kind &kind)
{
    try {
        return Db::freeSerial({{kind.headerTable, kind.numberField}}, kind.prefix, Clock::ShortSerialFormat, Clock::now());
    } catch (const Db::Error &) {
        // unreadable now: the clock's number, which the insert replaces when taken
        return Clock::shortSerial(kind.prefix);
    }
}

// The number check and the insert share one transaction, so a number that another entry took after
// the window showed it is replaced, and the caller must use the returned number. The column names
// are literal, so it serves only the families whose numberField is RKCode.
QString insertHeader(const Kind &kind, const Header &h)
{
    Db::Transaction transaction;
    QString number = h.number;
    if (number.isEmpty() || numberTaken(kind, number))
        number = newNumber(kind);
    Db::exec(QStringLiteral("insert into %1(RKCode,RKMode,RKTate,Notes,Audit,Buyers,PurchaseMoney) "
                            "values(?,?,?,?,?,?,'0')")
                 .arg(kind.headerTable),
             {number, h.mode, h.date, h.notes, Unaudited, h.buyer});
    transaction.commit();
    return number;
}

// Rewrites mode, date, notes and buyer by number; Audit and PurchaseMoney are left as they are.
void updateHeader(const Kind &kind, const Header &h)
{
    Db::exec(QStringLiteral("update %1 set RKMode=?,RKTate=?,Notes=?,Buyers=? where RKCode=?").arg(kind.headerTable),
             {h.mode, h.date, h.notes, h.buyer, h.number});
}

// Like insertHeader() but for CustomerReturn; THDateTimt records the moment of entry, and the
// operator is stored with it.
QString insertReturn(const ReturnHeader &h, const QString &operatorName)
{
    const Kind &kind = customerReturns();
    Db::Transaction transaction;
    QString number = h.number;
    if (number.isEmpty() || numberTaken(kind, number))
        number = newNumber(kind);
    Db::exec(QStringLiteral("insert into CustomerReturn(THCode,MCode,CName,RefundAmount,THdate,THDateTimt,Audit,"
                            "Operator,Notes) values(?,?,?,?,?,?,?,?,?)"),
             {number, h.member, h.name, h.refund, h.date, Clock::nowText(),
              Unaudited, operatorName, h.notes});
    transaction.commit();
    return number;
}

void updateReturn(const ReturnHeader &h)
{
    Db::exec(QStringLiteral("update CustomerReturn set MCode=?,CName=?,RefundAmount=?,THdate=?,Notes=? where THCode=?"),
             {h.member, h.name, h.refund, h.date, h.notes, h.number});
}

// Returns nullopt when no header has the number; callers read the Audit column from the full row.
std::optional<QVariantMap> header(const Kind &kind, const QString &number)
{
    return Db::row(QStringLiteral("select * from %1 where %2=?").arg(kind.headerTable, kind.numberField), {number});
}

// A missing document reads as not audited.
bool isAudited(const Kind &kind, const QString &number)
{
    const auto h = header(kind, number);
    return h && h->value(QStringLiteral("Audit")).toString() == Audited;
}

// The parameters are appended in the same order as the placeholders: the number's contains-test
// first, then the two dates. The dates are compared as the text Clock::dateText gives, both ends
// included.
Query headerQuery(const Kind &kind, const QString &numberPart, std::optional<std::pair<QDate, QDate>> dates)
{
    Query q;
    QStringList where;
    if (!numberPart.isEmpty()) {
        QVariant value;
        where << Db::containsTest(kind.numberField, numberPart, value);
        q.params << value;
    }
    if (dates) {
        where << kind.dateField + QStringLiteral(" between ? and ?");
        q.params << Clock::dateText(dates->first) << Clock::dateText(dates->second);
    }
    q.sql = QStringLiteral("select * from ") + kind.headerTable;
    if (!where.isEmpty())
        q.sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    q.sql += QStringLiteral(" order by ID desc");
    return q;
}

// The database computes SAM for each line; ordering by rowid keeps the lines in entry order.
Query lineQuery(const Kind &kind, const QString &number)
{
    return {QStringLiteral("select *,Inventory * Cost as SAM from %1 where %2=? order by rowid").arg(kind.lineTable, kind.numberField),
            {number}};
}

bool hasLine(const Kind &kind, const QString &number, const QString &proCode)
{
    return Db::exists(QStringLiteral("select 1 from %1 where %2=? and ProCode=?").arg(kind.lineTable, kind.numberField),
                      {number, proCode});
}

// Stock-in has no field and gets "1"; stock-out reads Cost and returns reads Price. A double goes
// through Decimal::text, and any other value keeps its stored text.
QString pickedPrice(const Kind &kind, const QVariantMap &product)
{
    if (kind.pickedPriceField.isEmpty())
        return QStringLiteral("1");
    const QVariant v = product.value(kind.pickedPriceField);
    if (v.typeId() == QMetaType::Double)
        return Decimal::text(v.toDouble());
    return v.toString();
}

// Unreadable input refuses with clear false so the text stays for correction; out-of-range numbers
// refuse with clear true. For stock-out, quantity "5" with stock "3" gives quantityTooLarge on the
// quantity box.
std::optional<Refusal> checkLine(const Kind &kind, const Line &line, const QString &stock)
{
    const QString wrong = QStringLiteral("输入有错!");
    if (line.unit.isEmpty())
        return Refusal{QStringLiteral("计量单位不能为空!"), Box::Unit, false};
    bool ok = false;
    const qint64 quantity = line.quantity.trimmed().toLongLong(&ok);
    if (!ok)
        return Refusal{wrong, Box::Quantity, false};
    if (quantity <= 0)
        return Refusal{kind.quantityTooSmall, Box::Quantity, true};
    if (kind.stockLimited) {
        const qint64 limit = stock.trimmed().toLongLong(&ok);
        if (!ok)
            return Refusal{wrong, Box::Quantity, false};
        if (quantity > limit)
            return Refusal{kind.quantityTooLarge, Box::Quantity, true};
    }
    const double price = Decimal::value(line.price, &ok);
    if (!ok)
        return Refusal{wrong, Box::Price, false};
    if (price <= 0)
        return Refusal{kind.priceTooSmall, Box::Price, true};
    // The line's amount too: the audit sums the lines.
    if (!Decimal::withinAmountRange(price) || !Decimal::withinAmountRange(quantity * price))
        return Refusal{Decimal::beyondAmountRange(), Box::Price, false};
    if (kind.hasSupplier && line.supplier.isEmpty())
        return Refusal{QStringLiteral("供应商不能为空!"), Box::Supplier, false};
    return std::nullopt;
}

// The quantity and price are stored as the entered text; the supplier and production date columns
// are written only when the family has them.
void insertLine(const Kind &kind, const Line &l)
{
    if (kind.hasSupplier)
        Db::exec(QStringLiteral("insert into %1(%2,ProCode,ProName,ProType,Inventory,MeasurementUnit,Cost,VendorName,"
                                "ProductionDate) values(?,?,?,?,?,?,?,?,?)")
                     .arg(kind.lineTable, kind.numberField),
                 {l.number, l.proCode, l.proName, l.proType, l.quantity, l.unit, l.price, l.supplier, l.productionDate});
    else
        Db::exec(QStringLiteral("insert into %1(%2,ProCode,ProName,ProType,Inventory,MeasurementUnit,Cost) "
                                "values(?,?,?,?,?,?,?)")
                     .arg(kind.lineTable, kind.numberField),
                 {l.number, l.proCode, l.proName, l.proType, l.quantity, l.unit, l.price});
}

// Removes every line of that product in the document.
void deleteLine(const Kind &kind, const QString &number, const QString &proCode)
{
    Db::exec(QStringLiteral("delete from %1 where %2=? and ProCode=?").arg(kind.lineTable, kind.numberField),
             {number, proCode});
}

// The state is read inside the transaction, so an audit committed just before makes this return
// false; the lines are deleted before their header.
bool deleteDocument(const Kind &kind, const QString &number)
{
    Db::Transaction transaction;
    const auto h = header(kind, number);
    if (!h || h->value(QStringLiteral("Audit")).toString() == Audited)
        return false;
    Db::exec(QStringLiteral("delete from %1 where %2=?").arg(kind.lineTable, kind.numberField), {number});
    Db::exec(QStringLiteral("delete from %1 where %2=?").arg(kind.headerTable, kind.numberField), {number});
    transaction.commit();
    return true;
}

// Audits through move(); see Result for each refusal.
Result audit(const Kind &kind, const QString &number)
{
    return move(kind, number, true);
}

// Undoes the audit's stock change through move() with the opposite sign.
Result cancelAudit(const Kind &kind, const QString &number)
{
    return move(kind, number, false);
}

} // namespace StockDocument
