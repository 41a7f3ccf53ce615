// Settings that the file refuses are said, also when a window writes them as
// it closes; a text that cannot be one settings value is refused in its box.

#include "TestProgram.h"

#include "admin/DatabaseManager.h"
#include "foundation/SettingsSave.h"
#include "admin/SystemConfiguration.h"
#include "admin/UserConfiguration.h"
#include "cashier/SelectProduct.h"
#include "cashier/Shift.h"
#include "goods/ProductInfoAS.h"
#include "goods/SuppliersAdd.h"
#include "members/AddMember.h"
#include "members/MemberCardSet.h"
#include "members/MemberValidSet.h"
#include "points/MemberPoints.h"
#include "shell/OperationGuide.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

namespace {

// Returns an empty array when the file cannot be opened. A missing file and an empty one therefore
// compare equal.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// For each of twelve windows: auto backup is switched on, the window opens, and the dialogs it
// showed while opening are discarded. Then the settings file is made unwritable. Closing must show
// the failure text exactly once and still hide the window.
TEST(SettingsRefusals, ClosingWithASettingsFileThatRefusesWritesSaysSoAndStillCloses)
{
    struct Case
    {
        const char *window;
        std::function<std::unique_ptr<QDialog>()> open;
    };
    // One temporary folder serves as AutoBackupPath for every case. It is removed when the test
    // ends.
    QTemporaryDir folder;
    const Case cases[] = {
        {"DatabaseManager", [] { return std::make_unique<DatabaseManager>(); }},
        {"SystemConfiguration", [] { return std::make_unique<SystemConfiguration>(); }},
        {"UserConfiguration", [] { return std::make_unique<UserConfiguration>(); }},
        {"OperationGuide", [] { return std::make_unique<OperationGuide>(); }},
        {"SuppliersAdd", [] { return std::make_unique<SuppliersAdd>(); }},
        {"ProductInfoAS", [] { return std::make_unique<ProductInfoAS>(); }},
        {"MemberPoints", [] { return std::make_unique<MemberPoints>(); }},
        {"AddMember", [] { return std::make_unique<AddMember>(); }},
        {"MemberCardSet", [] { return std::make_unique<MemberCardSet>(); }},
        {"MemberValidSet", [] { return std::make_unique<MemberValidSet>(); }},
        {"SelectProduct", [] { return std::make_unique<SelectProduct>(nullptr, false); }},
        {"Shift", [] { return std::make_unique<Shift>(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        TestProgram program;
        // the automatic backup switched on, with a folder
        program.setting("BasicConfiguration", "AutoBackup", "1");
        program.setting("BasicConfiguration", "AutoBackupPath", folder.path());
        auto window = c.open();
        window->show();
        QApplication::processEvents();
        program.dialogs.clear(); // what the window said as it opened
        // a folder in the settings file's place: every write is refused
        ASSERT_TRUE(QFile::remove(program.file("Sysconfig.ini")));
        ASSERT_TRUE(QDir(program.path()).mkdir("Sysconfig.ini"));
        window->close();
        EXPECT_EQ(program.dialogs.texts(), QStringList({SettingsSave::failureText()}));
        EXPECT_FALSE(window->isVisible());
    }
}

// FormAutoClose/SuppliersAdd = 1 shows chk1 ticked. Closing with the box unchanged leaves the file
// alone. Unticking it and closing writes "0" and shows no dialog.
TEST(SettingsRefusals, AClosingWindowWritesItsFlagOnlyWhenItChanged)
{
    TestProgram program;
    program.setting("FormAutoClose", "SuppliersAdd", "1");
    // Gives the inode number of the settings file, or 0 when stat fails. The same number after
    // closing is taken to mean the file was not rewritten.
    const auto inode = [&program] {
        struct stat st {};
        return ::stat(QFile::encodeName(program.file("Sysconfig.ini")).constData(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = inode();
    {
        SuppliersAdd window;
        window.show();
        QApplication::processEvents();
        ASSERT_TRUE(window.chk1->isChecked());
        window.close();
    }
    EXPECT_EQ(inode(), before); // not rewritten
    {
        SuppliersAdd window;
        window.show();
        QApplication::processEvents();
        window.chk1->setChecked(false);
        window.close();
    }
    EXPECT_EQ(program.setting("FormAutoClose", "SuppliersAdd"), "0");
    EXPECT_TRUE(program.dialogs.texts().isEmpty());
}

// A line break in the SMS template edt11 is refused with a text that names the field. The settings
// bytes stay unchanged and focus moves to edt11. A one-line text then saves both the template and
// the receipt footer from edt6.
TEST(SettingsRefusals, ATemplateOfTwoLinesIsRefusedInItsBoxBeforeAnythingIsSaved)
{
    TestProgram program;
    SystemConfiguration window;
    window.show();
    QApplication::processEvents();
    // A receipt kind is ticked so the save is not refused for having none. That leaves the
    // template's line break as the only refusal.
    window.chk5->setChecked(true);
    window.edt6->setText("谢谢惠顾");
    window.edt11->setText("欢迎@入会\n余额#元");
    const QByteArray before = readFile(program.file("Sysconfig.ini"));
    window.btn3->click();
    EXPECT_EQ(program.dialogs.texts(),
              QStringList({"对不起, \"开卡后发送短信的短信内容\"不能换行, 请改为一行后再保存!"}));
    EXPECT_EQ(readFile(program.file("Sysconfig.ini")), before);
    EXPECT_EQ(window.focusWidget(), window.edt11);

    program.dialogs.clear();
    window.edt11->setText("欢迎@入会, 余额#元");
    window.btn3->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList({"保存成功!"}));
    EXPECT_EQ(program.setting("SMS", "AddingInfo"), "欢迎@入会, 余额#元");
    EXPECT_EQ(program.setting("Printer", "PrintAD1"), "谢谢惠顾");
}
