/*
 * Drives the input helpers through real QLineEdit boxes and through plain calls. It covers the
 * amount key filter with its limit on decimals, the digits-only, whole-number and typed-form
 * boxes, and text that arrives by paste, input method or drop, which must obey the same rules as
 * keys. It also checks the refusals for out-of-range amounts and for text that is not a number,
 * with their notes and focus, the mobile number test, the cascading checkboxes of a tree and the
 * photo viewer. TestProgram records dialog texts so tests can compare them, and the arrive helper
 * and TreeFixture serve several tests.
 */
#include "TestProgram.h"
#include "foundation/Decimal.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/Image.h"
#include "foundation/TreeviewVCL.h"
#include "foundation/WholeNumberBox.h"
#include "foundation/ZeroGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMimeData>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

using FunctionLibrary::MxFormatKeyPress;

TEST(KeyFilter, AcceptsAndRefusesAsAnAmountBoxShould)
{
    // Code 8 is Backspace. MxFormatKeyPress takes the key by reference and leaves it null when it
    // refuses it, so accepted means not null. This overload judges the key against the text alone:
    // with a limit of 1, '7' after "12.5" is refused, while with a limit of 0 it passes.
    const QChar bs(8);
    struct Case { const char *text; QChar key; int decimals; bool accepted; };
    const Case cases[] = {
        {"12.34", QChar('5'), 2, false}, // two decimals typed: no digit anywhere
        {"12.34", bs, 2, true},
        {"12.", QChar('3'), 2, true},
        {"12.3", QChar('4'), 2, true},
        {"12", QChar('.'), 2, true},
        {"12", QChar('.'), 0, true},
        {"12", QChar('.'), 2, true},
        {"1.", QChar('.'), 2, false}, // a second point, no decimals yet
        {"12.5", QChar('.'), 3, false},
        {"12.5", QChar('7'), 1, false},
        {"12.5", QChar('7'), 3, true},
        {"12.5", QChar('7'), 0, true}, // no limit
        {"12", QChar('a'), 2, false},
        {"12", QChar('-'), 2, false},
        {"", QChar(' '), 2, false},
        {"", bs, 2, true},
    };
    for (const Case &c : cases) {
        QChar key = c.key;
        MxFormatKeyPress(QString::fromLatin1(c.text), key, c.decimals);
        EXPECT_EQ(!key.isNull(), c.accepted) << c.text << " + '" << int(c.key.unicode()) << "' with " << c.decimals;
    }
}

TEST(KeyFilter, JudgesAKeyByTheTextItLeaves)
{
    // The key replaces the characters from `from` up to `to`: a selection,
    // or none at the caret.
    struct Case
    {
        const char *text;
        int from, to;
        QChar key;
        int decimals;
        bool accepted;
    };
    const Case cases[] = {
        {"21474836.48", 0, 11, QChar('5'), 2, true}, // the whole text selected and typed over
        {"12.34", 4, 5, QChar('9'), 2, true},        // over the last decimal
        {"12.34", 0, 2, QChar('9'), 2, true},        // over the whole yuan
        {"12.34", 0, 0, QChar('9'), 2, true},        // before the point: 912.34
        {"12.34", 3, 3, QChar('9'), 2, false},       // among the decimals: a third one
        {"1.5", 1, 3, QChar('.'), 2, true},          // over ".5", the only point
        {"1.5", 0, 0, QChar('.'), 2, false},         // a second point
        {"12.34", 1, 2, QChar('.'), 2, false},       // over the "2": two points
        {"123", 1, 1, QChar('.'), 1, false},         // 1.23 has two decimals
        {"123", 2, 2, QChar('.'), 1, true},          // 12.3
        {"12.34", 0, 5, QChar('a'), 2, false},       // no letter, whatever it replaces
        {"12.345", 6, 6, QChar(8), 2, true},         // Backspace always
    };
    for (const Case &c : cases) {
        QChar key = c.key;
        // This overload also gets the replaced range, so a key is judged by the text it would
        // leave. In "12.34", '9' at the start gives "912.34" and passes, but at index 3 it would
        // give "12.934", a third decimal.
        MxFormatKeyPress(QString::fromLatin1(c.text), c.from, c.to, key, c.decimals);
        EXPECT_EQ(!key.isNull(), c.accepted)
            << c.text << " [" << c.from << ", " << c.to << ") + '" << char(c.key.unicode()) << "' with " << c.decimals;
    }
}

TEST(KeyFilter, WorksOnARealEditBox)
{
    QLineEdit edit;
    FunctionLibrary::attachNumericFilter(&edit, 2);
    // Keys are refused one at a time: 'a', the second point and the third decimal '5' fall out,
    // which leaves "12.34".
    QTest::keyClicks(&edit, QStringLiteral("12a.3.45"));
    EXPECT_EQ(edit.text(), QStringLiteral("12.34"));
    QTest::keyClicks(&edit, QStringLiteral("9"));
    EXPECT_EQ(edit.text(), QStringLiteral("12.34")) << "no third decimal";
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, QStringLiteral("9"));
    EXPECT_EQ(edit.text(), QStringLiteral("912.34")) << "still two decimals";
    edit.setCursorPosition(edit.text().size());
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("912.3"));
    // Everything selected, the key replaces it.
    edit.setText(QStringLiteral("21474836.48"));
    // Ctrl+A selects everything, so the '5' is judged by what it leaves, which is the single "5".
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&edit, QStringLiteral("5"));
    EXPECT_EQ(edit.text(), QStringLiteral("5"));
    // A selected decimal is typed over; a point may replace the point.
    edit.setText(QStringLiteral("12.34"));
    // setSelection(4, 1) selects the "4". setSelection(2, 3) then selects ".37", which the point
    // replaces before the '5' goes in as the only decimal.
    edit.setSelection(4, 1);
    QTest::keyClicks(&edit, QStringLiteral("7"));
    EXPECT_EQ(edit.text(), QStringLiteral("12.37"));
    edit.setSelection(2, 3);
    QTest::keyClicks(&edit, QStringLiteral(".5"));
    EXPECT_EQ(edit.text(), QStringLiteral("12.5"));
}

namespace {

// The three ways text reaches a box without key presses: a paste, an input
// method's committed text, a drop at the end of the box.
void arrive(int way, QLineEdit &edit, const QString &text)
{
    // Way 0 pastes through the system clipboard, so it overwrites whatever the clipboard held
    // before.
    if (way == 0) {
        QGuiApplication::clipboard()->setText(text);
        edit.paste();
    } else if (way == 1) {
        // The text is first sent as preedit and then committed with an empty preedit, the order in
        // which an input method delivers it.
        QInputMethodEvent preedit(text, {});
        QApplication::sendEvent(&edit, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(&edit, &commit);
    } else {
        QMimeData mime;
        mime.setText(text);
        const QPoint at(edit.width() - 1, edit.height() / 2);
        // The drag has to be entered before the drop is sent. The point at the right edge and half
        // height puts the text at the end, which needs a shown box with a real width.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &drop);
    }
}

} // namespace

TEST(KeyFilter, TextArrivingOtherwiseThanByKeysFollowsTheSameRules)
{
    // Each kind of filtered box once: amounts with two decimals, digits-only
    // boxes, whole counts.
    const std::function<void(QLineEdit *)> amount = [](QLineEdit *e) { FunctionLibrary::attachNumericFilter(e, 2); };
    // Each Case holds a reference to one of these three functions, so they must outlive the case
    // table.
    const std::function<void(QLineEdit *)> digits = FunctionLibrary::attachDigitsFilter;
    const std::function<void(QLineEdit *)> whole = attachWholeNumberBox;
    struct Case { const std::function<void(QLineEdit *)> &attach; const char *before, *arriving, *after; };
    // For these boxes, an arriving text that would leave a refused text is dropped whole, not
    // stripped down to its allowed characters. For example, "abc-1.2.3" leaves the box empty, and
    // "12.57" stays as it is when "1" arrives. For whole counts, "0" alone is refused, while "05"
    // leaves "5".
    const Case cases[] = {
        {amount, "", "abc-1.2.3", ""},
        {amount, "", "一二abc", ""},
        {amount, "12", ".5", "12.5"},
        {amount, "12.5", "7", "12.57"},
        {amount, "12.57", "1", "12.57"}, // no third decimal
        {amount, "1.5", ".", "1.5"},     // no second point
        {amount, "", "88.25", "88.25"},
        {amount, "", "-60", ""},
        {digits, "", "-100", ""},
        {digits, "5", "-", "5"},
        {digits, "", "1.5", ""},
        {digits, "", "１２", ""}, // full-width digits are not digits here
        {digits, "12", "34", "1234"},
        {whole, "", "-100", ""},
        {whole, "", "+60", ""},
        {whole, "3", " 4", "3"},
        {whole, "", "250", "250"},
        {whole, "", "0", ""},
        {whole, "", "05", "5"},
    };
    for (int way = 0; way < 3; ++way) {
        for (const Case &c : cases) {
            // Each case and way gets a fresh shown box, so focus, selection and undo do not carry
            // over. The caret goes at the end so that a paste or commit lands where the drop does.
            QLineEdit edit;
            edit.show();
            edit.setText(QString::fromUtf8(c.before));
            c.attach(&edit);
            edit.setCursorPosition(edit.text().size());
            arrive(way, edit, QString::fromUtf8(c.arriving));
            EXPECT_EQ(edit.text(), QString::fromUtf8(c.after)) << "way " << way << ": " << c.before << " + " << c.arriving;
        }
    }
}

TEST(KeyFilter, NoLeadingZeroIsJudgedByTheTextTheKeyLeaves)
{
    // An amount box that starts at "0" (key filter and zero guard), and a
    // box of whole counts. The key goes over the characters from `from` up
    // to `to`: a selection, or none at the caret.
    const std::function<void(QLineEdit *)> amount = [](QLineEdit *e) {
        FunctionLibrary::attachNumericFilter(e, 1);
        attachZeroGuard(e);
    };
    const std::function<void(QLineEdit *)> whole = attachWholeNumberBox;
    struct Case
    {
        const std::function<void(QLineEdit *)> &attach;
        const char *before;
        int from, to;
        const char *keys, *after;
    };
    // In a box holding "0", only typing over the zero or putting a point after it changes the
    // text; a digit before or after the zero is refused. Replacing a selected first digit is
    // judged by the result: with the "1" of "10" selected, '2' makes "20" and passes, but '0'
    // would make "00" and does not.
    const Case cases[] = {
        {amount, "0", 1, 1, "5", "0"},     // "05"
        {amount, "0", 0, 1, "5", "5"},     // typed over the selected "0"
        {amount, "0", 0, 0, "5", "0"},     // before the "0": "50"
        {amount, "0", 0, 0, "25", "0"},    // "250"
        {amount, "0", 1, 1, ".5", "0.5"},  // the point after it
        {amount, "0.5", 1, 1, "3", "0.5"}, // "03.5"
        {amount, "10", 0, 1, "0", "10"},   // "00" over the selected "1"
        {amount, "10", 0, 1, "2", "20"},   // "20"
        {whole, "", 0, 0, "0", ""},        // "0"
        {whole, "5", 0, 1, "0", "5"},      // "0" over the count: nothing happens
        {whole, "5", 0, 0, "0", "5"},      // "05"
        {whole, "5", 1, 1, "0", "50"},     // "50"
        {whole, "50", 0, 1, "0", "50"},    // "00"
        {whole, "50", 0, 1, "3", "30"},    // "30"
    };
    for (const Case &c : cases) {
        QLineEdit edit;
        edit.show();
        c.attach(&edit);
        edit.setText(QString::fromLatin1(c.before));
        // setSelection takes a start and a length. For an empty range the caret is placed at from
        // explicitly, so the keys go in there.
        edit.setSelection(c.from, c.to - c.from);
        if (c.from == c.to)
            edit.setCursorPosition(c.from);
        QTest::keyClicks(&edit, QString::fromLatin1(c.keys));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.after))
            << c.before << " [" << c.from << ", " << c.to << ") + " << c.keys;
    }
}

TEST(KeyFilter, TextSetByTheProgramStaysAndEnterStillWorks)
{
    QLineEdit amount, digits;
    FunctionLibrary::attachNumericFilter(&amount, 1);
    FunctionLibrary::attachDigitsFilter(&digits);
    // Text set by the program is not filtered, even two decimals in a one-decimal box or a blank
    // in a digits box, and Return still emits returnPressed once. The connection is dropped after
    // each pass because its lambda refers to the local counter.
    for (auto [edit, text] : {std::pair{&amount, "12.35"}, std::pair{&digits, "0 "}}) {
        int entered = 0;
        const auto connection = QObject::connect(edit, &QLineEdit::returnPressed, [&entered] { ++entered; });
        edit->setText(QString::fromLatin1(text));
        EXPECT_EQ(edit->text(), QString::fromLatin1(text));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(entered, 1) << text;
        QObject::disconnect(connection);
    }
    // Such a text can be corrected by taking characters out, not by adding more.
    digits.setText(QStringLiteral("6222-1234"));
    digits.setCursorPosition(5);
    // With the caret at 5, it stands after the '-', so Backspace removes it. Taking characters out
    // is allowed even though the text broke the rules, while pasting another '-' is refused.
    QTest::keyClick(&digits, Qt::Key_Backspace);
    EXPECT_EQ(digits.text(), QStringLiteral("62221234"));
    digits.setText(QStringLiteral("6222-1234"));
    QGuiApplication::clipboard()->setText(QStringLiteral("-"));
    digits.paste();
    EXPECT_EQ(digits.text(), QStringLiteral("6222-1234"));
}

TEST(TypedForm, WhatArrivesOtherwiseIsKeptAsTypingKeepsIt)
{
    using namespace FunctionLibrary;
    struct Case { int form; std::u16string_view before, arriving, after; };
    // Unlike the number filters, these forms rewrite arriving text instead of refusing it. Letters
    // are raised to upper case, and NoBlanks removes blanks, including the tab, the full-width
    // blank and line breaks. Line breaks, the line separator and control characters are removed in
    // every form, AsTyped included.
    const Case cases[] = {
        {UpperCase | NoBlanks, u"", u"ab 12\tc", u"AB12C"},      // a barcode, a supplier code
        {UpperCase | NoBlanks, u"69", u" 0a\u3000b\n", u"690AB"}, // full-width blank, line break
        {UpperCase, u"", u"ab c", u"AB C"},                      // a search box keeps blanks
        {AsTyped, u"", u"张三\r\n", u"张三"},                     // staff number, password, name
        {AsTyped, u"", u"1\u20282\x1f" u"3\x7f", u"123"},        // line separator, controls
        {AsTyped, u"", u"a b", u"a b"},
    };
    // The views are UTF-16, so the QString is built from their data and length.
    const auto text = [](std::u16string_view view) { return QString::fromUtf16(view.data(), view.size()); };
    for (int way = 0; way < 3; ++way) {
        for (const Case &c : cases) {
            QLineEdit edit;
            edit.show();
            edit.setText(text(c.before));
            attachTypedForm(&edit, c.form);
            edit.setCursorPosition(edit.text().size());
            arrive(way, edit, text(c.arriving));
            EXPECT_EQ(edit.text(), text(c.after)) << "way " << way << ": " << text(c.arriving).toStdString();
        }
    }
    // A zero character, which the box itself cuts a paste at, is no character either.
    EXPECT_EQ(typedText(QStringLiteral("x") + QChar(0) + QStringLiteral("y"), UpperCase), "XY");
}

TEST(TypedForm, KeysPasteInTheMiddleAndTextSetByTheProgram)
{
    using namespace FunctionLibrary;
    QLineEdit edit;
    edit.show();
    attachTypedForm(&edit, UpperCase | NoBlanks);
    int changes = 0;
    QObject::connect(&edit, &QLineEdit::textChanged, [&changes] { ++changes; });
    QTest::keyClicks(&edit, QStringLiteral("ab 1"));
    EXPECT_EQ(edit.text(), "AB1");
    // The blank leaves the text as it was and so makes no change: three kept keys give three
    // signals.
    EXPECT_EQ(changes, 3) << "one change per key kept";
    // The caret stays after what was pasted.
    edit.setCursorPosition(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("x y\t"));
    // Pasting "x y\t" at caret 1 of "AB1" keeps two characters, and the caret ends after them at
    // 3, not after the four characters that were pasted.
    edit.paste();
    EXPECT_EQ(edit.text(), "AXYB1");
    EXPECT_EQ(edit.cursorPosition(), 3);
    // A stored value is shown as stored.
    edit.setText(QStringLiteral("ab 1"));
    // setText bypasses the form, so the lower case and the blank stay.
    EXPECT_EQ(edit.text(), "ab 1");
}

TEST(AmountRange, BoxesBeyondTheLargestAmountAreRefusedWithTheirNote)
{
    TestProgram program;
    // MaxAmount is therefore 21474836.47, the largest count of cents a signed 32-bit integer
    // holds.
    EXPECT_EQ(Decimal::MaxAmount * 100, 2147483647.0) << "what a card's balance block holds";
    const QString refusal = QStringLiteral("对不起, 金额超出范围 (最大为 21474836.47 元)!");
    EXPECT_EQ(Decimal::beyondAmountRange(), refusal);
    struct Case { const char *text; bool refused; };
    const Case cases[] = {
        {"21474836.47", false},         {"21474836.471", true}, {"21474836.48", true}, {"21474837", true},
        {"99999999999999999999", true}, {"0", false},           {"12.5", false},
    };
    QWidget window;
    QLineEdit first(&window), second(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    first.setText(QStringLiteral("1"));
    for (const Case &c : cases) {
        program.dialogs.clear();
        second.setText(QString::fromLatin1(c.text));
        first.setFocus();
        // The first box holds "1" and has focus. When the second box is refused, the note is
        // recorded and focus moves to it; otherwise no dialog appears and focus stays on the
        // first.
        EXPECT_EQ(FunctionLibrary::refuseBadAmount(&window, {&first, &second}), c.refused) << c.text;
        EXPECT_EQ(program.dialogs.texts(), c.refused ? QStringList{refusal} : QStringList{}) << c.text;
        EXPECT_EQ(second.hasFocus(), c.refused) << c.text;
        // withinAmountRange is checked on the negated amount, so the range reaches the same
        // distance below zero as above.
        EXPECT_EQ(Decimal::withinAmountRange(-Decimal::value(QString::fromLatin1(c.text))), !c.refused) << c.text;
    }
}

TEST(AmountRange, TextThatIsNoNumberIsRefusedWithTheWindowsNoteOrTheSharedOne)
{
    TestProgram program;
    const QString shared = QStringLiteral("对不起, 金额不是有效的数字, 请重新输入!");
    EXPECT_EQ(Decimal::notAnAmount(), shared);
    QWidget window;
    QLineEdit first(&window), second(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    // Each text that is not a number is refused, with either the shared note or the note passed
    // in. The box gets focus with its whole text selected, so typing replaces it, and the first
    // box holds the largest amount, which passes.
    for (const char *text : {"", " ", ".", "-", "1.2.3", "12a", "1e999"}) {
        for (const QString &note : {QString(), QStringLiteral("输入错误!")}) {
            SCOPED_TRACE(std::string(text) + " " + note.toStdString());
            program.dialogs.clear();
            first.setText(QStringLiteral("21474836.47"));
            second.setText(QString::fromLatin1(text));
            first.setFocus();
            const bool refused = note.isEmpty() ? FunctionLibrary::refuseBadAmount(&window, {&first, &second})
                                                : FunctionLibrary::refuseBadAmount(&window, {&first, &second}, note);
            EXPECT_TRUE(refused);
            EXPECT_EQ(program.dialogs.texts(), QStringList{note.isEmpty() ? shared : note});
            EXPECT_TRUE(second.hasFocus());
            EXPECT_EQ(second.selectedText(), second.text());
        }
    }
    // The first box that is refused is the one named; numbers pass.
    first.setText(QStringLiteral("."));
    second.setText(QStringLiteral("99999999"));
    program.dialogs.clear();
    // Both boxes are bad here: "." is not a number and 99999999 is beyond the range. Only one note
    // is recorded, for the first box, which also gets focus.
    EXPECT_TRUE(FunctionLibrary::refuseBadAmount(&window, {&first, &second}));
    EXPECT_EQ(program.dialogs.texts(), QStringList{shared});
    EXPECT_TRUE(first.hasFocus());
    first.setText(QStringLiteral("1."));
    second.setText(QStringLiteral(".5"));
    program.dialogs.clear();
    // A number may end or begin with its point, so "1." and ".5" both pass.
    EXPECT_FALSE(FunctionLibrary::refuseBadAmount(&window, {&first, &second}));
    EXPECT_TRUE(program.dialogs.texts().isEmpty());
}

TEST(MobileNumber, ElevenCharactersBeginningWithOne)
{
    struct Case { const char *text; bool mobile; };
    const Case cases[] = {
        {"13800138000", true}, {"1380013800", false}, {"23800138000", false},
        {"1abcdefghij", true}, {"", false}, {"138001380001", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FunctionLibrary::IsPhoen(QString::fromLatin1(c.text)), c.mobile) << c.text;
}

namespace {

// root
//  ├─ a ── a1, a2
//  └─ b ── b1 ── (x, y)
struct TreeFixture : ::testing::Test
{
    QTreeWidget tree;
    QTreeWidgetItem *root, *a, *a1, *a2, *b, *b1, *x, *y;
    QTreeWidgetItem *node(QTreeWidgetItem *parent, const char *name)
    {
        // Items without a parent go straight into the tree. The tree owns every item and deletes
        // them along with itself.
        auto *n = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
        n->setText(0, QString::fromLatin1(name));
        TreeviewVCL::SetChecked(n, false);
        return n;
    }
    void SetUp() override
    {
        root = node(nullptr, "root");
        a = node(root, "a"); a1 = node(a, "a1"); a2 = node(a, "a2");
        b = node(root, "b"); b1 = node(b, "b1"); x = node(b1, "x"); y = node(b1, "y");
    }
    void click(QTreeWidgetItem *n)
    {
        // A click is mimicked in two steps. First the item's own box is flipped, then
        // tvToggleCheckbox carries the new state to its descendants and ancestors.
        TreeviewVCL::SetChecked(n, !TreeviewVCL::IsChecked(n));
        TreeviewVCL::tvToggleCheckbox(&tree, n, true);
    }
    QString ticked() const
    {
        QString out;
        // This walks a fixed list rather than the tree, so the expected strings name the items as
        // root, then a's branch, then b's.
        for (auto *n : {root, a, a1, a2, b, b1, x, y})
            if (TreeviewVCL::IsChecked(n))
                out += n->text(0) + QLatin1Char(' ');
        return out.trimmed();
    }
};

} // namespace

TEST_F(TreeFixture, TickingCascadesDownAndCompletesAncestors)
{
    click(a);
    EXPECT_EQ(ticked(), "a a1 a2");
    // Ticking x alone does not tick b1, because its sibling y is still unticked.
    click(x);
    EXPECT_EQ(ticked(), "a a1 a2 x");
    click(y); // the last child ticks b1, then b, then root
    EXPECT_EQ(ticked(), "root a a1 a2 b b1 x y");
}

TEST_F(TreeFixture, UntickingAGrandchildUntickesEveryTickedAncestorOnly)
{
    click(root);
    EXPECT_EQ(ticked(), "root a a1 a2 b b1 x y");
    // Unticking x unticks b1, b and root, the ancestors that were ticked, while y and a's branch
    // keep their ticks.
    click(x);
    EXPECT_EQ(ticked(), "a a1 a2 y");
    click(a); // unticking a whole branch
    EXPECT_EQ(ticked(), "y");
}

TEST(PhotoViewer, TakesThePicturesSizeAndClosesOnDoubleClick)
{
    QPixmap picture(120, 160);
    picture.fill(Qt::darkGray);
    Image viewer;
    viewer.setPicture(picture);
    viewer.show();
    EXPECT_EQ(viewer.size(), QSize(120, 160));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("图像"));
    // A double click on imgSimg closes the viewer and leaves the dialog rejected.
    QTest::mouseDClick(viewer.imgSimg, Qt::LeftButton);
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_EQ(viewer.result(), QDialog::Rejected);
}
