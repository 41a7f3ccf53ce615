// Find in the list grid (Ctrl+F): rows held whole are looked through as
// shown; a lazy load is searched by the database, stepping the list's select
// on the program's connection (Db::Scan) and matching the values as the grid
// would show them (ShowsText), then reading only the pages around the row.
#include "DataGrid.h"

#include "GridCells.h"
#include "GridModel.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"

#include <QTableView>

#include <sqlite3.h>

using GridCells::display;

bool DataGrid::rowShows(int row, const QString &text) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (cellText(row, c).contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

bool DataGrid::findNext(const QString &text)
{
    if (text.isEmpty() || rowCount() == 0)
        return false;
    if (m_model->isLazy()) {
        try {
            return findInDatabase(text);
        } catch (const Db::Error &error) {
            Dialogs::note(window(), error.readFailure());
            return false;
        }
    }
    const int start = currentRow();
    for (int step = 1; step <= rowCount(); ++step) {
        const int row = (start + step + rowCount()) % rowCount();
        if (rowShows(row, text)) {
            setCurrentRow(row);
            m_view->scrollTo(m_model->index(row, 0));
            return true;
        }
    }
    return false;
}

namespace {

// What Ctrl+F looks for in the rows of a lazy load as the database holds them:
// whether one of the shown values of a row shows the text, as
// DataGrid::rowShows() tells it: numbers as display() writes them, texts
// containing the text without case. A text made of ASCII characters and of
// characters without case (Chinese) is compared on the bytes of the values
// (a to z without case), the others as Qt compares them.
struct ShowsText
{
    QString text;
    QList<int> decimals; // of each shown column
    QByteArray bytes;    // the text in UTF-8, a to z in lower case, when the bytes can be compared
    bool byBytes = true;

    ShowsText(const QString &searched, const QList<int> &places) : text(searched), decimals(places)
    {
        for (const QChar c : searched) {
            // Only the letters a to z change with case among the characters
            // compared on bytes (k and s also stand for the Kelvin sign and
            // the long s, which fold to them).
            const bool ascii = c.unicode() < 0x80 && !QStringLiteral("kKsS").contains(c);
            const bool caseless = c.unicode() >= 0x80 && !c.isSurrogate() && c.toLower() == c && c.toUpper() == c
                                  && c.toCaseFolded() == c;
            byBytes = byBytes && (ascii || caseless);
        }
        bytes = searched.toUtf8();
        for (char &b : bytes)
            if (b >= 'A' && b <= 'Z')
                b = char(b - 'A' + 'a');
    }

    bool inBytes(const unsigned char *value, int size) const
    {
        const int n = int(bytes.size());
        const auto lower = [](unsigned char b) { return b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : char(b); };
        const char first = bytes.at(0);
        for (int at = 0; at + n <= size; ++at) {
            if (lower(value[at]) != first)
                continue;
            int k = 1;
            while (k < n && lower(value[at + k]) == bytes.at(k))
                ++k;
            if (k == n)
                return true;
        }
        return false;
    }

    // Whether the value of the shown column `column` shows the text.
    bool shows(sqlite3_value *value, int column) const
    {
        switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            return false;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return display(QVariant(sqlite3_value_double(value)), decimals.value(column, -1))
                .contains(text, Qt::CaseInsensitive);
        default: {
            const auto *data = sqlite3_value_text(value);
            const int size = sqlite3_value_bytes(value);
            return byBytes ? inBytes(data, size)
                           : QString::fromUtf8(reinterpret_cast<const char *>(data), size).contains(text, Qt::CaseInsensitive);
        }
        }
    }
};

} // namespace

// The list's own select is stepped on the program's connection from the first
// row, its shown columns looked at where the database holds them: from the
// row after the current one to the end, then from the first row to the
// current one. Only the pages around the row found are read.
bool DataGrid::findInDatabase(const QString &text)
{
    QList<int> decimals;
    for (const Column &column : std::as_const(m_columns))
        decimals << column.decimals;
    const ShowsText search(text, decimals);
    Db::Scan scan(m_model->select(), m_model->parameters());
    QList<int> shown; // the place of each shown column in the select, -1 when it has none
    for (const Column &column : std::as_const(m_columns))
        shown << scan.column(column.field);
    const auto rowOfScanShows = [&] {
        for (int i = 0; i < shown.size(); ++i)
            if (shown.at(i) >= 0 && search.shows(scan.value(shown.at(i)), i))
                return true;
        return false;
    };
    const int start = currentRow();
    for (const bool afterCurrent : {true, false}) {
        if (!afterCurrent)
            scan.restart();
        for (int row = 0; scan.next(); ++row) {
            if (!afterCurrent && row > start)
                break;
            if (afterCurrent && row <= start)
                continue;
            if (!rowOfScanShows())
                continue;
            growRows(row + 1, false);
            m_model->readAround(row);
            if (!rowShows(row, text)) // the row as the grid shows it
                continue;
            setCurrentRow(row);
            m_view->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtCenter);
            return true;
        }
    }
    return false;
}

void DataGrid::find()
{
    QString text = m_lastFind;
    if (!Dialogs::input(this, QStringLiteral("查找"), QStringLiteral("查找内容:"), text) || text.isEmpty())
        return;
    m_lastFind = text;
    bool found = false;
    if (m_model->isLazy()) {
        try {
            found = findInDatabase(text);
        } catch (const Db::Error &error) {
            // rows that cannot be read are told, not searched
            Dialogs::note(window(), error.readFailure());
            return;
        }
    } else {
        found = findNext(text);
    }
    if (!found)
        Dialogs::information(this, QStringLiteral("没有找到\"") + text + QStringLiteral("\""));
}
