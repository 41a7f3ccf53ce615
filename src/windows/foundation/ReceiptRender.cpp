/*
 * Lays an HTML receipt out on 58 mm roll paper and paints it on a printer or into a PDF file.
 * render first measures the document on a 200 mm page, then sets the page length to the content
 * plus margins, so each receipt is exactly one page. print chooses the printer. printReceipt asks,
 * prepares the job and calls the replaceable Printer, telling the operator of any failure in a
 * note.
 */
#include "ReceiptRender.h"

#include "Dialogs.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

#include <algorithm>

namespace ReceiptRender {

bool render(const QString &document, QPrinter &printer, QString &error)
{
    constexpr double paperMm = 58;
    constexpr double marginMm = 2;
    const auto layoutFor = [&](double heightMm) {
        return QPageLayout(QPageSize(QSizeF(paperMm, heightMm), QPageSize::Millimeter, QStringLiteral("Receipt"),
                                     QPageSize::ExactMatch),
                           QPageLayout::Portrait, QMarginsF(marginMm, marginMm, marginMm, marginMm),
                           QPageLayout::Millimeter);
    };
    printer.setFullPage(false);
    // This first page only gives the text width; its length is replaced once the content has been
    // measured.
    printer.setPageLayout(layoutFor(200));

    // Laid out in the printer's own units, so point sizes come out true.
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&printer);
    doc.setDocumentMargin(0);
    doc.setHtml(document);
    doc.setTextWidth(printer.pageRect(QPrinter::DevicePixel).width());
    // Device pixels become millimetres: at 1200 dpi, 2400 pixels are 50.8 mm, so the page becomes
    // 50.8 + 4 = 54.8 mm. Any content shorter than 10 mm still gets 14 mm.
    const double contentMm = doc.size().height() * 25.4 / printer.resolution();
    printer.setPageLayout(layoutFor(std::max(contentMm, 10.0) + 2 * marginMm));

    QPainter painter;
    // The error names the PDF file or the printer, depending on which output could not be opened.
    if (!painter.begin(&printer)) {
        error = printer.outputFormat() == QPrinter::PdfFormat
                    ? QStringLiteral("无法写入文件 ") + printer.outputFileName()
                    : QStringLiteral("打印机无法使用 ") + printer.printerName();
        return false;
    }
    doc.drawContents(&painter);
    if (!painter.end()) {
        error = QStringLiteral("打印机无法完成打印 ") + printer.printerName();
        return false;
    }
    return true;
}

bool renderPdf(const QString &document, const QString &pdfFile, QString &error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfFile);
    return render(document, printer, error);
}

bool print(const ReceiptPrinting::Job &job, QString &error)
{
    QPrinterInfo info;
    // A name that is not found gives a null info, and the default printer is tried instead.
    if (!job.printerName.isEmpty())
        info = QPrinterInfo::printerInfo(job.printerName);
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        error = QStringLiteral("没有可用的打印机");
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(job.templateName);
    printer.setCopyCount(job.copies);
    return render(job.document, printer, error);
}

// Printer starts as print. When it is emptied, printReceipt reports that there is no printer.
std::function<bool(const ReceiptPrinting::Job &job, QString &error)> Printer = print;

ReceiptPrinting::Outcome printReceipt(QWidget *parent, const ReceiptPrinting::Receipt &receipt)
{
    using ReceiptPrinting::Mode;
    using ReceiptPrinting::Outcome;
    // Ask prints only when the operator agrees, and any other mode except Never prints at once.
    if (receipt.mode == Mode::Never)
        return Outcome::Skipped;
    if (receipt.mode == Mode::Ask && !Dialogs::question(parent, receipt.kind.question, QStringLiteral("打印")))
        return Outcome::Skipped;
    QString note;
    const std::optional<ReceiptPrinting::Job> job = ReceiptPrinting::prepare(receipt, note);
    // When prepare gives no job, it puts the reason in `note`.
    if (!job) {
        Dialogs::note(parent, note);
        return Outcome::Failed;
    }
    QString error;
    if (!Printer) {
        error = QStringLiteral("没有可用的打印机");
    } else if (Printer(*job, error)) {
        return Outcome::Printed;
    }
    Dialogs::note(parent, QStringLiteral("票据打印失败: ") + error);
    return Outcome::Failed;
}

} // namespace ReceiptRender
