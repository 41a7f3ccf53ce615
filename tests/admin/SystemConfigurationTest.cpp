// System settings: the receipt mode against the receipt kinds, thresholds,
// whole-or-nothing saves, an empty settings file saved against a golden file,
// and the template editor with its preview.

#include "ReceiptSink.h"
#include "TestProgram.h"

#include "admin/SystemConfiguration.h"
#include "admin/TemplateEditor.h"
#include "foundation/Clock.h"
#include "foundation/ProgramFolder.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/ReceiptRender.h"
#include "foundation/Session.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

namespace {

// Returns empty bytes for a file that cannot be opened, so a before/after comparison of a missing
// file still works.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SystemConfigurationTest : public ProgramTest
{
protected:
    void open()
    {
        window = std::make_unique<SystemConfiguration>();
        window->show();
    }
    // Raw bytes of Sysconfig.ini. Tests compare them before and after a click to prove that
    // nothing was written.
    QByteArray settingsFile() const { return readFile(program.file(QStringLiteral("Sysconfig.ini"))); }
    // Truncates the settings file to zero bytes. The ASSERT inside this void helper only leaves
    // the helper; the calling test goes on.
    void emptySettings()
    {
        QFile f(program.file(QStringLiteral("Sysconfig.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    // Reads one key from the [Printer] section. remind() below does the same for [RemindContent].
    QString printer(const char *key) const
    {
        return program.setting(QStringLiteral("Printer"), QString::fromLatin1(key));
    }
    QString remind(const char *key) const
    {
        return program.setting(QStringLiteral("RemindContent"), QString::fromLatin1(key));
    }
    std::unique_ptr<SystemConfiguration> window;
};

} // namespace

TEST_F(SystemConfigurationTest, ReceiptModeAgainstReceiptKinds)
{
    // mode x (card issue, recharge, sale): refused only when receipts are on
    // and no kind is chosen; a refusal writes nothing and shows no success.
    for (int mode = 0; mode < 3; ++mode) {
        // In `kinds`, bit 0 is Adding (chk5), bit 1 is Prepaid (chk6) and bit 2 is Spending
        // (chk7). For example, kinds 5 ticks Adding and Spending.
        for (int kinds = 0; kinds < 8; ++kinds) {
            const bool adding = kinds & 1, prepaid = kinds & 2, spending = kinds & 4;
            open();
            // Unticking chk11 keeps the window open after a successful save, so isVisible() can be
            // checked every round. By default a save closes it.
            window->chk11->setChecked(false);
            window->cbb3->setCurrentIndex(mode);
            window->chk5->setChecked(adding);
            window->chk6->setChecked(prepaid);
            window->chk7->setChecked(spending);
            // Each round gets its own threshold, 10 * mode + kinds: mode 2 with kinds 7 stores 27.
            // A value left over from an earlier round cannot pass.
            window->edt1->setText(QStringLiteral("%1").arg(10 * mode + kinds));
            const QByteArray before = settingsFile();
            program.dialogs.clear();
            window->btn3->click();
            // Only modes 0 and 1 with no kind ticked are refused. Mode 2 saves even with kinds 0
            // and stores IsPrint 2.
            const bool refused = mode != 2 && kinds == 0;
            SCOPED_TRACE(QStringLiteral("mode %1 kinds %2").arg(mode).arg(kinds).toStdString());
            ASSERT_EQ(program.dialogs.records().size(), 1);
            if (refused) {
                EXPECT_EQ(program.dialogs.records()[0].text, QStringLiteral("启用小票打印功能请最低选择一个打印项目!"));
                EXPECT_EQ(program.dialogs.records()[0].countdownMs, 0);
                EXPECT_EQ(settingsFile(), before);
            } else {
                EXPECT_EQ(program.dialogs.records()[0].text, QStringLiteral("保存成功!"));
                EXPECT_EQ(printer("IsPrint"), QString::number(mode));
                EXPECT_EQ(printer("Adding"), adding ? QStringLiteral("1") : QStringLiteral("0"));
                EXPECT_EQ(printer("Prepaid"), prepaid ? QStringLiteral("1") : QStringLiteral("0"));
                EXPECT_EQ(printer("Spending"), spending ? QStringLiteral("1") : QStringLiteral("0"));
                EXPECT_EQ(remind("BalanceCondition"), QString::number(10 * mode + kinds));
            }
            EXPECT_TRUE(window->isVisible());
            // Closed before the next round's open() replaces the window.
            window->close();
        }
    }
}

// "007" is stored as 7 and "0" stays 0. Ticking chk7 keeps the receipt check from refusing the
// save with the default mode.
TEST_F(SystemConfigurationTest, ThresholdsAreSavedAsWholeNumbers)
{
    open();
    window->chk7->setChecked(true);
    window->edt1->setText(QStringLiteral("007"));
    window->edt2->setText(QStringLiteral("0"));
    window->edt3->setText(QStringLiteral("12345678"));
    window->edt4->setText(QStringLiteral("3"));
    window->btn3->click();
    EXPECT_EQ(remind("BalanceCondition"), QStringLiteral("7"));
    EXPECT_EQ(remind("TimeCondition"), QStringLiteral("0"));
    EXPECT_EQ(remind("ValidCondition"), QStringLiteral("12345678"));
    EXPECT_EQ(remind("BirthdayCondition"), QStringLiteral("3"));
    EXPECT_FALSE(window->isVisible()); // closes itself after saving by default
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

// Each case spoils one number box. The other edits (footer, chkStopCard, chk5) must not be written
// either, so the file bytes stay as they were. edt1 to edt4 are thresholds, where an empty text
// and "1.5" are refused. edt7 and edt9 are copy counts.
TEST_F(SystemConfigurationTest, BadNumbersRefuseTheWholeSave)
{
    struct Case
    {
        const char *box;
        QString text;
        QString refusal;
    };
    const QString threshold = QStringLiteral("对不起, 提醒条件必须为整数, 请重新输入!");
    const QString copies = QStringLiteral("对不起, 小票打印份数必须为整数!");
    for (const Case &c : {Case{"edt1", QString(), threshold}, Case{"edt4", QString(), threshold},
                          Case{"edt3", QStringLiteral("abc"), threshold}, Case{"edt2", QStringLiteral("1.5"), threshold},
                          Case{"edt7", QStringLiteral("x"), copies}, Case{"edt9", QString(), copies}}) {
        open();
        window->chk5->setChecked(true);
        window->edt6->setText(QStringLiteral("new footer"));
        window->chkStopCard->setChecked(true);
        // Finds the box by its object name, so the name in each case must match a QLineEdit in the
        // window.
        window->findChild<QLineEdit *>(QString::fromLatin1(c.box))->setText(c.text);
        const QByteArray before = settingsFile();
        program.dialogs.clear();
        window->btn3->click();
        EXPECT_EQ(program.dialogs.texts(), QStringList{c.refusal}) << c.box;
        EXPECT_EQ(settingsFile(), before) << c.box;
        EXPECT_TRUE(window->isVisible());
        window->close();
    }
}

// An empty settings file opens with its defaults. Saving it with one receipt kind ticked must
// produce the golden file byte for byte.
TEST_F(SystemConfigurationTest, EmptySettingsFileSavedMatchesTheGoldenFile)
{
    emptySettings();
    open();
    // What an empty file shows: receipts asked for, reminders on.
    EXPECT_EQ(window->cbb3->currentIndex(), 0);
    EXPECT_TRUE(window->chk1->isChecked());
    EXPECT_TRUE(window->chk2->isChecked());
    // Index -1 means nothing is chosen in cbb1 or cbb2. With no stored printer, cbb2 is not
    // editable.
    EXPECT_EQ(window->cbb1->currentIndex(), -1);
    EXPECT_EQ(window->cbb2->currentIndex(), -1);
    EXPECT_FALSE(window->cbb2->isEditable());
    EXPECT_TRUE(window->chk11->isChecked());
    EXPECT_EQ(window->edt7->text(), QStringLiteral("1"));

    window->chk7->setChecked(true);
    window->btn3->click();
    // The golden file is found next to this source file through __FILE__, not in the folder the
    // test runs from.
    const QString golden = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("SystemConfigurationEmpty.ini"));
    EXPECT_EQ(settingsFile().toStdString(), readFile(golden).toStdString());
}

// Traced values: stored IsPrint 7 shows index 2, AddingMode 3 shows cbb5 index 1, and ReadDevice 0
// shows cbb1 index 0. A stored printer name makes cbb2 editable and shows that name. MemberTime 0
// unticks chk3.
TEST_F(SystemConfigurationTest, ReadsWhatIsStored)
{
    program.setting(QStringLiteral("Printer"), QStringLiteral("SetPrint"), QStringLiteral("Receipt58"));
    program.setting(QStringLiteral("Printer"), QStringLiteral("IsPrint"), QStringLiteral("7"));
    program.setting(QStringLiteral("SMS"), QStringLiteral("AddingMode"), QStringLiteral("3"));
    program.setting(QStringLiteral("SMS"), QStringLiteral("AddingInfo"), QStringLiteral("欢迎@-"));
    program.setting(QStringLiteral("UserConfiguration"), QStringLiteral("ReadDevice"), QStringLiteral("0"));
    program.setting(QStringLiteral("RemindContent"), QStringLiteral("MemberTime"), QStringLiteral("0"));
    open();
    EXPECT_TRUE(window->cbb2->isEditable());
    EXPECT_EQ(window->cbb2->currentText(), QStringLiteral("Receipt58"));
    EXPECT_EQ(window->cbb3->currentIndex(), 2);
    EXPECT_EQ(window->cbb5->currentIndex(), 1);
    EXPECT_EQ(window->edt11->text(), QStringLiteral("欢迎@-"));
    EXPECT_EQ(window->cbb1->currentIndex(), 0);
    EXPECT_FALSE(window->chk3->isChecked());
    EXPECT_FALSE(window->edt7->isVisible());
}

// Closing writes only FormAutoClose for this window. Its unsaved edits, such as the footer, are
// dropped. The file does change, and the next window opens with chk11 unticked.
TEST_F(SystemConfigurationTest, ClosingRemembersOnlyTheAutoCloseBox)
{
    open();
    const QByteArray before = settingsFile();
    window->chk11->setChecked(false);
    window->edt6->setText(QStringLiteral("not saved"));
    window->close();
    EXPECT_EQ(program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("SystemConfiguration")),
              QStringLiteral("0"));
    EXPECT_EQ(printer("PrintAD1"), QString());
    EXPECT_NE(settingsFile(), before);
    open();
    EXPECT_FALSE(window->chk11->isChecked());
}

TEST_F(SystemConfigurationTest, SmsAccountButtonOpensTheAccountWindow)
{
    open();
    QString opened;
    // A zero-delay timer fires inside the modal loop that btn5 starts. It records the active modal
    // window's object name and closes it so click() returns.
    QTimer::singleShot(0, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            opened = w->objectName();
            w->close();
        }
    });
    window->btn5->click();
    EXPECT_EQ(opened, QStringLiteral("SMSAccount"));
    EXPECT_TRUE(window->isVisible());
}

// OpenTemplateEditor is replaced so the test sees which template would open. Answering no to the
// warning opens nothing. Answering yes opens AddMember.html, and both clicks showed the warning
// captioned 编辑警告.
TEST_F(SystemConfigurationTest, TemplateEditorOpensOnlyAfterTheWarning)
{
    // Static so the capture-free lambda can reach it. Only a lambda without captures converts to
    // the function pointer stored in OpenTemplateEditor.
    static QStringList opened;
    opened.clear();
    auto *saved = SystemConfiguration::OpenTemplateEditor;
    SystemConfiguration::OpenTemplateEditor = [](QWidget *, const QString &name) { opened << name; };
    open();
    program.dialogs.answer(false);
    window->btn9->click();
    EXPECT_TRUE(opened.isEmpty());
    program.dialogs.answer(true);
    window->btn9->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("AddMember.html")});
    ASSERT_EQ(program.dialogs.records().size(), 2);
    EXPECT_EQ(program.dialogs.records()[0].caption, QStringLiteral("编辑警告"));
    // The saved pointer is put back so later tests get the real editor.
    SystemConfiguration::OpenTemplateEditor = saved;
}

namespace {

// A fixed clock and login user make [d_date] and [CO] known values. The sink collects the print
// jobs that the receipt code sends.
class TemplateEditorTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Clock::setNow(QDateTime(QDate(2026, 5, 31), QTime(10, 20, 30)));
        Session::LoginUser = QStringLiteral("admin");
    }
    ReceiptSink sink;
};

} // namespace

// Traced placeholders: [H_UNIT] becomes UnitName, [d_date] becomes the clock as 2026/05/31
// 10:20:30, [CO] becomes the login user and [AD1] becomes PrintAD1. [AD2], which is unset, becomes
// empty, and [Unknown] is left as written. After saving, printing an AddMember receipt must give
// the same document as the preview.
TEST_F(TemplateEditorTest, PreviewEqualsThePrintedReceipt)
{
    program.setting(QStringLiteral("BasicConfiguration"), QStringLiteral("UnitName"), QStringLiteral("好运来超市"));
    program.setting(QStringLiteral("Printer"), QStringLiteral("PrintAD1"), QStringLiteral("谢谢惠顾"));
    program.setting(QStringLiteral("Printer"), QStringLiteral("IsPrint"), QStringLiteral("1"));
    program.setting(QStringLiteral("Printer"), QStringLiteral("Adding"), QStringLiteral("1"));

    TemplateEditor editor(QStringLiteral("AddMember.html"));
    editor.show();
    EXPECT_EQ(editor.mmoTemplate->toPlainText(),
              QString::fromUtf8(readFile(program.file(QStringLiteral("Report/AddMember.html")))));

    const QString edited = QStringLiteral("<h3>[H_UNIT]</h3><p>[d_date] [CO]</p><p>[AD1]|[AD2]</p><p>[Unknown]</p>");
    editor.mmoTemplate->setPlainText(edited);
    const QString preview = editor.previewDocument();
    EXPECT_EQ(preview, QStringLiteral("<h3>好运来超市</h3><p>2026/05/31 10:20:30 admin</p><p>谢谢惠顾|</p><p>[Unknown]</p>"));
    EXPECT_TRUE(editor.txtPreview->toPlainText().contains(QStringLiteral("好运来超市")));
    ASSERT_TRUE(editor.btnSaveClick());
    EXPECT_EQ(QString::fromUtf8(readFile(program.file(QStringLiteral("Report/AddMember.html")))), edited);

    // The printed AddMember receipt must reach the sink as exactly one job whose document equals
    // the preview.
    ReceiptRender::printReceipt(nullptr, ReceiptPrinting::AddMember({QString(), Session::LoginUser}, {}));
    ASSERT_EQ(sink.jobs.size(), 1);
    EXPECT_EQ(sink.jobs[0].document, preview);
}

// Switching kinds with unsaved edits asks first. Answering no loads Deposit.html and leaves
// AddMember.html's bytes unchanged. Closing with edits asks again, and answering yes saves
// Deposit.html before the window hides.
TEST_F(TemplateEditorTest, SwitchingKindsAsksToKeepChanges)
{
    TemplateEditor editor(QStringLiteral("AddMember.html"));
    editor.show();
    const QByteArray original = readFile(program.file(QStringLiteral("Report/AddMember.html")));
    editor.mmoTemplate->setPlainText(QStringLiteral("<p>changed</p>"));
    program.dialogs.answer(false); // do not save
    editor.cbbKind->setCurrentText(QStringLiteral("Deposit.html"));
    EXPECT_EQ(editor.templateName(), QStringLiteral("Deposit.html"));
    EXPECT_EQ(editor.mmoTemplate->toPlainText(),
              QString::fromUtf8(readFile(program.file(QStringLiteral("Report/Deposit.html")))));
    EXPECT_EQ(readFile(program.file(QStringLiteral("Report/AddMember.html"))), original);

    editor.mmoTemplate->setPlainText(QStringLiteral("<p>[S_PMONEY]</p>"));
    program.dialogs.answer(true); // save on closing
    editor.close();
    EXPECT_EQ(readFile(program.file(QStringLiteral("Report/Deposit.html"))), QByteArray("<p>[S_PMONEY]</p>"));
    EXPECT_FALSE(editor.isVisible());
}
