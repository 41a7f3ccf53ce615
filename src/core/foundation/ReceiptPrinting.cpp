/*
 * Builds receipts for money operations and fills their HTML templates. Each receipt function pairs
 * a Kind with a callback that answers that receipt's own variables, and make wraps that callback
 * with withCommon so that commonValue answers the rest; the print mode is read from the settings
 * at that moment. prepare later reads Report/<template> and calls fill, which repeats each
 * frxDBDataset1 band once per cart line and runs fillPlaceholders over everything else. Values,
 * the date and the copies count are therefore resolved only when prepare runs, not when the
 * receipt is made.
 */
#include "ReceiptPrinting.h"

#include "Clock.h"
#include "Database.h"
#include "Decimal.h"
#include "FunctionLibrary.h"
#include "ProgramFolder.h"

#include <QFile>
#include <QPair>
#include <QRegularExpression>


namespace ReceiptPrinting {

const Kind AddMemberKind{QStringLiteral("AddMember.html"), QStringLiteral("Adding"),
                         QStringLiteral("是否打印发卡单据?"), QStringLiteral("AddingCopies")};
// Deposit uses the same "Prepaid" switch as the counted-times recharge, but takes its number of
// copies from SpendingCopies.
const Kind DepositKind{QStringLiteral("Deposit.html"), QStringLiteral("Prepaid"), QStringLiteral("是否打印存款单据?"),
                       QStringLiteral("SpendingCopies")};
const Kind PrepaidKind{QStringLiteral("Prepaid.html"), QStringLiteral("Prepaid"),
                       QStringLiteral("是否打印计次充值单据?"), QStringLiteral("PrepaidCopies")};
// The three sale kinds share the Spending switch and question and differ only in their template.
const Kind MConsumerKind{QStringLiteral("MConsumer.html"), QStringLiteral("Spending"),
                         QStringLiteral("是否打印消费单据?"), QStringLiteral("SpendingCopies")};
const Kind TMConsumerKind{QStringLiteral("TMConsumer.html"), QStringLiteral("Spending"),
                          QStringLiteral("是否打印消费单据?"), QStringLiteral("SpendingCopies")};
const Kind TCConsumerKind{QStringLiteral("TCConsumer.html"), QStringLiteral("Spending"),
                          QStringLiteral("是否打印消费单据?"), QStringLiteral("SpendingCopies")};
// No switch key and no question: the shift receipt's mode comes from the window's box in
// CashierShift, never from printMode.
const Kind CashierShiftKind{QStringLiteral("CashierShift.html"), QString(), QString(),
                            QStringLiteral("SpendingCopies")};

namespace {

// The settings section that holds the print mode, the switches, the copies and the advert lines.
const QString kPrinter = QStringLiteral("Printer");

// Template names and column names compare without case, so "[d_cardno]" is answered by D_CARDNO.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

using Pairs = QList<QPair<QString, QString>>;

// A value callback over a window's own variables.
ValueCallback answers(const Pairs &pairs)
{
    // The pairs are captured by value, so the callback outlives the caller's list; the first
    // matching pair in list order wins.
    return [pairs](const QString &name, QString &value) {
        for (const auto &[known, v] : pairs) {
            if (sameName(known, name)) {
                value = v;
                return true;
            }
        }
        return false;
    };
}

// An invalid or null value becomes empty text; a double is written by Decimal::text instead of
// QVariant's own conversion.
QString fieldText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double)
        return Decimal::text(v.toDouble());
    return v.toString();
}

// Replaces every [NAME] that `resolve` knows by its value (HTML-escaped);
// inserted values are not scanned again.
QString fillPlaceholders(const QString &text, const ValueCallback &resolve)
{
    // A name in brackets with no bracket or line break inside it; in "[a[b]" only "[b]" matches,
    // and "[a" stays as text.
    static const QRegularExpression placeholder(QStringLiteral(R"(\[([^\[\]\r\n]+)\])"));
    QString out;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // The text between the previous placeholder and this one is copied unchanged.
        out += QStringView(text).mid(last, m.capturedStart() - last);
        QString value;
        // An unknown name, or no resolver at all, keeps "[NAME]" exactly as written; a known value
        // is escaped so that a "<" in a member's name cannot break the HTML.
        if (resolve && resolve(m.captured(1), value))
            out += value.toHtmlEscaped();
        else
            out += m.captured(0);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// Shared by Deposit and Prepaid; the same variables carry money for a deposit and times for a
// counted-times recharge.
ValueCallback rechargeAnswers(const RechargeValues &v)
{
    return answers({{QStringLiteral("D_CARDNO"), v.D_CARDNO},
                    {QStringLiteral("D_NAME"), v.D_NAME},
                    {QStringLiteral("D_Level"), v.D_Level},
                    {QStringLiteral("D_Balance"), v.D_Balance},
                    {QStringLiteral("D_Point"), v.D_Point},
                    {QStringLiteral("S_PMONEY"), v.S_PMONEY},
                    {QStringLiteral("S_DMONEY"), v.S_DMONEY}});
}

// The receipt's own variables are tried first, so an own name hides a common one of the same name;
// commonValue answers only when own does not.
ValueCallback withCommon(const Station &station, const ValueCallback &own)
{
    return [station, own](const QString &name, QString &value) {
        return (own && own(name, value)) || commonValue(name, station.cashier, value);
    };
}

} // namespace

// Worked cases: IsPrint 1 with the switch on gives Print, 0 with the switch on gives Ask, 2 gives
// Never whatever the switch, and a switch that is off gives Never.
Mode printMode(const QString &switchKey)
{
    auto ini = FunctionLibrary::SysconfigRun();
    const int mode = ini->readInteger(kPrinter, QStringLiteral("IsPrint"), 0);
    if (mode != 0 && mode != 1)
        return Mode::Never;
    if (!ini->readBool(kPrinter, switchKey, false))
        return Mode::Never;
    return mode == 1 ? Mode::Print : Mode::Ask;
}

int copies(const QString &copiesKey)
{
    // The key defaults to 1, and a stored 0 or -3 is raised to 1.
    const int copies = FunctionLibrary::SysconfigRun()->readInteger(kPrinter, copiesKey, 1);
    return copies < 1 ? 1 : copies;
}

bool commonValue(const QString &name, const QString &cashier, QString &value)
{
    // The date is taken when the template is filled, so it is the time of printing, after any
    // question, not of the operation.
    if (sameName(name, QStringLiteral("D_DATE"))) {
        value = Clock::nowText();
        return true;
    }
    if (sameName(name, QStringLiteral("CO"))) {
        value = cashier;
        return true;
    }
    // H_UNIT defaults to "XXX"; AD1 and AD2 default to empty text; each is read from the settings
    // again at every fill.
    QString section, key, def;
    if (sameName(name, QStringLiteral("H_UNIT"))) {
        section = QStringLiteral("BasicConfiguration");
        key = QStringLiteral("UnitName");
        def = QStringLiteral("XXX");
    } else if (sameName(name, QStringLiteral("AD1"))) {
        section = kPrinter;
        key = QStringLiteral("PrintAD1");
    } else if (sameName(name, QStringLiteral("AD2"))) {
        section = kPrinter;
        key = QStringLiteral("PrintAD2");
    } else {
        // Any other name is left to the caller, and the placeholder stays as written.
        return false;
    }
    value = FunctionLibrary::SysconfigRun()->readString(section, key, def);
    return true;
}

QString fill(const QString &templateText, const ValueCallback &value, const QList<QVariantMap> &lines)
{
    // Non-greedy and spanning lines, so each band ends at its first closing marker; a template
    // with several bands repeats each of them.
    static const QRegularExpression band(
        QStringLiteral(R"(<!--\s*frxDBDataset1\s*-->(.*?)<!--\s*/frxDBDataset1\s*-->)"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    // Inside a band a field must be written exactly as frxDBDataset1."Column", spaces around the
    // dot allowed, e.g. [frxDBDataset1 . "ProName"].
    static const QRegularExpression field(QStringLiteral(R"re(^\s*frxDBDataset1\s*\.\s*"([^"]+)"\s*$)re"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = band.globalMatch(templateText);
    while (it.hasNext()) {
        const auto b = it.next();
        // The text before a band knows only the receipt's variables, not the line fields.
        out += fillPlaceholders(templateText.mid(last, b.capturedStart() - last), value);
        // The band body is written once per line; with no lines the band disappears from the
        // output altogether.
        for (const QVariantMap &line : lines) {
            out += fillPlaceholders(b.captured(1), [&](const QString &name, QString &v) {
                const auto f = field.match(name);
                // A name that is not a field falls back to the receipt's variables, so [D_DATE]
                // works inside a band too.
                if (!f.hasMatch())
                    return value && value(name, v);
                // A column missing from the row leaves that field placeholder as written.
                for (auto col = line.cbegin(); col != line.cend(); ++col) {
                    if (sameName(col.key(), f.captured(1))) {
                        v = fieldText(col.value());
                        return true;
                    }
                }
                return false;
            });
        }
        last = b.capturedEnd();
    }
    // The rest after the last band, or the whole template when it has none.
    out += fillPlaceholders(templateText.mid(last), value);
    return out;
}

QList<QVariantMap> cartLines()
{
    // SAM is worked out per row as Qs times UnitPrice, e.g. 3 at 2.5 gives 7.5; rows are taken in
    // rowid order.
    return Db::rows(QStringLiteral("select *,Qs * UnitPrice as SAM from ConsumerTempTable order by rowid"));
}

Receipt make(const Station &station, const Kind &kind, const ValueCallback &own, const QList<QVariantMap> &lines)
{
    // The mode is read here, while the values are resolved only when prepare fills the template.
    return {kind, printMode(kind.switchKey), station.printerName, withCommon(station, own), lines};
}

std::optional<Job> prepare(const Receipt &receipt, QString &note)
{
    // Relative to the program folder, e.g. Report/Deposit.html.
    const QString relative = QStringLiteral("Report/") + receipt.kind.templateName;
    QFile file(ProgramFolder::file(relative));
    // An unreadable template gives no job; the note names the relative path.
    if (!file.open(QIODevice::ReadOnly)) {
        note = QStringLiteral("无法读取票据模板 %1, 票据未打印!").arg(relative);
        return std::nullopt;
    }
    Job job;
    job.templateName = receipt.kind.templateName;
    // The template is read as UTF-8; filling it here is what makes D_DATE and the settings values
    // current.
    job.document = fill(QString::fromUtf8(file.readAll()), receipt.values, receipt.lines);
    // The copies count is read at prepare time, so a change in the settings applies to receipts
    // already made.
    job.copies = copies(receipt.kind.copiesKey);
    job.printerName = receipt.printerName;
    return job;
}

Receipt AddMember(const Station &station, const AddMemberValues &v)
{
    return make(station, AddMemberKind,
                answers({{QStringLiteral("D_CARDNO"), v.D_CARDNO},
                         {QStringLiteral("D_NAME"), v.D_NAME},
                         {QStringLiteral("D_TYPE"), v.D_TYPE},
                         {QStringLiteral("D_Level"), v.D_Level},
                         {QStringLiteral("S_IsPW"), v.S_IsPW},
                         {QStringLiteral("S_ActiveCardDate"), v.S_ActiveCardDate},
                         {QStringLiteral("S_ValidCardDate"), v.S_ValidCardDate},
                         {QStringLiteral("S_Cost"), v.S_Cost}}));
}

Receipt Deposit(const Station &station, const RechargeValues &values)
{
    return make(station, DepositKind, rechargeAnswers(values));
}

Receipt Prepaid(const Station &station, const RechargeValues &values)
{
    return make(station, PrepaidKind, rechargeAnswers(values));
}

Receipt MConsumer(const Station &station, const SaleValues &v, const QList<QVariantMap> &lines)
{
    // D_Items counts rows, not quantities: three cart rows with Qs 2 each give 3.
    const auto own = answers({{QStringLiteral("D_CARDNO"), v.D_CARDNO},
                              {QStringLiteral("D_Serial"), v.D_Serial},
                              {QStringLiteral("D_Items"), QString::number(lines.size())},
                              {QStringLiteral("D_Point"), v.D_Point},
                              {QStringLiteral("S_PMONEY"), v.S_PMONEY},
                              {QStringLiteral("S_CMONEY"), v.S_CMONEY},
                              {QStringLiteral("S_BMONEY"), v.S_BMONEY},
                              {QStringLiteral("S_MMONEY"), v.S_MMONEY}});
    return make(station, MConsumerKind, own, lines);
}

Receipt TMConsumer(const Station &station, const TimesUseValues &v)
{
    return make(station, TMConsumerKind,
                answers({{QStringLiteral("D_CARDNO"), v.D_CARDNO},
                         {QStringLiteral("D_Serial"), v.D_Serial},
                         {QStringLiteral("D_BTime"), v.D_BTime},
                         {QStringLiteral("D_CTime"), v.D_CTime}}));
}

Receipt TCConsumer(const Station &station, const TimesSaleValues &v)
{
    return make(station, TCConsumerKind,
                answers({{QStringLiteral("D_Serial"), v.D_Serial},
                         {QStringLiteral("D_CTime"), v.D_CTime},
                         {QStringLiteral("S_PMONEY"), v.S_PMONEY},
                         {QStringLiteral("S_CMONEY"), v.S_CMONEY},
                         {QStringLiteral("S_BMONEY"), v.S_BMONEY}}));
}

Receipt CashierShift(const QString &printerName, bool ticked, const QStringList &values)
{
    Pairs pairs;
    // values.value(i) gives empty text past the end of the list, so with five values Val6 to Val16
    // print as empty rather than as "[Val6]".
    for (int i = 0; i < 16; ++i)
        pairs.append({QStringLiteral("Val%1").arg(i + 1), values.value(i)});
    // Printed whenever the box is ticked, whatever the print mode; no
    // common variables.
    return {CashierShiftKind, ticked ? Mode::Print : Mode::Never, printerName, answers(pairs), {}};
}

} // namespace ReceiptPrinting
