// The export of the list grid to an .xlsx file (see SheetExport.h). Relies on
// libxlsxwriter (opened at the first export) in its constant-memory mode, and
// on SpreadsheetCheck to read the file back before it replaces the target.
#include "SheetExport.h"

#include "DataGrid.h"

#include "GridCells.h"
#include "GridModel.h"
#include "SpreadsheetCheck.h"
#include "WholeList.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/SharedLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressDialog>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryFile>
#include <QThread>

#include <xlsxwriter.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <optional>

#include <unistd.h>

using GridCells::isNumber;

namespace {

// The spreadsheet writer, opened at the first export.
struct XlsxLibrary
{
    decltype(&workbook_new_opt) newBook = nullptr;
    decltype(&workbook_add_worksheet) addSheet = nullptr;
    decltype(&worksheet_write_string) writeString = nullptr;
    decltype(&worksheet_write_number) writeNumber = nullptr;
    decltype(&workbook_close) close = nullptr;
    decltype(&lxw_workbook_free) free = nullptr;
    decltype(&lxw_strerror) errorText = nullptr;
};

const XlsxLibrary *xlsxLibrary()
{
    static const std::optional<XlsxLibrary> loaded = []() -> std::optional<XlsxLibrary> {
        void *handle = SharedLibrary::open("libxlsxwriter.so.4");
        XlsxLibrary x;
        if (handle && SharedLibrary::find(handle, x.newBook, "workbook_new_opt")
            && SharedLibrary::find(handle, x.addSheet, "workbook_add_worksheet")
            && SharedLibrary::find(handle, x.writeString, "worksheet_write_string")
            && SharedLibrary::find(handle, x.writeNumber, "worksheet_write_number")
            && SharedLibrary::find(handle, x.close, "workbook_close")
            && SharedLibrary::find(handle, x.free, "lxw_workbook_free")
            && SharedLibrary::find(handle, x.errorText, "lxw_strerror"))
            return x;
        return std::nullopt;
    }();
    return loaded ? &*loaded : nullptr;
}

// The format's last row is 1,048,576; the first holds the titles.
constexpr int kRowsPerSheet = 1048575;
int rowsPerSheetNow = kRowsPerSheet;
// The longest text a cell holds, in UTF-16 units as spreadsheet programs
// count them (the library counts characters, never more).
constexpr int kMostCellText = 32767;

// A workbook written row after row in the library's constant-memory mode
// (each row goes to a temporary file as the next begins), a new sheet under
// the same titles whenever one is full. Every write is checked: the first
// refusal ends the writing and is kept as the reason. A text longer than a
// cell holds is cut, and said in note().
class SheetWriter
{
public:
    SheetWriter(const XlsxLibrary &xlsx, const QString &file, const QStringList &titles)
        : m_xlsx(xlsx), m_file(file), m_titles(titles), m_folder(QFile::encodeName(QFileInfo(file).absolutePath()))
    {
        const QByteArray path = file.toLocal8Bit();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // The temporary files lie beside the file, on the disk the operator
        // chose, not in a system folder that may be small; what they could
        // not hold, the check of the file read back finds.
        options.tmpdir = m_folder.data();
        m_book = m_xlsx.newBook(path.constData(), &options);
        if (!m_book)
            m_error = QStringLiteral("无法创建文件 ") + file;
    }
    ~SheetWriter()
    {
        if (!m_book)
            return;
        // Not closed: nothing is written. The library frees the book but
        // leaves each sheet's temporary file open, and its room on the disk
        // taken, until the program ends: they are closed here.
        for (lxw_worksheet *sheet : std::as_const(m_added)) {
            if (sheet->optimize_tmpfile)
                std::fclose(sheet->optimize_tmpfile);
            sheet->optimize_tmpfile = nullptr;
        }
        m_xlsx.free(m_book);
    }
    SheetWriter(const SheetWriter &) = delete;
    SheetWriter &operator=(const SheetWriter &) = delete;

    // One row of the list, its cells in the order of the titles; numbers are
    // written as numbers, where `amounts` says so also texts that read as one.
    bool write(const QVariantList &cells, const QList<bool> &amounts)
    {
        if (!m_error.isEmpty())
            return false;
        if (!m_sheet || m_row > rowsPerSheetNow) {
            m_sheet = m_xlsx.addSheet(m_book, nullptr);
            if (!m_sheet)
                return fail(QStringLiteral("无法添加工作表"));
            m_added << m_sheet;
            m_sheets << SpreadsheetCheck::Sheet();
            m_row = 0;
            if (!writeRow(QVariantList(m_titles.cbegin(), m_titles.cend()), {}))
                return false;
        }
        ++m_listRow;
        return writeRow(cells, amounts);
    }
    // Writes the file and reads it back; false with the reason.
    bool close()
    {
        if (!m_error.isEmpty())
            return false;
        // The library closes a sheet's temporary file only as it packs that
        // sheet's cells. A packing that fails before (a full disk refuses the
        // file's first part), or a sheet without a cell, leaves the file open
        // though the library forgets it: removed, it keeps its room on the
        // disk until the program ends, and the next export to that disk fails
        // too. Each one still open after the close, under the name it had, is
        // closed here; one the library closed is left alone (its descriptor,
        // if taken again, names another file).
        const QList<RowsFile> rows = rowsFiles();
        const lxw_error result = m_xlsx.close(m_book); // frees the workbook whatever it returns
        m_book = nullptr;
        for (const RowsFile &left : rows)
            if (!left.named.isEmpty() && fileNamed(left.descriptor) == left.named)
                std::fclose(left.stream);
        if (!check(result))
            return false;
        const QString problem = SpreadsheetCheck::problem(m_file, m_sheets);
        return problem.isEmpty() || fail(problem);
    }
    const QString &error() const { return m_error; }
    // The texts that were cut, for the operator (empty when none was).
    QString note() const
    {
        if (m_cuts == 0)
            return QString();
        const QString where = QStringLiteral("第 %1 行 \"%2\"").arg(m_firstCutRow).arg(m_firstCutTitle);
        return m_cuts == 1 ? where + QStringLiteral(" 的内容超过 32767 个字符, 只导出了前 32767 个字符.")
                           : where + QStringLiteral(" 等 %1 个单元格的内容超过 32767 个字符, 各只导出了前 32767 个字符.")
                                         .arg(m_cuts);
    }

private:
    // A sheet's temporary file of rows: its stream, its descriptor and the
    // file that names (the temporary files have names of their own).
    struct RowsFile
    {
        FILE *stream;
        int descriptor;
        QByteArray named;
    };
    QList<RowsFile> rowsFiles() const
    {
        QList<RowsFile> files;
        for (lxw_worksheet *sheet : m_added)
            if (sheet->optimize_tmpfile) {
                const int descriptor = fileno(sheet->optimize_tmpfile);
                files.append({sheet->optimize_tmpfile, descriptor, fileNamed(descriptor)});
            }
        return files;
    }
    // The file an open descriptor of this process names ("<path> (deleted)"
    // once removed), empty when it is not open.
    static QByteArray fileNamed(int descriptor)
    {
        char target[PATH_MAX + 16];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(descriptor);
        const ssize_t size = ::readlink(link.constData(), target, sizeof target);
        return size > 0 && size_t(size) < sizeof target ? QByteArray(target, int(size)) : QByteArray();
    }

    bool writeRow(const QVariantList &cells, const QList<bool> &amounts)
    {
        bool holdsCell = false;
        for (int c = 0; c < cells.size(); ++c) {
            const QVariant &v = cells.at(c);
            if (v.isNull() || !v.isValid())
                continue;
            bool amount = false;
            const double number = isNumber(v) ? v.toDouble() : v.toString().trimmed().toDouble(&amount);
            lxw_error result = LXW_NO_ERROR;
            if (isNumber(v) || (amount && amounts.value(c))) {
                result = m_xlsx.writeNumber(m_sheet, lxw_row_t(m_row), lxw_col_t(c), number, nullptr);
            } else {
                const QString text = cut(v.toString(), c);
                if (text.isEmpty())
                    continue; // the library writes no empty text
                result = m_xlsx.writeString(m_sheet, lxw_row_t(m_row), lxw_col_t(c), text.toUtf8().constData(), nullptr);
            }
            if (!check(result))
                return false;
            holdsCell = true;
        }
        if (holdsCell) {
            ++m_sheets.last().rows;
            m_sheets.last().lastRow = m_row + 1;
        }
        ++m_row;
        return true;
    }
    // The text as far as a cell holds it, never parting the two halves of a
    // character.
    QString cut(QString text, int column)
    {
        if (text.size() <= kMostCellText)
            return text;
        if (m_cuts++ == 0) {
            m_firstCutRow = m_listRow;
            m_firstCutTitle = m_titles.value(column);
        }
        text.truncate(text.at(kMostCellText - 1).isHighSurrogate() ? kMostCellText - 1 : kMostCellText);
        return text;
    }
    bool check(lxw_error result)
    {
        if (result == LXW_NO_ERROR)
            return true;
        qWarning("export: %s", m_xlsx.errorText(result));
        switch (result) {
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            return fail(QStringLiteral("内存不足"));
        case LXW_ERROR_CREATING_XLSX_FILE:
            return fail(QStringLiteral("无法创建文件 ") + m_file);
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
            return fail(QStringLiteral("无法写入临时文件, 可能是磁盘空间不足"));
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_PARAMETER_ERROR:
        case LXW_ERROR_ZIP_BAD_ZIP_FILE:
        case LXW_ERROR_ZIP_INTERNAL_ERROR:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            return fail(QStringLiteral("写入文件时出错, 可能是磁盘空间不足"));
        default:
            return fail(QStringLiteral("表格库错误 %1").arg(int(result)));
        }
    }
    bool fail(const QString &reason)
    {
        m_error = reason;
        return false;
    }

    const XlsxLibrary &m_xlsx;
    QString m_file;
    QStringList m_titles;
    QByteArray m_folder; // the folder of the temporary files, for the library
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QList<lxw_worksheet *> m_added; // every sheet, the last being m_sheet
    int m_row = 0;         // the next row of the sheet
    qint64 m_listRow = 0;  // the rows of the list given so far
    QList<SpreadsheetCheck::Sheet> m_sheets;
    int m_cuts = 0;
    qint64 m_firstCutRow = 0;
    QString m_firstCutTitle;
    QString m_error;
};

} // namespace

int SheetExport::rowsPerSheet()
{
    return rowsPerSheetNow;
}

void SheetExport::setRowsPerSheet(int rows)
{
    rowsPerSheetNow = rows > 0 ? rows : kRowsPerSheet;
}

bool SheetExport::write(const QString &fileName, QString *error, const std::function<bool(qint64 rows)> &progress,
                        QString *note) const
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const XlsxLibrary *xlsx = xlsxLibrary();
    if (!xlsx)
        return fail(QStringLiteral("无法加载表格库 libxlsxwriter.so.4"));
    // Columns in the order shown (the operator may have moved them); a summed
    // column holds amounts, also where they are stored as text.
    const QList<GridColumn> &columns = m_model.columns();
    QList<int> order;
    QStringList titles;
    QList<bool> amounts;
    for (int visual = 0; visual < columns.size(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (logical >= 0 && !m_header->isSectionHidden(logical)) {
            order << logical;
            titles << columns.at(logical).title;
            amounts << (columns.at(logical).footer == GridColumn::Sum);
        }
    }
    // Written beside the file under a name of its own and renamed over it
    // once whole: a failed or cancelled export leaves nothing behind.
    const QFileInfo target(fileName);
    QTemporaryFile part(target.absolutePath() + QLatin1Char('/') + target.completeBaseName()
                        + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        return fail(QStringLiteral("无法创建文件 ") + fileName);
    part.close();
    SheetWriter sheets(*xlsx, part.fileName(), titles);
    qint64 written = 0;
    // Each row as shown; false ends the export (a refused write, a cancel).
    const auto write = [&](const QVariantList &cells) {
        if (!sheets.write(cells, amounts))
            return false;
        ++written;
        if (progress && written % GridModel::kPageRows == 0 && !progress(written))
            return fail(QStringLiteral("已取消"));
        return true;
    };
    if (m_model.isLazy()) {
        // Straight from the database in the list's order, through a
        // connection of its own that no page read or count disturbs.
        try {
            Db::Reader reader(Db::fileName(), Db::busyTimeout());
            QSqlQuery query = reader.readOnce(m_model.select(), m_model.parameters());
            QList<int> fields;
            const QSqlRecord record = query.record();
            for (int column : std::as_const(order))
                fields << record.indexOf(columns.at(column).field);
            QVariantList cells;
            while (query.next()) {
                cells.clear();
                for (int f : std::as_const(fields))
                    cells << (f >= 0 ? query.value(f) : QVariant());
                if (!write(cells))
                    return sheets.error().isEmpty() ? false : fail(sheets.error());
            }
            Db::checkRead(query);
        } catch (const Db::Error &e) {
            return fail(e.reason());
        }
    } else {
        QVariantList cells;
        for (int r = 0; r < m_model.rowCount(); ++r) {
            cells.clear();
            for (int column : std::as_const(order))
                cells << m_model.cell(r, column);
            if (!write(cells))
                return sheets.error().isEmpty() ? false : fail(sheets.error());
        }
    }
    if (progress && !progress(written))
        return fail(QStringLiteral("已取消"));
    if (written == 0 && !sheets.write({}, amounts)) // the titles of an empty list
        return fail(sheets.error());
    // The library packs the file in one long call, and the file is read back:
    // in another thread, while the progress goes on being told (a cancel then
    // drops what it wrote).
    bool closed = false, cancelled = false;
    std::unique_ptr<QThread> packing(QThread::create([&sheets, &closed] { closed = sheets.close(); }));
    packing->start();
    while (!packing->wait(50))
        cancelled = (progress && !progress(written)) || cancelled;
    if (cancelled)
        return fail(QStringLiteral("已取消"));
    if (!closed)
        return fail(sheets.error());
    const QString refused = SpreadsheetCheck::replace(part.fileName(), target.absoluteFilePath());
    if (!refused.isEmpty())
        return fail(refused);
    part.setAutoRemove(false); // renamed: nothing left to remove
    if (note)
        *note = sheets.note();
    return true;
}

void SheetExport::ask(DataGrid *grid, const QString &suggestedName) const
{
    if (!m_model.isLazy() && !wholeOrTell(grid, QStringLiteral("不能导出")))
        return;
    QString file = Dialogs::saveFile(grid->window(), QStringLiteral("导出到EXCEL"), suggestedName,
                                     QStringLiteral("EXCEL文档 (*.xlsx)"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xlsx");
    // The progress shows once the export takes a moment; its button cancels.
    QProgressDialog progress(QStringLiteral("正在导出到EXCEL文档..."), QStringLiteral("取消"), 0,
                             grid->totalsPending() ? 0 : grid->rowCount(), grid->window());
    progress.setObjectName(grid->objectName() + QStringLiteral("Export"));
    progress.setWindowTitle(QStringLiteral("导出到EXCEL"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(0);
    QElapsedTimer started;
    started.start();
    const auto told = [&](qint64 rows) {
        if (!progress.isVisible() && started.elapsed() >= 100)
            progress.show();
        if (progress.isVisible()) {
            progress.setValue(progress.maximum() > 0 ? int(qMin<qint64>(rows, progress.maximum() - 1)) : 0);
            QCoreApplication::processEvents(); // the cancel button
        }
        return !progress.wasCanceled();
    };
    QString error, note;
    const bool written = write(file, &error, told, &note);
    progress.hide();
    if (!written && !progress.wasCanceled())
        Dialogs::note(grid->window(), QStringLiteral("对不起, 导出失败! ") + error);
    else if (written && !note.isEmpty())
        Dialogs::information(grid->window(), note);
}
