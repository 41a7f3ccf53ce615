// User settings: what a missing key shows and saves, the combined payment
// mode that can only be cleared, saving and closing.

#include "TestProgram.h"

#include "admin/UserConfiguration.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>

namespace {

// Fixture whose helpers read and write Sysconfig.ini through program; tests prepare the file
// before calling open().
class UserConfigurationTest : public ProgramTest
{
protected:
    // Truncating the file to zero bytes drops every key, so the window has to fall back on its own
    // defaults.
    void emptySettings()
    {
        QFile f(program.file(QStringLiteral("Sysconfig.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    QString user(const char *key) const
    {
        return program.setting(QStringLiteral("UserConfiguration"), QString::fromLatin1(key));
    }
    // Raw file bytes, used to count '=' signs as the number of keys written; empty when the file
    // cannot be opened.
    QByteArray settingsFile() const
    {
        QFile f(program.file(QStringLiteral("Sysconfig.ini")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void open()
    {
        window = std::make_unique<UserConfiguration>();
        window->show();
    }
    std::unique_ptr<UserConfiguration> window;
};

} // namespace

TEST_F(UserConfigurationTest, MissingKeysShowTheCountersOwnDefaultsAndSaveThem)
{
    emptySettings();
    open();
    // With an empty file chk1 and chk5 start ticked, chk2, chk3 and chk4 clear, and chk6 is clear
    // and disabled.
    EXPECT_TRUE(window->chk1->isChecked());
    EXPECT_FALSE(window->chk2->isChecked());
    EXPECT_FALSE(window->chk3->isChecked());
    EXPECT_TRUE(window->chk5->isChecked());
    EXPECT_FALSE(window->chk6->isChecked());
    EXPECT_FALSE(window->chk6->isEnabled());
    EXPECT_FALSE(window->chk4->isChecked());

    // btn3 saves: the two ticked defaults are written as "1", the rest as "0", including
    // FederationMode.
    window->btn3->click();
    EXPECT_EQ(user("ShowWindows"), QStringLiteral("1"));
    EXPECT_EQ(user("SpendingAmount"), QStringLiteral("1"));
    EXPECT_EQ(user("CheckoutCounter"), QStringLiteral("0"));
    EXPECT_EQ(user("InventoryOverrun"), QStringLiteral("0"));
    EXPECT_EQ(user("FederationMode"), QStringLiteral("0"));
    ASSERT_EQ(program.dialogs.records().size(), 1);
    EXPECT_EQ(program.dialogs.records()[0].text, QStringLiteral("保存成功!"));
    EXPECT_EQ(program.dialogs.records()[0].countdownMs, 5000);
    // The confirmation times out after 5000 ms and the window stays open.
    EXPECT_TRUE(window->isVisible()); // auto-close off

    // Every box off: "0" five times.
    window->chk1->setChecked(false);
    window->chk5->setChecked(false);
    window->btn3->click();
    for (const char *key : {"ShowWindows", "CheckoutCounter", "InventoryOverrun", "SpendingAmount", "FederationMode"})
        EXPECT_EQ(user(key), QStringLiteral("0")) << key;
}

TEST_F(UserConfigurationTest, EveryBoxIsSavedAsItStands)
{
    struct Case
    {
        bool chk1, chk2, chk3, chk5;
    };
    // Each combination is saved, the window is closed and a new one is opened, so the read-back
    // comes from the file and not from the old widgets.
    for (const Case &c : {Case{true, true, true, true}, Case{false, true, false, true}, Case{true, false, true, false}}) {
        open();
        window->chk1->setChecked(c.chk1);
        window->chk2->setChecked(c.chk2);
        window->chk3->setChecked(c.chk3);
        window->chk5->setChecked(c.chk5);
        window->btn3->click();
        window->close();
        open();
        EXPECT_EQ(window->chk1->isChecked(), c.chk1);
        EXPECT_EQ(window->chk2->isChecked(), c.chk2);
        EXPECT_EQ(window->chk3->isChecked(), c.chk3);
        EXPECT_EQ(window->chk5->isChecked(), c.chk5);
    }
}

TEST_F(UserConfigurationTest, CombinedModeShowsAndCanOnlyBeCleared)
{
    // Preset file: combined mode on and the payment window off, which the window shows as stored.
    program.setting(QStringLiteral("UserConfiguration"), QStringLiteral("FederationMode"), QStringLiteral("1"));
    program.setting(QStringLiteral("UserConfiguration"), QStringLiteral("ShowWindows"), QStringLiteral("0"));
    open();
    EXPECT_TRUE(window->chk6->isChecked());
    EXPECT_FALSE(window->chk1->isChecked());

    // chk6 follows chk1 only downwards: ticking chk1 leaves it on, clearing chk1 clears it, and
    // ticking chk1 again later does not bring it back.
    window->chk1->setChecked(true);
    EXPECT_TRUE(window->chk6->isChecked());
    window->chk1->setChecked(false);
    EXPECT_FALSE(window->chk6->isChecked());
    window->btn3->click();
    EXPECT_EQ(user("FederationMode"), QStringLiteral("0"));

    // Ticking the payment window again does not bring the mode back.
    window->chk1->setChecked(true);
    window->btn3->click();
    EXPECT_EQ(user("FederationMode"), QStringLiteral("0"));
}

TEST_F(UserConfigurationTest, ClosingWithoutSavingWritesOnlyItsAutoCloseKey)
{
    // Starting from an empty file makes the '=' count below equal to the number of keys written.
    emptySettings();
    open();
    window->chk1->setChecked(false);
    window->chk4->setChecked(true);
    // btn1 closes without saving, so the change to chk1 is lost and only
    // FormAutoClose/UserConfiguration is written: one '=' in the file.
    window->btn1->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("UserConfiguration")),
              QStringLiteral("1"));
    EXPECT_EQ(settingsFile().count('='), 1);

    // The window's close box remembers it too.
    open();
    EXPECT_TRUE(window->chk4->isChecked());
    window->chk4->setChecked(false);
    // Closing through close() also stores the auto-close box, overwriting the same key, so the
    // count stays at one.
    window->close();
    EXPECT_EQ(program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("UserConfiguration")),
              QStringLiteral("0"));
    EXPECT_EQ(settingsFile().count('='), 1);
}

TEST_F(UserConfigurationTest, SavingClosesTheWindowWhenAutoCloseIsTicked)
{
    open();
    window->chk4->setChecked(true);
    window->btn3->click();
    EXPECT_TRUE(program.dialogs.shown(QStringLiteral("保存成功!")));
    EXPECT_FALSE(window->isVisible());
    // A save that closes the window accepts the dialog instead of rejecting it.
    EXPECT_EQ(window->result(), QDialog::Accepted);
}
