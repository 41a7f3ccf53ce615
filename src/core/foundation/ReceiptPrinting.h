#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// Receipts at the end of money operations. A receipt is an HTML template in
// Report/ whose [NAME] placeholders are filled by the printing window, printed
// without a dialog on the one receipt printer (58 mm roll paper).
//
// Templates: a placeholder is a name in square brackets; names compare
// without case and a name the printing window does not know stays as written.
// The sale receipt repeats the part between <!-- frxDBDataset1 --> and
// <!-- /frxDBDataset1 --> once per cart line; inside it the line's fields are
// written [frxDBDataset1."ProName"] (ProCode, ProName, Barcode,
// MeasurementUnit, Qs, UnitPrice, SAM).
namespace ReceiptPrinting {

// Answers a template's request for a variable: true when the name is known,
// with its value in `value`.
using ValueCallback = std::function<bool(const QString &name, QString &value)>;

// Where receipts go and who is on duty: the main window's PrintName and
// LoginUser, handed in by the printing window.
struct Station
{
    QString printerName;
    QString cashier;
};

// The fixed facts of one kind of receipt.
struct Kind
{
    QString templateName; // file in Report/
    QString switchKey;    // [Printer] switch of the kind
    QString question;     // asked in ask mode, caption "打印"
    QString copiesKey;    // [Printer] key with the number of copies
};

// A filled receipt on its way to the printer.
struct Job
{
    QString templateName;
    QString document; // the filled HTML
    int copies = 1;
    QString printerName;
};

enum class Outcome { Skipped, Printed, Failed };

// Whether a receipt prints: [Printer] IsPrint 0 asks the kind's question
// (caption "打印") when its switch is on, 1 prints when it is on, anything
// else never prints.
enum class Mode { Never, Ask, Print };
Mode printMode(const QString &switchKey);
// copies() reads a [Printer] key; a missing key or a value that is not a whole
// number of at least 1 gives one copy.
int copies(const QString &copiesKey);
// The variables every receipt but the shift's knows: H_UNIT, D_DATE, CO, AD1, AD2.
bool commonValue(const QString &name, const QString &cashier, QString &value);
// Fills a template. `lines` are the rows of the sale receipt's data set.
QString fill(const QString &templateText, const ValueCallback &value, const QList<QVariantMap> &lines = {});
// The cart as the sale receipt lists it, one row per line with its amount SAM.
QList<QVariantMap> cartLines();

// The receipt of one operation, ready for the window that prints it
// (ReceiptRender::printReceipt): whether it prints, asks first or not, and
// what fills its template. The values are filled when the job is made,
// after the question.
struct Receipt
{
    Kind kind;
    Mode mode = Mode::Never;
    QString printerName;
    ValueCallback values;
    QList<QVariantMap> lines;
};
// The receipt of a kind: its mode as the settings say now, the common
// variables and `own`.
Receipt make(const Station &station, const Kind &kind, const ValueCallback &own, const QList<QVariantMap> &lines = {});
// The job of a receipt: the template read and filled, with its copies and
// printer; none when the template cannot be read, with the operator's note
// (a self-closing one) in `note`.
std::optional<Job> prepare(const Receipt &receipt, QString &note);

// ---- One function per receipt ----------------------------------------------
// Field names are the template variables.

struct AddMemberValues
{
    QString D_CARDNO, D_NAME, D_TYPE, D_Level, S_IsPW, S_ActiveCardDate, S_ValidCardDate, S_Cost;
};
Receipt AddMember(const Station &station, const AddMemberValues &values);

// Deposit: D_Balance is the new balance, S_PMONEY the amount received and
// S_DMONEY the amount credited. Counted-times recharge: D_Balance is the
// remaining times, S_PMONEY the package amount and S_DMONEY its times.
struct RechargeValues
{
    QString D_CARDNO, D_NAME, D_Level, D_Balance, D_Point, S_PMONEY, S_DMONEY;
};
Receipt Deposit(const Station &station, const RechargeValues &values);
Receipt Prepaid(const Station &station, const RechargeValues &values);

// The sale receipt (counter and payment window); it lists the lines sold (the
// cart as the sale took it, cartLines()) and counts them in D_Items.
struct SaleValues
{
    QString D_CARDNO, D_Serial, D_Point, S_PMONEY, S_CMONEY, S_BMONEY, S_MMONEY;
};
Receipt MConsumer(const Station &station, const SaleValues &values, const QList<QVariantMap> &lines);

struct TimesUseValues
{
    QString D_CARDNO, D_Serial, D_BTime, D_CTime;
};
Receipt TMConsumer(const Station &station, const TimesUseValues &values);

struct TimesSaleValues
{
    QString D_Serial, D_CTime, S_PMONEY, S_CMONEY, S_BMONEY;
};
Receipt TCConsumer(const Station &station, const TimesSaleValues &values);

// The shift hand-over receipt: printed whenever the window's box is ticked,
// whatever the print mode; it knows only Val1 to Val16 (values[0] is Val1).
Receipt CashierShift(const QString &printerName, bool ticked, const QStringList &values);

// The kinds, for callers that need their facts (the template editor).
extern const Kind AddMemberKind, DepositKind, PrepaidKind, MConsumerKind, TMConsumerKind, TCConsumerKind,
    CashierShiftKind;

} // namespace ReceiptPrinting
