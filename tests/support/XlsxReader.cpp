/*
 * Reads back an .xlsx workbook by opening it as a zip archive with libzip and parsing the XML
 * entries it needs with QXmlStreamReader. Each entry is read whole by the file-name overload of
 * entry(), which opens the archive, reads the entry and closes the archive again for every call.
 * xlsxSheetNames takes the name attribute of each sheet element in the workbook entry.
 * readXlsxSheet first builds the shared-strings table, then walks the cells of the numbered sheet
 * entry row by row and places each cell by the letters of its reference.
 */
#include "XlsxReader.h"

#include <QXmlStreamReader>

#include <zip.h>

namespace {

// Sized by zip_stat, then trimmed to what zip_fread actually gave; a missing entry, an entry that
// cannot be opened or a read error all give an empty array.
QByteArray entry(zip_t *archive, const char *name)
{
    zip_stat_t st;
    if (zip_stat(archive, name, 0, &st) != 0)
        return {};
    zip_file_t *file = zip_fopen(archive, name, 0);
    if (!file)
        return {};
    QByteArray data(qsizetype(st.size), '\0');
    const zip_int64_t n = zip_fread(file, data.data(), st.size);
    zip_fclose(file);
    return n < 0 ? QByteArray() : data.left(qsizetype(n));
}

// "C12" -> column 2 (0-based)
int columnOf(const QString &ref)
{
    // Letters read as base 26 with A as 1, stopping at the first digit: "AB7" gives 1*26+2 = 28,
    // so column 27. A reference with no letters gives -1.
    int col = 0;
    for (QChar ch : ref) {
        if (!ch.isLetter())
            break;
        col = col * 26 + (ch.toUpper().unicode() - 'A' + 1);
    }
    return col - 1;
}

QByteArray entry(const QString &fileName, const QByteArray &name)
{
    int err = 0;
    // A file that is not a zip archive gives an empty array, and the XML readers then meet an
    // error at once and find nothing.
    zip_t *archive = zip_open(fileName.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    if (!archive)
        return {};
    const QByteArray data = entry(archive, name.constData());
    zip_close(archive);
    return data;
}

} // namespace

QStringList xlsxSheetNames(const QString &fileName)
{
    QStringList names;
    QXmlStreamReader x(entry(fileName, "xl/workbook.xml"));
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("sheet"))
            names << x.attributes().value(QLatin1String("name")).toString();
    }
    return names;
}

QList<QVariantList> readXlsxSheet(const QString &fileName, int sheetNumber)
{
    // When sharedStrings.xml is missing, shared stays empty and a cell of type "s" becomes an
    // empty string through value().
    const QByteArray strings = entry(fileName, "xl/sharedStrings.xml");
    const QByteArray sheet = entry(fileName, "xl/worksheets/sheet" + QByteArray::number(sheetNumber) + ".xml");

    QStringList shared;
    QXmlStreamReader s(strings);
    QString current;
    bool inSi = false;
    while (!s.atEnd()) {
        s.readNext();
        // One shared string may hold several t runs, as in rich text; they are joined into one.
        if (s.isStartElement() && s.name() == QLatin1String("si")) {
            inSi = true;
            current.clear();
        } else if (s.isStartElement() && s.name() == QLatin1String("t") && inSi) {
            current += s.readElementText();
        } else if (s.isEndElement() && s.name() == QLatin1String("si")) {
            shared << current;
            inSi = false;
        }
    }

    QList<QVariantList> rows;
    QXmlStreamReader x(sheet);
    QVariantList row;
    QString type;
    int col = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row")) {
            row.clear();
        } else if (x.isEndElement() && x.name() == QLatin1String("row")) {
            rows << row;
        } else if (x.isStartElement() && x.name() == QLatin1String("c")) {
            // Type and column are kept from the c start tag for the v or is element that follows
            // inside it.
            type = x.attributes().value(QLatin1String("t")).toString();
            col = columnOf(x.attributes().value(QLatin1String("r")).toString());
        } else if (x.isStartElement() && x.name() == QLatin1String("is")) {
            // an inline string: the texts of its runs
            QString text;
            while (!x.atEnd() && !(x.isEndElement() && x.name() == QLatin1String("is"))) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("t"))
                    text += x.readElementText();
            }
            // Skipped cells become null variants: a cell at C after one at A gets one null at B.
            // Nothing is added after a row's last cell.
            while (row.size() < col)
                row << QVariant();
            row << text;
        } else if (x.isStartElement() && x.name() == QLatin1String("v")) {
            const QString text = x.readElementText();
            while (row.size() < col)
                row << QVariant();
            if (type == QLatin1String("s"))
                row << shared.value(text.toInt());
            else if (type == QLatin1String("str"))
                row << text;
            else
                row << text.toDouble();
        }
    }
    return rows;
}
