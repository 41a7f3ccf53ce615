#pragma once
#include "foundation/ReceiptPrinting.h"

class QPrinter;

// Receipts on paper: a filled receipt laid out on 58 mm roll paper, one page
// as long as the receipt, and painted on the receipt printer or into a PDF.
namespace ReceiptRender {

// Lays a filled receipt out on 58 mm paper and paints it on `printer`.
bool Render(const QString &document, QPrinter &printer, QString &error);
// The same rendering into a PDF file.
bool RenderPdf(const QString &document, const QString &pdfFile, QString &error);

// ReceiptPrinting::Printer of the program: the job on its named printer, or
// on the default one when that is not there.
bool Print(const ReceiptPrinting::Job &job, QString &error);

} // namespace ReceiptRender
