#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QObject;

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

// The receipt printer: prints a job on its printer (ReceiptRender::Print),
// false with a reason when it could not. The program fills it at start;
// without it no receipt prints. Tests put one in its place that keeps the
// jobs (ReceiptSink), and put the program's back when done.
extern std::function<bool(const Job &job, QString &error)> Printer;

enum class Outcome { Skipped, Printed, Failed };

// Whether a receipt of this kind is printed: [Printer] IsPrint 0 asks when the
// kind's switch is on, 1 prints when it is on, anything else never prints.
bool ShouldPrint(QObject *parent, const QString &switchKey, const QString &question);
// Copies from a [Printer] key; a missing key or a value that is not a whole
// number of at least 1 gives one copy.
int Copies(const QString &copiesKey);
// The variables every receipt but the shift's knows: H_UNIT, D_DATE, CO, AD1, AD2.
bool CommonValue(const QString &name, const QString &cashier, QString &value);
// Fills a template. `lines` are the rows of the sale receipt's data set.
QString Fill(const QString &templateText, const ValueCallback &value, const QList<QVariantMap> &lines = {});
// The cart as the sale receipt lists it, one row per line with its amount SAM.
QList<QVariantMap> CartLines();

// The whole print step of a receipt kind: decision, template, filling with
// the common variables and `own`, copies, printing. A missing template or a
// failing printer shows a note and gives Failed.
Outcome Print(QObject *parent, const Station &station, const Kind &kind, const ValueCallback &own,
              const QList<QVariantMap> &lines = {});

// ---- One function per receipt ----------------------------------------------
// Field names are the template variables.

struct AddMemberValues
{
    QString D_CARDNO, D_NAME, D_TYPE, D_Level, S_IsPW, S_ActiveCardDate, S_ValidCardDate, S_Cost;
};
Outcome AddMember(QObject *parent, const Station &station, const AddMemberValues &values);

// Deposit: D_Balance is the new balance, S_PMONEY the amount received and
// S_DMONEY the amount credited. Counted-times recharge: D_Balance is the
// remaining times, S_PMONEY the package amount and S_DMONEY its times.
struct RechargeValues
{
    QString D_CARDNO, D_NAME, D_Level, D_Balance, D_Point, S_PMONEY, S_DMONEY;
};
Outcome Deposit(QObject *parent, const Station &station, const RechargeValues &values);
Outcome Prepaid(QObject *parent, const Station &station, const RechargeValues &values);

// The sale receipt (counter and payment window); it lists the lines sold (the
// cart as the sale took it, CartLines()) and counts them in D_Items.
struct SaleValues
{
    QString D_CARDNO, D_Serial, D_Point, S_PMONEY, S_CMONEY, S_BMONEY, S_MMONEY;
};
Outcome MConsumer(QObject *parent, const Station &station, const SaleValues &values,
                  const QList<QVariantMap> &lines);

struct TimesUseValues
{
    QString D_CARDNO, D_Serial, D_BTime, D_CTime;
};
Outcome TMConsumer(QObject *parent, const Station &station, const TimesUseValues &values);

struct TimesSaleValues
{
    QString D_Serial, D_CTime, S_PMONEY, S_CMONEY, S_BMONEY;
};
Outcome TCConsumer(QObject *parent, const Station &station, const TimesSaleValues &values);

// The shift hand-over receipt: printed whenever the window's box is ticked,
// whatever the print mode; it knows only Val1 to Val16 (values[0] is Val1).
Outcome CashierShift(QObject *parent, const QString &printerName, bool ticked, const QStringList &values);

// The kinds, for callers that need their facts (the template editor).
extern const Kind AddMemberKind, DepositKind, PrepaidKind, MConsumerKind, TMConsumerKind, TCConsumerKind,
    CashierShiftKind;

} // namespace ReceiptPrinting
