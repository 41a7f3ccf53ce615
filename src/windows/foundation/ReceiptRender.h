#pragma once
#include "foundation/ReceiptPrinting.h"

class QPrinter;
class QWidget;

// Receipts on paper: a filled receipt laid out on 58 mm roll paper, one page
// as long as the receipt, and painted on the receipt printer or into a PDF.
namespace ReceiptRender {

// Lays a filled receipt out on 58 mm paper and paints it on `printer`.
bool render(const QString &document, QPrinter &printer, QString &error);
// The same rendering into a PDF file.
bool renderPdf(const QString &document, const QString &pdfFile, QString &error);

// The job on its named printer, or on the default one when that is not
// there.
bool print(const ReceiptPrinting::Job &job, QString &error);

// The receipt printer: print(), false with a reason when it could not.
// Tests put one in its place that keeps the jobs (ReceiptSink), and put
// print back when done.
extern std::function<bool(const ReceiptPrinting::Job &job, QString &error)> Printer;

// The whole print step of an operation's receipt over `parent`: the
// question in ask mode, the template filled, the printer. A missing
// template or a failing printer is said in a self-closing note and gives
// Failed.
ReceiptPrinting::Outcome printReceipt(QWidget *parent, const ReceiptPrinting::Receipt &receipt);

} // namespace ReceiptRender
