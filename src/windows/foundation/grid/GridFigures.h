// The footers' figures of the list grid: what the grid knows of the count
// and the sums of the rows it shows, and what GridFooter shows of them.
#pragma once
#include <QList>
#include <QString>

#include <optional>

// The footers' figures of the rows shown.
struct GridFigures
{
    // The sums by column (0 for a column without one, NaN beyond the exact
    // range); none when they could not be made.
    std::optional<QList<double>> sums = QList<double>(); // an empty list sums to 0

    bool pending = false;   // a lazy load's count and sums are still to come
    bool uncounted = false; // the count of a lazy load failed: rows past those read are unknown
    QString failure;        // why it failed, in the operator's words

    // The footers show that their figures could not be made.
    bool missing() const { return !pending && (uncounted || !sums); }
};
