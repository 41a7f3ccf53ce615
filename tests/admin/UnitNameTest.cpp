// Shop information: the one UnitInfo row and the name in the settings file,
// which reaches the main window's caption and the receipts.

#include "TestProgram.h"

#include "admin/UnitName.h"
#include "foundation/Database.h"
#include "foundation/ReceiptPrinting.h"
#include "shell/ICSystem.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Fixture on ProgramTest, whose program object the tests query for settings and recorded dialogs;
// each test opens the window with open() and reads the table back with stored().
class UnitNameTest : public ProgramTest
{
protected:
    // Each call builds a fresh window, destroying any earlier one; processEvents lets showing and
    // activation settle, so focus checks such as btn2->hasFocus() see the final state.
    void open()
    {
        window = std::make_unique<UnitName>();
        window->show();
        window->activateWindow();
        QApplication::processEvents();
    }
    // The boxes are filled in the order of kShop and of the columns read by stored(): name,
    // address, manager, telephone, email; texts must hold at least five entries.
    void fill(const QStringList &texts)
    {
        window->edt1->setText(texts[0]);
        window->mmo1->setPlainText(texts[1]);
        window->edt2->setText(texts[2]);
        window->edt3->setText(texts[3]);
        window->edt4->setText(texts[4]);
    }
    // An empty list means there is no row at all, whereas the shipped blank row gives five empty
    // strings, which is what the focus test compares against.
    static QStringList stored()
    {
        const auto row = Db::row(QStringLiteral("select * from UnitInfo"));
        if (!row)
            return {};
        QStringList out;
        // This column order must match fill() and kShop, so EXPECT_EQ(stored(), kShop) compares
        // field by field; "EManil" is used as the column name it is.
        for (const char *c : {"UnitName", "Address", "Manager", "Tel", "EManil"})
            out << row->value(QString::fromLatin1(c)).toString();
        return out;
    }
    std::unique_ptr<UnitName> window;
};

// The sample has non-ASCII text, a newline in the address and a single quote in the manager's
// name, so saving must keep multi-line text and quotes intact.
const QStringList kShop = {QStringLiteral("好运来超市"), QStringLiteral("幸福路8号\n二楼"), QStringLiteral("王'五"),
                           QStringLiteral("0571-8888"), QStringLiteral("shop@example.com")};

} // namespace

TEST_F(UnitNameTest, SavesTheRowAndTheNameWhichReachCaptionAndReceipts)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("单位信息"));
    EXPECT_EQ(window->edt1->text(), QString()); // the shipped row is empty
    EXPECT_TRUE(window->btn2->hasFocus());
    fill(kShop);
    window->btn1->click();
    EXPECT_EQ(stored(), kShop);
    // Saving updates the one row instead of adding a second.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from UnitInfo")).toInt(), 1);
    EXPECT_EQ(program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("UnitName")), kShop[0]);
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records()[0].text, QStringLiteral("保存成功!"));
    EXPECT_EQ(program.dialogs.records()[0].countdownMs, 5000);
    EXPECT_TRUE(window->isVisible());

    QString unit;
    ASSERT_TRUE(ReceiptPrinting::commonValue(QStringLiteral("H_UNIT"), QString(), unit));
    EXPECT_EQ(unit, kShop[0]);

    // The override lets FormCreate pass login. The inner scope destroys the main window before the
    // override is reset, so later tests get the default login.
    ICSystem::LoginOverride = [] { return true; };
    {
        ICSystem main;
        ASSERT_TRUE(main.FormCreate());
        EXPECT_EQ(main.windowTitle(), kShop[0] + QStringLiteral(" - 悦卡通(悦卡连锁版)"));
    }
    ICSystem::LoginOverride = nullptr;

    // Opened again, the window shows what was stored.
    open();
    EXPECT_EQ(window->edt1->text(), kShop[0]);
    EXPECT_EQ(window->mmo1->toPlainText(), kShop[1]);
    EXPECT_EQ(window->edt4->text(), kShop[4]);
}

TEST_F(UnitNameTest, AnEmptyTableOpensEmptyAndSavingMakesTheRowAgain)
{
    Db::exec(QStringLiteral("delete from UnitInfo"));
    open();
    for (QLineEdit *e : {window->edt1, window->edt2, window->edt3, window->edt4})
        EXPECT_TRUE(e->text().isEmpty());
    fill(kShop);
    window->btn1->click();
    EXPECT_EQ(stored(), kShop);
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from UnitInfo")).toInt(), 1);
}

TEST_F(UnitNameTest, TheFirstEmptyBoxTakesTheFocusAndNothingIsSaved)
{
    open();
    const QList<QWidget *> boxes = {window->edt1, window->mmo1, window->edt2, window->edt3, window->edt4};
    // Each pass empties one box. For boxes 0 to 3 the email box is emptied too, so with empty=1
    // both address and email are blank and the address box must still be the one focused.
    for (int empty = 0; empty < 5; ++empty) {
        QStringList texts = kShop;
        texts[empty].clear();
        if (empty < 4)
            texts[4].clear(); // a later empty box does not matter
        fill(texts);
        // Focus is moved away first, so the check below proves the click itself moved it.
        window->btn2->setFocus();
        window->btn1->click();
        EXPECT_TRUE(boxes[empty]->hasFocus()) << empty;
        // Five empty strings: the shipped blank row is untouched.
        EXPECT_EQ(stored(), QStringList(5, QString()));
        EXPECT_TRUE(program.dialogs.records().isEmpty());
    }
    EXPECT_EQ(program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("UnitName")), QString());
}

TEST_F(UnitNameTest, BoxLimits)
{
    open();
    EXPECT_EQ(window->edt1->maxLength(), 40);
    EXPECT_EQ(window->edt2->maxLength(), 8);
    EXPECT_EQ(window->edt3->maxLength(), 15);
    EXPECT_EQ(window->edt4->maxLength(), 50);
    // 300 characters in, 255 kept: the memo cuts the text instead of refusing it.
    window->mmo1->setPlainText(QString(300, QLatin1Char('a')));
    EXPECT_EQ(window->mmo1->toPlainText().length(), 255);
}
