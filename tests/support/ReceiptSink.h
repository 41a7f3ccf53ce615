#pragma once
// ReceiptSink: the receipt printer replaced, for its life, by one that keeps what it is given.

#include "foundation/ReceiptPrinting.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextDocument>

// Keeps every receipt the program prints (the filled document, its template,
// copies and printer) instead of printing it, from its making until it goes;
// then receipts go to the real printer again. With `failWith` set, the
// printer fails every receipt with that reason, as one out of paper does.
class ReceiptSink : public ReceiptPrinting::Sink
{
public:
    ReceiptSink() { ReceiptPrinting::setSink(this); }
    ~ReceiptSink() override { ReceiptPrinting::setSink(nullptr); }
    ReceiptSink(const ReceiptSink &) = delete;
    ReceiptSink &operator=(const ReceiptSink &) = delete;

    bool print(const ReceiptPrinting::Job &job, QString &error) override
    {
        if (!failWith.isEmpty()) {
            error = failWith;
            return false;
        }
        jobs.append(job);
        return true;
    }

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
};
