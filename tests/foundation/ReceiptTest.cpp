// Receipts: when they print, how templates are filled, the shipped templates,
// and the rendering onto 58 mm paper read back from a PDF file.

#include "ReceiptSink.h"
#include "TestProgram.h"

#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/ReceiptRender.h"

#include <QFile>
#include <QMap>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include <functional>
#include <optional>

using namespace ReceiptPrinting;

namespace {

// Receipts are HTML, so tests compare the text QTextDocument would show: tags disappear, entities
// decode, and paragraphs and table cells turn into separate lines.
QString plainText(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// ---- Reading back a PDF written by Qt ----------------------------------------
// Content streams are deflated; each font maps its glyph codes to text through
// its ToUnicode map.

QByteArray inflate(const QByteArray &data)
{
    // qUncompress expects a 4-byte big-endian expected length ahead of the zlib data, which a PDF
    // Flate stream lacks. The header is built from an estimate of eight times the input plus 1024;
    // for example, 500 compressed bytes give 5024.
    const quint32 guess = static_cast<quint32>(data.size()) * 8 + 1024;
    QByteArray framed;
    framed.append(char(guess >> 24)).append(char(guess >> 16)).append(char(guess >> 8)).append(char(guess));
    return qUncompress(framed + data);
}

// Each group of four hex digits is one UTF-16 unit, so "00410042" gives "AB". A trailing group
// shorter than four digits is dropped, and a surrogate pair arrives as two units that form one
// character together.
QString utf16FromHex(const QString &hex)
{
    QString out;
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
        out += QChar(static_cast<char16_t>(hex.mid(i, 4).toUShort(nullptr, 16)));
    return out;
}

// Splits the file into numbered objects and separates each dictionary from its stream, inflating
// Flate streams. It then builds a glyph-to-text table for every font that has a ToUnicode map.
// Finally it walks the Tf, Tj and ET operators of every stream, appending decoded text and a
// newline after each text block.
QString pdfText(const QByteArray &pdf)
{
    // Latin-1 maps each byte to one QChar, so toLatin1() later recovers the stream bytes
    // unchanged.
    const QString all = QString::fromLatin1(pdf);
    // The lazy .*? ends each object at its own first endobj, and DotMatchesEverything lets a body
    // span lines. Only generation-0 objects ("N 0 obj") are read.
    static const QRegularExpression objectRe(QStringLiteral(R"((\d+) 0 obj\b(.*?)endobj)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QMap<int, QString> dicts;
    QMap<int, QByteArray> streams;
    for (auto it = objectRe.globalMatch(all); it.hasNext();) {
        const auto m = it.next();
        const QString body = m.captured(2);
        // Only a stream keyword followed by LF is recognised; without one, the whole body is kept
        // as the dictionary.
        const qsizetype start = body.indexOf(QLatin1String("stream\n"));
        const int id = m.captured(1).toInt();
        dicts[id] = start < 0 ? body : body.left(start);
        if (start >= 0) {
            // Seven characters skip "stream\n"; the data runs up to the last endstream in the
            // body.
            QByteArray data = body.mid(start + 7, body.lastIndexOf(QLatin1String("endstream")) - start - 7).toLatin1();
            // The end-of-line before endstream belongs to the syntax, not to the data.
            if (data.endsWith('\n'))
                data.chop(1);
            // dicts[id] now holds only the dictionary, so only the object's own /FlateDecode
            // decides whether to inflate.
            streams[id] = dicts[id].contains(QLatin1String("/FlateDecode")) ? inflate(data) : data;
        }
    }
    // font object -> glyph code -> text
    QMap<int, QMap<quint16, QString>> maps;
    // toUnicodeRe finds a font's map reference. rangeRe reads a bfrange entry either as "<first>
    // <last> <dst>" or as "<first> <last> [<d1> <d2> …]". hexRe then pulls each hex string out of
    // the destination.
    static const QRegularExpression toUnicodeRe(QStringLiteral(R"(/ToUnicode (\d+) 0 R)"));
    static const QRegularExpression rangeRe(QStringLiteral(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(\[[^\]]*\]|<[0-9A-Fa-f]+>))"));
    static const QRegularExpression hexRe(QStringLiteral(R"(<([0-9A-Fa-f]+)>)"));
    // Any object whose dictionary has /ToUnicode counts as a font, keyed by its object number.
    for (auto f = dicts.cbegin(); f != dicts.cend(); ++f) {
        const auto u = toUnicodeRe.match(f.value());
        if (!u.hasMatch())
            continue;
        // An object without a stream yields empty bytes, so that font simply gets no entries.
        const QString cmap = QString::fromLatin1(streams.value(u.captured(1).toInt()));
        // Only the text between the first beginbfrange and the next endbfrange is read; bfchar
        // entries add nothing.
        const QString ranges = cmap.section(QLatin1String("beginbfrange"), 1).section(QLatin1String("endbfrange"), 0, 0);
        for (auto r = rangeRe.globalMatch(ranges); r.hasNext();) {
            const auto m = r.next();
            const quint16 first = m.captured(1).toUShort(nullptr, 16);
            const quint16 last = m.captured(2).toUShort(nullptr, 16);
            QStringList targets;
            for (auto h = hexRe.globalMatch(m.captured(3)); h.hasNext();)
                targets << utf16FromHex(h.next().captured(1));
            // The second test stops the loop when the quint16 wraps from 0xFFFF to 0, which would
            // otherwise repeat forever for a range ending at 0xFFFF.
            for (quint16 code = first; code <= last && code >= first; ++code) {
                // In the array form each code takes its own entry:
                // <0003><0005>[<0041><0042><0043>] maps 3, 4 and 5 to A, B and C. In the single
                // form the first character is counted up, so <0003><0005><0041> gives the same
                // result.
                if (targets.size() > 1)
                    maps[f.key()][code] = targets.value(code - first);
                else if (!targets.isEmpty()) // a run of consecutive characters
                    maps[f.key()][code] = QString(QChar(targets[0].at(0).unicode() + (code - first)));
            }
        }
    }
    // The three alternatives are a font selection such as "/F7 9 Tf", which captures 7 as the key
    // into maps; a hex string shown with Tj; and ET, the end of a text block.
    static const QRegularExpression opRe(QStringLiteral(R"(/F(\d+)\s+[\d.]+\s+Tf|<([0-9A-Fa-f]*)>\s*Tj|\bET\b)"));
    QString text;
    // streams is a QMap, so content is walked in ascending object number; ToUnicode streams are
    // scanned too but contain no Tj.
    for (const QByteArray &stream : std::as_const(streams)) {
        // The font resets for each stream. Before any Tf the key is -1, whose map is empty, so
        // codes decode to empty strings.
        int font = -1;
        const QString content = QString::fromLatin1(stream);
        for (auto it = opRe.globalMatch(content); it.hasNext();) {
            const auto m = it.next();
            // Only the Tf alternative fills capture 1. Tj text is read as 4-digit (two-byte) glyph
            // codes, and a code missing from the font's map adds nothing.
            if (!m.captured(1).isEmpty())
                font = m.captured(1).toInt();
            else if (m.captured(0) == QLatin1String("ET"))
                text += QLatin1Char('\n');
            else
                for (qsizetype i = 0; i + 4 <= m.captured(2).size(); i += 4)
                    text += maps[font].value(m.captured(2).mid(i, 4).toUShort(nullptr, 16));
        }
    }
    return text;
}

// Each test uses the fixture's program for settings, files and recorded dialogs, and the sink
// member to capture print jobs.
class ReceiptTest : public ProgramTest
{
protected:
    // Overwrites the named file under Report/ in the program's folder with UTF-8 text, so a test
    // decides exactly which placeholders the template holds. An ASSERT failing here only leaves
    // this helper; the calling test keeps running.
    void writeTemplate(const QString &name, const QString &text)
    {
        QFile f(program.file(QStringLiteral("Report/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // IsPrint 1 with the Adding, Prepaid and Spending switches all on makes every kind print
    // without a question, as the PrintDecision table shows.
    void printAlways()
    {
        program.setting(QStringLiteral("Printer"), QStringLiteral("IsPrint"), QStringLiteral("1"));
        for (const char *key : {"Adding", "Prepaid", "Spending"})
            program.setting(QStringLiteral("Printer"), QLatin1String(key), QStringLiteral("1"));
    }
    // Drops every line of Sysconfig.ini whose trimmed text starts with key followed by '=', in any
    // section, so the setting reads as absent rather than empty. FillsCommonAndOwnVariables needs
    // that difference: an absent UnitName fills as XXX, an empty one as nothing. The prefix test
    // is case-sensitive.
    void removeSetting(const QString &key)
    {
        QFile f(program.file(QStringLiteral("Sysconfig.ini")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        f.close();
        lines.removeIf([&](const QString &l) { return l.trimmed().startsWith(key + QLatin1Char('=')); });
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join(QLatin1Char('\n')).toUtf8());
    }
    // Adds one row to the cart table. The barcode is "69" put before the code, so P002 gets
    // 69P002, which the sale receipt expectation checks.
    void addCartLine(const QString &code, const QString &name, const QString &unit, double qs, double price)
    {
        Db::exec(QStringLiteral("insert into ConsumerTempTable(ProCode,ProName,Barcode,MeasurementUnit,Qs,UnitPrice) "
                                "values(?,?,?,?,?,?)"),
                 {code, name, QStringLiteral("69") + code, unit, qs, price});
    }

    // Built with each fixture, so every printReceipt call in a test lands in sink.jobs instead of
    // a printer, unless an inner sink or the Printer hook replaces it.
    ReceiptSink sink;
    // The printer name "Receipts" is what the jobs' printerName is compared with. The second
    // string is the value the [Co] placeholder fills with.
    const Station station{QStringLiteral("Receipts"), QStringLiteral("王收银")};
};

} // namespace

// IsPrint 0 asks when the switch is on, 1 prints when it is on, any other
// value neither asks nor prints.
TEST_F(ReceiptTest, PrintDecision)
{
    // One row of the print decision: the IsPrint value, the Prepaid switch, the dialog answer to
    // queue and whether a job must appear.
    struct Case
    {
        int isPrint;
        bool switchOn;
        std::optional<bool> answer; // set when the question must be asked
        bool printed;
    };
    // Only IsPrint 0 with the switch on carries an answer, because only that combination asks.
    // Declining there gives no job, just like the combinations that never ask.
    const Case cases[] = {
        {0, true, true, true},          {0, true, false, false},     {0, false, std::nullopt, false},
        {1, true, std::nullopt, true},  {1, false, std::nullopt, false},
        {2, true, std::nullopt, false}, {2, false, std::nullopt, false}, {-1, true, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "IsPrint " << c.isPrint << " switch " << c.switchOn);
        program.setting(QStringLiteral("Printer"), QStringLiteral("IsPrint"), QString::number(c.isPrint));
        program.setting(QStringLiteral("Printer"), QStringLiteral("Prepaid"), c.switchOn ? "1" : "0");
        // The program and the sink persist across iterations, so dialog records, queued answers
        // and jobs from the previous case are cleared first.
        program.dialogs.clear();
        sink.jobs.clear();
        // The answer is queued before the call; with no answer queued, no question must be asked.
        if (c.answer)
            program.dialogs.answer(*c.answer);

        const Outcome outcome = ReceiptRender::printReceipt(nullptr, Deposit(station, {}));

        ASSERT_EQ(program.dialogs.records().size(), c.answer ? 1 : 0);
        if (c.answer) {
            EXPECT_EQ(program.dialogs.records()[0].kind, Dialogs::Kind::Question);
            EXPECT_EQ(program.dialogs.records()[0].caption, QStringLiteral("打印"));
            EXPECT_EQ(program.dialogs.records()[0].text, QStringLiteral("是否打印存款单据?"));
        }
        EXPECT_EQ(sink.jobs.size(), c.printed ? 1 : 0);
        // A declined question and a switched-off kind both report Skipped, not Failed.
        EXPECT_EQ(outcome, c.printed ? Outcome::Printed : Outcome::Skipped);
    }
}

// Each kind asks its own question, obeys its own switch, uses its template
// and takes its copies from its own key (the deposit from SpendingCopies).
TEST_F(ReceiptTest, EachKindHasItsSwitchQuestionTemplateAndCopies)
{
    // IsPrint 0 makes every kind ask, so each case also checks its own question text.
    program.setting(QStringLiteral("Printer"), QStringLiteral("IsPrint"), QStringLiteral("0"));
    // Each copies key gets a different number, so a job's copy count shows which key was read. The
    // Deposit row expects 4, from SpendingCopies, even though its switch is Prepaid.
    program.setting(QStringLiteral("Printer"), QStringLiteral("AddingCopies"), QStringLiteral("2"));
    program.setting(QStringLiteral("Printer"), QStringLiteral("PrepaidCopies"), QStringLiteral("3"));
    program.setting(QStringLiteral("Printer"), QStringLiteral("SpendingCopies"), QStringLiteral("4"));
    struct Case
    {
        const char *switchKey;
        std::function<Outcome()> print;
        QString question;
        QString templateName;
        int copies;
    };
    const Case cases[] = {
        {"Adding", [&] { return ReceiptRender::printReceipt(nullptr, AddMember(station, {})); },
         QStringLiteral("是否打印发卡单据?"), QStringLiteral("AddMember.html"), 2},
        {"Prepaid", [&] { return ReceiptRender::printReceipt(nullptr, Deposit(station, {})); },
         QStringLiteral("是否打印存款单据?"), QStringLiteral("Deposit.html"), 4},
        {"Prepaid", [&] { return ReceiptRender::printReceipt(nullptr, Prepaid(station, {})); },
         QStringLiteral("是否打印计次充值单据?"), QStringLiteral("Prepaid.html"), 3},
        {"Spending", [&] { return ReceiptRender::printReceipt(nullptr, MConsumer(station, {}, {})); },
         QStringLiteral("是否打印消费单据?"), QStringLiteral("MConsumer.html"), 4},
        {"Spending", [&] { return ReceiptRender::printReceipt(nullptr, TMConsumer(station, {})); },
         QStringLiteral("是否打印消费单据?"), QStringLiteral("TMConsumer.html"), 4},
        {"Spending", [&] { return ReceiptRender::printReceipt(nullptr, TCConsumer(station, {})); },
         QStringLiteral("是否打印消费单据?"), QStringLiteral("TCConsumer.html"), 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.templateName.toStdString());
        // Only the case's own switch is on. A job appearing therefore proves that kind reads that
        // switch, and Deposit and Prepaid share "Prepaid".
        for (const char *key : {"Adding", "Prepaid", "Spending"})
            program.setting(QStringLiteral("Printer"), QLatin1String(key), qstrcmp(key, c.switchKey) == 0 ? "1" : "0");
        program.dialogs.clear();
        sink.jobs.clear();
        program.dialogs.answer(true);

        EXPECT_EQ(c.print(), Outcome::Printed);
        ASSERT_EQ(program.dialogs.records().size(), 1);
        EXPECT_EQ(program.dialogs.records()[0].text, c.question);
        ASSERT_EQ(sink.jobs.size(), 1);
        EXPECT_EQ(sink.jobs[0].templateName, c.templateName);
        EXPECT_EQ(sink.jobs[0].copies, c.copies);
        // The printer name comes from the station the receipt was built with.
        EXPECT_EQ(sink.jobs[0].printerName, QStringLiteral("Receipts"));
    }
}

TEST_F(ReceiptTest, CopiesThatAreNoWholeNumberPrintOnce)
{
    printAlways();
    // Text that is not a positive whole number falls back to one copy: letters, empty, zero and
    // "2.5" each print once, while "3" prints three.
    const QList<QPair<QString, int>> cases{{"x", 1}, {"", 1}, {"0", 1}, {"2.5", 1}, {"3", 3}};
    for (const auto &[text, copies] : cases) {
        SCOPED_TRACE(text.toStdString());
        program.setting(QStringLiteral("Printer"), QStringLiteral("SpendingCopies"), text);
        sink.jobs.clear();
        ReceiptRender::printReceipt(nullptr, TMConsumer(station, {}));
        ASSERT_EQ(sink.jobs.size(), 1);
        EXPECT_EQ(sink.jobs[0].copies, copies);
    }
}

// Names compare without case, unknown names stay as written, values are
// inserted as text (not as markup) and are not scanned again.
TEST_F(ReceiptTest, FillsCommonAndOwnVariables)
{
    printAlways();
    // A fixed clock makes [d_date] render as 2024/05/01 09:08:07.
    Clock::setNow(QDateTime(QDate(2024, 5, 1), QTime(9, 8, 7)));
    program.setting(QStringLiteral("Printer"), QStringLiteral("PrintAD1"), QStringLiteral("欢迎光临"));
    // With PrintAD2 gone, [ad2] fills as empty, which is the "||" between the advertising text and
    // the card number in rest.
    removeSetting(QStringLiteral("PrintAD2"));
    // Placeholder names are written in mixed case on purpose; [NOSUCH] names no variable.
    writeTemplate(QStringLiteral("Deposit.html"),
                  QStringLiteral("<p>[H_UNIT]|[d_date]|[Co]|[AD1]|[ad2]|[D_cardno]|[D_NAME]|[NOSUCH]|[s_pmoney]</p>"));

    // Three runs differ only in UnitName: absent gives XXX, empty gives nothing and a set value
    // gives itself, each ahead of the same rest.
    removeSetting(QStringLiteral("UnitName"));
    RechargeValues values;
    values.D_CARDNO = QStringLiteral("5201");
    // The name holds markup and a placeholder. The expected text shows both literally, proving the
    // value is escaped and the filled result is not scanned again for [D_CARDNO].
    values.D_NAME = QStringLiteral("<b>[D_CARDNO]</b>");
    values.S_PMONEY = QStringLiteral("100");
    ASSERT_EQ(ReceiptRender::printReceipt(nullptr, Deposit(station, values)), Outcome::Printed);
    program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("UnitName"), QString());
    ASSERT_EQ(ReceiptRender::printReceipt(nullptr, Deposit(station, values)), Outcome::Printed);
    program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("UnitName"), QStringLiteral("悦来小店"));
    ASSERT_EQ(ReceiptRender::printReceipt(nullptr, Deposit(station, values)), Outcome::Printed);

    ASSERT_EQ(sink.jobs.size(), 3);
    const QString rest = QStringLiteral("|2024/05/01 09:08:07|王收银|欢迎光临||5201|<b>[D_CARDNO]</b>|[NOSUCH]|100");
    EXPECT_EQ(plainText(sink.jobs[0].document).toStdString(), (QStringLiteral("XXX") + rest).toStdString());
    EXPECT_EQ(plainText(sink.jobs[1].document).toStdString(), rest.toStdString());
    EXPECT_EQ(plainText(sink.jobs[2].document).toStdString(), (QStringLiteral("悦来小店") + rest).toStdString());
}

TEST_F(ReceiptTest, SaleReceiptListsTheCartLines)
{
    printAlways();
    // P002 is added before P001 and appears first in the expected text, so rows come out in
    // insertion order, not sorted by code.
    addCartLine(QStringLiteral("P002"), QStringLiteral("可乐"), QStringLiteral("瓶"), 3, 2.1);
    addCartLine(QStringLiteral("P001"), QStringLiteral("面包"), QStringLiteral("个"), 1, 6.8);
    // The part between the frxDBDataset1 comments repeats once per cart row. Field names match
    // without case ("proname"). SAM is Qs times UnitPrice: 3 × 2.1 gives 6.3 and 1 × 6.8 gives
    // 6.8. [D_Items] counts the rows (2), and [D_Serial] fills inside every repetition.
    writeTemplate(QStringLiteral("MConsumer.html"),
                  QStringLiteral("<p>[D_Items] lines</p><table><!-- frxDBDataset1 --><tr>"
                                 "<td>[frxDBDataset1.\"ProCode\"]</td><td>[frxDBDataset1.\"proname\"]</td>"
                                 "<td>[frxDBDataset1.\"Barcode\"]</td><td>[frxDBDataset1.\"MeasurementUnit\"]</td>"
                                 "<td>[frxDBDataset1.\"Qs\"]</td><td>[frxDBDataset1.\"UnitPrice\"]</td>"
                                 "<td>[frxDBDataset1.\"SAM\"]</td><td>[D_Serial]</td></tr>"
                                 "<!-- /frxDBDataset1 --></table><p>[S_PMONEY]</p>"));
    SaleValues values;
    values.D_Serial = QStringLiteral("CP20240501090807");
    values.S_PMONEY = QStringLiteral("13.1");
    ASSERT_EQ(ReceiptRender::printReceipt(nullptr, MConsumer(station, values, cartLines())), Outcome::Printed);

    ASSERT_EQ(sink.jobs.size(), 1);
    // Each table cell becomes its own line in plain text; the blank line before 13.1 separates the
    // table from the closing paragraph.
    EXPECT_EQ(plainText(sink.jobs[0].document).toStdString(),
              QStringLiteral("2 lines\nP002\n可乐\n69P002\n瓶\n3\n2.1\n6.3\nCP20240501090807\n"
                             "P001\n面包\n69P001\n个\n1\n6.8\n6.8\nCP20240501090807\n\n13.1").toStdString());
}

// Every shipped template shows all of its receipt's variables and leaves no
// placeholder unfilled.
TEST_F(ReceiptTest, ShippedTemplatesShowEveryVariable)
{
    // No template is written, so the templates shipped in Report/ are the ones being checked.
    printAlways();
    program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("UnitName"), QStringLiteral("悦来小店"));
    program.setting(QStringLiteral("Printer"), QStringLiteral("PrintAD1"), QStringLiteral("ad-one"));
    program.setting(QStringLiteral("Printer"), QStringLiteral("PrintAD2"), QStringLiteral("ad-two"));
    addCartLine(QStringLiteral("P9"), QStringLiteral("矿泉水"), QStringLiteral("瓶"), 2, 1.5);
    const QStringList common{QStringLiteral("悦来小店"), QStringLiteral("王收银"), QStringLiteral("ad-one"),
                             QStringLiteral("ad-two")};
    // Distinct values v1, v2, ... for the fields of each kind.
    int n = 0;
    // The trailing x keeps values from containing each other: v1x is not a substring of v10x, so
    // finding v1x proves field 1 itself was printed.
    const auto next = [&] { return QStringLiteral("v%1x").arg(++n); };

    // Braced initialisation fills fields in declaration order. That takes v1x–v8x for the member
    // card, v9x–v15x for the deposit, v16x–v22x for the prepaid top-up, v23x–v29x for the sale,
    // v30x–v33x for the times use, v34x–v38x for the times sale and v39x–v54x for the sixteen
    // shift values.
    AddMemberValues a{next(), next(), next(), next(), next(), next(), next(), next()};
    RechargeValues d{next(), next(), next(), next(), next(), next(), next()};
    RechargeValues p{next(), next(), next(), next(), next(), next(), next()};
    SaleValues s{next(), next(), next(), next(), next(), next(), next()};
    TimesUseValues tm{next(), next(), next(), next()};
    TimesSaleValues tc{next(), next(), next(), next(), next()};
    QStringList shift;
    for (int i = 0; i < 16; ++i)
        shift << next();
    const auto range = [](int from, int to) {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out << QStringLiteral("v%1x").arg(i);
        return out;
    };
    EXPECT_EQ(ReceiptRender::printReceipt(nullptr, AddMember(station, a)), Outcome::Printed);
    EXPECT_EQ(ReceiptRender::printReceipt(nullptr, Deposit(station, d)), Outcome::Printed);
    EXPECT_EQ(ReceiptRender::printReceipt(nullptr, Prepaid(station, p)), Outcome::Printed);
    EXPECT_EQ(ReceiptRender::printReceipt(nullptr, MConsumer(station, s, cartLines())), Outcome::Printed);
    EXPECT_EQ(ReceiptRender::printReceipt(nullptr, TMConsumer(station, tm)), Outcome::Printed);
    EXPECT_EQ(ReceiptRender::printReceipt(nullptr, TCConsumer(station, tc)), Outcome::Printed);
    EXPECT_EQ(ReceiptRender::printReceipt(nullptr, CashierShift(QString(), true, shift)), Outcome::Printed);
    // The sale receipt must also show the cart row's product name and its amount, 2 × 1.5 = 3. The
    // shift receipt expects no common values, since it does not fill them.
    const QList<QStringList> expected{range(1, 8) + common,   range(9, 15) + common,  range(16, 22) + common,
                                      range(23, 29) + common + QStringList{QStringLiteral("矿泉水"), QStringLiteral("3")},
                                      range(30, 33) + common, range(34, 38) + common, range(39, 54)};
    // Jobs are stored in call order, so job i pairs with expected[i].
    ASSERT_EQ(sink.jobs.size(), expected.size());
    // Matches any bracketed run without brackets or angle brackets, so a placeholder left unfilled
    // in the plain text, such as [D_NAME], fails the test.
    static const QRegularExpression placeholder(QStringLiteral(R"(\[[^\[\]<>]+\])"));
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(sink.jobs[i].templateName.toStdString());
        const QString text = plainText(sink.jobs[i].document);
        for (const QString &value : expected[i])
            EXPECT_TRUE(text.contains(value)) << value.toStdString();
        EXPECT_FALSE(placeholder.match(text).hasMatch()) << placeholder.match(text).captured(0).toStdString();
    }
}

TEST_F(ReceiptTest, ShiftReceiptFollowsOnlyItsBox)
{
    // For other kinds IsPrint 2 neither asks nor prints; the shift receipt ignores it and obeys
    // only its own flag.
    program.setting(QStringLiteral("Printer"), QStringLiteral("IsPrint"), QStringLiteral("2"));
    // The shift receipt takes its copies from SpendingCopies.
    program.setting(QStringLiteral("Printer"), QStringLiteral("SpendingCopies"), QStringLiteral("2"));
    // [H_UNIT] and [CO] are expected to stay as written, because the shift receipt fills only val1
    // to val16.
    writeTemplate(QStringLiteral("CashierShift.html"), QStringLiteral("<p>[val1]|[Val16]|[H_UNIT]|[CO]</p>"));
    QStringList values;
    for (int i = 1; i <= 16; ++i)
        values << QStringLiteral("s%1").arg(i);

    EXPECT_EQ(ReceiptRender::printReceipt(nullptr, CashierShift(QStringLiteral("Receipts"), false, values)),
              Outcome::Skipped);
    EXPECT_TRUE(sink.jobs.isEmpty());
    EXPECT_EQ(ReceiptRender::printReceipt(nullptr, CashierShift(QStringLiteral("Receipts"), true, values)),
              Outcome::Printed);

    ASSERT_EQ(sink.jobs.size(), 1);
    EXPECT_EQ(plainText(sink.jobs[0].document).toStdString(), std::string("s1|s16|[H_UNIT]|[CO]"));
    EXPECT_EQ(sink.jobs[0].copies, 2);
    // No question is asked for the shift receipt, whichever flag it gets.
    EXPECT_TRUE(program.dialogs.records().isEmpty());
}

// A missing template or a failing printer: a note, nothing printed.
TEST_F(ReceiptTest, FailuresShowANote)
{
    printAlways();
    // Deleting the shipped template makes the receipt fail, and the note names the missing path.
    ASSERT_TRUE(QFile::remove(program.file(QStringLiteral("Report/Deposit.html"))));
    EXPECT_EQ(ReceiptRender::printReceipt(nullptr, Deposit(station, {})), Outcome::Failed);
    EXPECT_TRUE(sink.jobs.isEmpty());
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_TRUE(program.dialogs.records()[0].text.contains(QStringLiteral("Report/Deposit.html")));

    program.dialogs.clear();
    // The sink then fails every job with this text, which must reach the note.
    sink.failWith = QStringLiteral("缺纸");
    EXPECT_EQ(ReceiptRender::printReceipt(nullptr, Prepaid(station, {})), Outcome::Failed);
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_TRUE(program.dialogs.records()[0].text.contains(QStringLiteral("缺纸")));
}

// A sink made while another replaces the printer keeps the receipts for its
// life, then the one it replaced prints again.
TEST_F(ReceiptTest, ASinkGivesBackThePrinterItReplaced)
{
    printAlways();
    {
        // While this sink lives it takes the jobs in place of the fixture's sink; when it goes out
        // of scope, the fixture's sink receives them again.
        ReceiptSink inner;
        ASSERT_EQ(ReceiptRender::printReceipt(nullptr, TMConsumer(station, {})), Outcome::Printed);
        EXPECT_EQ(inner.jobs.size(), 1);
        EXPECT_TRUE(sink.jobs.isEmpty());
    }
    ASSERT_EQ(ReceiptRender::printReceipt(nullptr, TMConsumer(station, {})), Outcome::Printed);
    EXPECT_EQ(sink.jobs.size(), 1);
}

// Without the sink the receipt goes to a real printer; with none installed
// the print fails with a note instead of passing for printed.
TEST_F(ReceiptTest, NoPrinterInstalledGivesANote)
{
    // The real print path would send paper to any installed printer, so the test runs only on
    // machines with none.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed; this test would print on it";
    // Points the print hook at the program's own printing function, so no sink receives the job.
    ReceiptRender::Printer = ReceiptRender::print; // the program's own, in the sink's place
    printAlways();
    // The station names a printer that does not exist and gives no operator.
    EXPECT_EQ(ReceiptRender::printReceipt(nullptr, TMConsumer(Station{QStringLiteral("NoSuchPrinter"), QString()}, {})),
              Outcome::Failed);
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_TRUE(program.dialogs.records()[0].text.startsWith(QStringLiteral("票据打印失败")));
}

TEST_F(ReceiptTest, PdfOfAFilledReceiptHoldsShopAndAmounts)
{
    printAlways();
    program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("UnitName"), QStringLiteral("QuillmarkStore"));
    RechargeValues values;
    values.D_CARDNO = QStringLiteral("5201");
    values.D_Balance = QStringLiteral("188.2");
    values.S_PMONEY = QStringLiteral("100");
    values.S_DMONEY = QStringLiteral("110.5");
    ASSERT_EQ(ReceiptRender::printReceipt(nullptr, Deposit(station, values)), Outcome::Printed);
    ASSERT_EQ(sink.jobs.size(), 1);

    const QString pdfFile = program.file(QStringLiteral("receipt.pdf"));
    QString error;
    // Renders the filled receipt HTML to a PDF file; on failure it returns false and sets error.
    ASSERT_TRUE(ReceiptRender::renderPdf(sink.jobs[0].document, pdfFile, error)) << error.toStdString();
    QFile f(pdfFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    // The check reads the file from disk, so the header test confirms a real PDF was written.
    ASSERT_TRUE(pdf.startsWith("%PDF-"));

    const QString text = pdfText(pdf);
    for (const char *expected : {"QuillmarkStore", "5201", "188.2", "100", "110.5"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in " << text.toStdString();
    // One page, 58 mm wide.
    EXPECT_EQ(pdf.count("/Type /Page\n"), 1);
    // MediaBox width is in points: 58 mm ÷ 25.4 mm per inch × 72 ≈ 164.4, with 1 point of
    // tolerance. Counting "/Type /Page" followed by a newline finds page objects but not the
    // "/Type /Pages" tree.
    static const QRegularExpression mediaBox(QStringLiteral(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])"));
    const auto box = mediaBox.match(QString::fromLatin1(pdf));
    ASSERT_TRUE(box.hasMatch());
    EXPECT_NEAR(box.captured(1).toDouble(), 58 / 25.4 * 72, 1.0);

    // A target folder that does not exist makes renderPdf return false.
    EXPECT_FALSE(
        ReceiptRender::renderPdf(sink.jobs[0].document, program.file(QStringLiteral("no/such/folder/r.pdf")), error));
}
