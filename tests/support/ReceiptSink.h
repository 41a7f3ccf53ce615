#pragma once
// ReceiptSink: the receipt printer replaced, for its life, by one that keeps what it is given.

#include "foundation/ReceiptRender.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextDocument>

#include <functional>

// Keeps every receipt the program prints (the filled document, its template,
// copies and printer) instead of printing it, from its making until it goes;
// then the printer it replaced (the program's, filled when the application
// started) prints again. With `failWith` set, the printer fails every receipt
// with that reason, as one out of paper does.
class ReceiptSink
{
public:
    ReceiptSink() : m_replaced(ReceiptRender::Printer)
    {
        ReceiptRender::Printer = [this](const ReceiptPrinting::Job &job, QString &error) {
            if (!failWith.isEmpty()) {
                error = failWith;
                return false;
            }
            jobs.append(job);
            return true;
        };
    }
    ~ReceiptSink() { ReceiptRender::Printer = m_replaced; }
    ReceiptSink(const ReceiptSink &) = delete;
    ReceiptSink &operator=(const ReceiptSink &) = delete;

    // The receipts' text as it reads on the paper, one per receipt kept.
    QStringList texts() const
    {
        QStringList result;
        for (const ReceiptPrinting::Job &job : jobs) {
            QTextDocument doc;
            doc.setHtml(job.document);
            result << doc.toPlainText();
        }
        return result;
    }

    QList<ReceiptPrinting::Job> jobs;
    QString failWith;

private:
    std::function<bool(const ReceiptPrinting::Job &, QString &)> m_replaced;
};
