/*
 * Shows and saves the system settings: reminder thresholds, card reader, receipt printing, and the
 * text messages sent after spending, card opening and deposits. The constructor lays the widgets
 * out in four group boxes with a bottom bar, and showEvent calls FormShow once to load them from
 * the settings file. btn3Click checks every input before it hands all entries to
 * SettingsSaveWindow::save in a single call. done stores the auto-close choice on every way of
 * closing. The template editor is opened through the replaceable OpenTemplateEditor pointer, and
 * the SMS account dialog is opened modally from here.
 */
#include "SystemConfiguration.h"

#include "SMSAccount.h"
#include "foundation/SettingsSaveWindow.h"
#include "TemplateEditor.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

using Widgets::edit;
using Widgets::list;

const QString kPrinter = QStringLiteral("Printer");
const QString kRemind = QStringLiteral("RemindContent");
const QString kUser = QStringLiteral("UserConfiguration");
const QString kSms = QStringLiteral("SMS");
const QString kAutoClose = QStringLiteral("FormAutoClose");
// Index of the "no printing" entry of cbb3; btn3Click and FormShow both depend on the list's
// order.
constexpr int kNoPrinting = 2; // "不打印小票"

QCheckBox *box(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QCheckBox(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Keeps these buttons from taking Enter.
    b->setAutoDefault(false);
    return b;
}

// A copies box that is emptied becomes "0" when the focus leaves it.
class ZeroWhenEmpty : public QObject
{
public:
    using QObject::QObject;

protected:
    // Installed only on the copies boxes, so the cast to QLineEdit holds. Returning false lets the
    // box handle the focus-out as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            auto *e = static_cast<QLineEdit *>(watched);
            if (e->text().isEmpty())
                e->setText(QStringLiteral("0"));
        }
        return false;
    }
};

// A whole number typed into a box ("007" is 7).
bool wholeNumber(const QLineEdit *e, int &value)
{
    // One to nine digits with optional spaces around them. The cap keeps toInt within int: nine
    // digits reach at most 999999999. " 42 " gives 42; empty, "-1" and "1.5" fail.
    static const QRegularExpression digits(QStringLiteral(R"(^\s*\d{1,9}\s*$)"));
    if (!digits.match(e->text()).hasMatch())
        return false;
    value = e->text().trimmed().toInt();
    return true;
}

void openTemplateEditor(QWidget *parent, const QString &templateName)
{
    // exec blocks until the editor closes; the editor is destroyed on return.
    TemplateEditor editor(templateName, parent);
    editor.exec();
}

} // namespace

// Defaults to the modal editor above and can be reassigned, for example by tests.
void (*SystemConfiguration::OpenTemplateEditor)(QWidget *, const QString &) = &openTemplateEditor;

SystemConfiguration::SystemConfiguration(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SystemConfiguration"));
    setWindowTitle(QStringLiteral("系统参数配置"));
    resize(489, 721);

    auto *title = new QLabel(QStringLiteral("系统参数配置"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    big.setPointSize(18);
    big.setBold(true);
    title->setFont(big);

    // ---- Other settings
    auto *other = new QGroupBox(QStringLiteral("其他设置 "), this);
    auto *otherGrid = new QGridLayout(other);
    // Shared by the four threshold boxes. It accepts only digits but also accepts empty, which
    // btn3Click then refuses.
    auto *threshold = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this);
    // Each reminder fills one grid row: switch, text before, eight-character number box, text
    // after.
    const auto reminder = [&](int row, QCheckBox *&check, const char *checkName, const QString &caption,
                              QLineEdit *&number, const char *numberName, const QString &before,
                              const QString &after) {
        check = box(other, checkName, caption);
        number = edit(other, numberName, 8);
        number->setValidator(threshold);
        otherGrid->addWidget(check, row, 0);
        otherGrid->addWidget(new QLabel(before, other), row, 1);
        otherGrid->addWidget(number, row, 2);
        otherGrid->addWidget(new QLabel(after, other), row, 3);
    };
    reminder(0, chk2, "chk2", QStringLiteral("会员余额不足提醒"), edt1, "edt1", QStringLiteral("储值余额少于"),
             QStringLiteral("元 提醒"));
    reminder(1, chk3, "chk3", QStringLiteral("会员余次不足提醒"), edt2, "edt2", QStringLiteral("消费余次少于"),
             QStringLiteral("次 提醒"));
    reminder(2, chk4, "chk4", QStringLiteral("会员即将到期提醒"), edt3, "edt3", QStringLiteral("会员到期之前"),
             QStringLiteral("天 提醒"));
    reminder(3, chk1, "chk1", QStringLiteral("会员生日提醒"), edt4, "edt4", QStringLiteral("会员生日之前"),
             QStringLiteral("天 提醒"));
    chkStopCard = box(other, "chkStopCard", QStringLiteral("允许停用卡片换卡"));
    otherGrid->addWidget(chkStopCard, 4, 0);

    // ---- Card reader
    auto *reader = new QGroupBox(QStringLiteral(" 读卡设备 "), this);
    // A single entry; FormShow selects it only when ReadDevice is 0.
    cbb1 = list(reader, "cbb1", {QStringLiteral("感应式IC卡读写器(QX-KV-U)")});
    (new QHBoxLayout(reader))->addWidget(cbb1);

    // ---- Printing
    auto *printing = new QGroupBox(QStringLiteral(" 打印设置 "), this);
    auto *printGrid = new QGridLayout(printing);
    cbb2 = list(printing, "cbb2", {});
    cbb3 = list(printing, "cbb3",
                {QStringLiteral("提示是否打印小票"), QStringLiteral("直接打印小票"), QStringLiteral("不打印小票")});
    edt6 = edit(printing, "edt6", 36);
    edt5 = edit(printing, "edt5", 100);
    chk5 = box(printing, "chk5", QStringLiteral("打印添加会员小票"));
    chk6 = box(printing, "chk6", QStringLiteral("打印会员充值小票"));
    chk7 = box(printing, "chk7", QStringLiteral("打印会员消费小票"));
    // Allows empty or one digit from 1 to 9. An empty box becomes "0" on focus-out through
    // ZeroWhenEmpty, whose parent is the box itself.
    auto *copies = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9]?")), this);
    for (QLineEdit **e : {&edt9, &edt8, &edt7}) {
        // The name is picked by comparing the pointer's address with each member's.
        const char *name = e == &edt9 ? "edt9" : e == &edt8 ? "edt8" : "edt7";
        *e = edit(printing, name, 1);
        (*e)->setValidator(copies);
        (*e)->installEventFilter(new ZeroWhenEmpty(*e));
        (*e)->setEnabled(false);
        (*e)->hide();
    }
    btn9 = button(printing, "btn9", QStringLiteral("编辑模板(&M)"));
    printGrid->addWidget(new QLabel(QStringLiteral("选择打印机："), printing), 0, 0);
    printGrid->addWidget(cbb2, 0, 1, 1, 2);
    printGrid->addWidget(new QLabel(QStringLiteral("是否打印小票："), printing), 1, 0);
    printGrid->addWidget(cbb3, 1, 1, 1, 2);
    printGrid->addWidget(new QLabel(QStringLiteral("小票脚注1："), printing), 2, 0);
    printGrid->addWidget(edt6, 2, 1, 1, 2);
    printGrid->addWidget(new QLabel(QStringLiteral("小票脚注2："), printing), 3, 0);
    printGrid->addWidget(edt5, 3, 1, 1, 2);
    printGrid->addWidget(chk5, 4, 0);
    printGrid->addWidget(chk6, 4, 1);
    printGrid->addWidget(chk7, 4, 2);
    printGrid->addWidget(btn9, 5, 2);

    // ---- Text messages
    auto *sms = new QGroupBox(QStringLiteral(" 短信配置 "), this);
    auto *smsGrid = new QGridLayout(sms);
    const QStringList modes = {QStringLiteral("提醒发送"), QStringLiteral("立即发送")};
    const QString hint = QStringLiteral("70字为一条短信,超过70字按照67字/条按条计费,最多为300字.");
    // Each message takes two grid rows, row*2 for switch and mode and row*2+1 for the text, so the
    // three messages fill rows 0 to 5 before the legend (row 6) and the warning (row 7).
    const auto message = [&](int row, QCheckBox *&check, const char *checkName, const QString &caption,
                             QComboBox *&mode, const char *modeName, QLineEdit *&text, const char *textName) {
        check = box(sms, checkName, caption);
        mode = list(sms, modeName, modes);
        // Messages are capped at 300 characters, matching the tooltip's limit.
        text = edit(sms, textName, 300);
        text->setToolTip(hint);
        smsGrid->addWidget(check, row * 2, 0);
        smsGrid->addWidget(mode, row * 2, 1);
        smsGrid->addWidget(new QLabel(QStringLiteral("短信内容："), sms), row * 2 + 1, 0);
        smsGrid->addWidget(text, row * 2 + 1, 1, 1, 2);
    };
    message(0, chk8, "chk8", QStringLiteral("消费后发送短信"), cbb4, "cbb4", edt10, "edt10");
    message(1, chk9, "chk9", QStringLiteral("开卡后发送短信"), cbb5, "cbb5", edt11, "edt11");
    message(2, chk10, "chk10", QStringLiteral("存款后发送短信"), cbb6, "cbb6", edt12, "edt12");
    smsGrid->addWidget(new QLabel(QStringLiteral("\"&\"为消费或存款金额, \"#\"为余额, \"@\"为会员编号, \"-\"为会员姓名"),
                                  sms),
                       6, 0, 1, 3);
    auto *warning = new QLabel(QStringLiteral("根据相关通知，群发短信不能发送下类信息：营销（具有盈利性、广告性）短信。如有\n"
                                              "违反，您的帐号则立即清空短信条数并关闭帐户。"),
                               sms);
    warning->setStyleSheet(QStringLiteral("color: red"));
    smsGrid->addWidget(warning, 7, 0, 1, 3);
    btn5 = button(sms, "btn5", QStringLiteral("短信帐号(&A)"));
    // Sits in row 0 next to the first message's mode list.
    smsGrid->addWidget(btn5, 0, 2);

    // ---- Bottom bar
    btn3 = button(this, "btn3", QStringLiteral("保  存(&S)"));
    chk11 = box(this, "chk11", QStringLiteral("自动关闭窗口"));
    auto *bar = new QHBoxLayout;
    bar->addWidget(chk11);
    bar->addStretch();
    bar->addWidget(btn3);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(other);
    layout->addWidget(reader);
    layout->addWidget(printing);
    layout->addWidget(sms);
    layout->addLayout(bar);

    connect(btn3, &QPushButton::clicked, this, &SystemConfiguration::btn3Click);
    connect(btn5, &QPushButton::clicked, this, &SystemConfiguration::btn5Click);
    connect(btn9, &QPushButton::clicked, this, &SystemConfiguration::btn9Click);
}

void SystemConfiguration::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void SystemConfiguration::FormShow()
{
    // The list is rebuilt from the installed printers.
    cbb2->clear();
    cbb2->addItems(QPrinterInfo::availablePrinterNames());

    auto ini = FunctionLibrary::SysconfigRun();
    const QString printer = ini->readString(kPrinter, QStringLiteral("SetPrint"), QString());
    // An empty saved name leaves the list read-only with nothing selected. Otherwise it becomes
    // editable so that a saved name missing from the installed printers still shows as the current
    // text.
    if (printer.isEmpty()) {
        cbb2->setEditable(false);
        cbb2->setCurrentIndex(-1);
    } else {
        cbb2->setEditable(true);
        cbb2->setCurrentText(printer);
    }
    // A missing mode means "ask", as the printing windows read it; a value
    // they take as "never" shows as "不打印小票".
    const int mode = ini->readInteger(kPrinter, QStringLiteral("IsPrint"), 0);
    // Example: IsPrint 0 or 1 selects that entry; 2, 5 or -1 selects "no printing".
    cbb3->setCurrentIndex(mode == 0 || mode == 1 ? mode : kNoPrinting);
    edt6->setText(ini->readString(kPrinter, QStringLiteral("PrintAD1"), QString()));
    edt5->setText(ini->readString(kPrinter, QStringLiteral("PrintAD2"), QString()));
    chk7->setChecked(ini->readBool(kPrinter, QStringLiteral("Spending"), false));
    // A missing copies count shows as "1".
    edt7->setText(ini->readString(kPrinter, QStringLiteral("SpendingCopies"), QStringLiteral("1")));
    chk6->setChecked(ini->readBool(kPrinter, QStringLiteral("Prepaid"), false));
    edt8->setText(ini->readString(kPrinter, QStringLiteral("PrepaidCopies"), QStringLiteral("1")));
    chk5->setChecked(ini->readBool(kPrinter, QStringLiteral("Adding"), false));
    edt9->setText(ini->readString(kPrinter, QStringLiteral("AddingCopies"), QStringLiteral("1")));

    // The default of 1 leaves the list with nothing selected.
    cbb1->setCurrentIndex(ini->readInteger(kUser, QStringLiteral("ReadDevice"), 1) == 0 ? 0 : -1);

    // Missing switches show as the reminder lists read them: on.
    chk2->setChecked(ini->readBool(kRemind, QStringLiteral("MemberBalance"), true));
    edt1->setText(ini->readString(kRemind, QStringLiteral("BalanceCondition"), QStringLiteral("50")));
    chk3->setChecked(ini->readBool(kRemind, QStringLiteral("MemberTime"), true));
    edt2->setText(ini->readString(kRemind, QStringLiteral("TimeCondition"), QStringLiteral("5")));
    chk4->setChecked(ini->readBool(kRemind, QStringLiteral("MemberValid"), true));
    edt3->setText(ini->readString(kRemind, QStringLiteral("ValidCondition"), QStringLiteral("30")));
    chk1->setChecked(ini->readBool(kRemind, QStringLiteral("MemberBirthday"), true));
    edt4->setText(ini->readString(kRemind, QStringLiteral("BirthdayCondition"), QStringLiteral("30")));
    chkStopCard->setChecked(ini->readBool(kUser, QStringLiteral("StopCard"), false));

    // 0 selects the first mode and any other stored number selects the second.
    const auto messageMode = [&](QComboBox *c, const QString &key) {
        c->setCurrentIndex(ini->readInteger(kSms, key, 0) == 0 ? 0 : 1);
    };
    chk8->setChecked(ini->readBool(kSms, QStringLiteral("SpendingSend"), false));
    messageMode(cbb4, QStringLiteral("SpendingMode"));
    edt10->setText(ini->readString(kSms, QStringLiteral("SpendingInfo"), QString()));
    chk9->setChecked(ini->readBool(kSms, QStringLiteral("AddingSend"), false));
    messageMode(cbb5, QStringLiteral("AddingMode"));
    edt11->setText(ini->readString(kSms, QStringLiteral("AddingInfo"), QString()));
    chk10->setChecked(ini->readBool(kSms, QStringLiteral("PrepaidSend"), false));
    messageMode(cbb6, QStringLiteral("PrepaidMode"));
    edt12->setText(ini->readString(kSms, QStringLiteral("PrepaidInfo"), QString()));

    // Auto-close is on unless turned off.
    chk11->setChecked(ini->readBool(kAutoClose, QStringLiteral("SystemConfiguration"), true));
}

void SystemConfiguration::btn3Click()
{
    // Everything is checked before anything is written.
    if (cbb3->currentIndex() != kNoPrinting && !chk5->isChecked() && !chk6->isChecked() && !chk7->isChecked()) {
        Dialogs::information(this, QStringLiteral("启用小票打印功能请最低选择一个打印项目!"));
        return;
    }
    int balance = 0, times = 0, valid = 0, birthday = 0;
    // Each value is parsed into its own local. The first box that fails gets the focus and nothing
    // is saved.
    for (auto [e, value] : {std::pair{edt1, &balance}, {edt2, &times}, {edt3, &valid}, {edt4, &birthday}}) {
        if (!wholeNumber(e, *value)) {
            Dialogs::information(this, QStringLiteral("对不起, 提醒条件必须为整数, 请重新输入!"));
            e->setFocus();
            return;
        }
    }
    int copies = 0;
    // Only the validity is kept here. The counts are saved below as their trimmed text, and no box
    // is focused because they are hidden.
    for (QLineEdit *e : {edt7, edt8, edt9}) {
        if (!wholeNumber(e, copies)) {
            Dialogs::information(this, QStringLiteral("对不起, 小票打印份数必须为整数!"));
            return;
        }
    }
    // A settings value is one line: a pasted text of several lines is
    // refused in its own box.
    for (auto [e, name] : {std::pair{edt6, QStringLiteral("小票脚注1")}, {edt5, QStringLiteral("小票脚注2")},
                           {edt10, QStringLiteral("消费后发送短信的短信内容")},
                           {edt11, QStringLiteral("开卡后发送短信的短信内容")},
                           {edt12, QStringLiteral("存款后发送短信的短信内容")}}) {
        if (e->text().contains(QLatin1Char('\n')) || e->text().contains(QLatin1Char('\r'))) {
            Dialogs::information(this, QStringLiteral("对不起, \"%1\"不能换行, 请改为一行后再保存!").arg(name));
            e->setFocus();
            return;
        }
    }

    using namespace SettingsSave;
    // All entries are given in one call. Reminder thresholds go as the parsed numbers, so "007" is
    // stored as 7, and IsPrint and the message modes go as list indexes.
    const bool saved = SettingsSaveWindow::save(
        this, {
                  textEntry(kPrinter, QStringLiteral("SetPrint"), cbb2->currentText()),
                  intEntry(kPrinter, QStringLiteral("IsPrint"), cbb3->currentIndex()),
                  textEntry(kPrinter, QStringLiteral("PrintAD1"), edt6->text()),
                  textEntry(kPrinter, QStringLiteral("PrintAD2"), edt5->text()),
                  boolEntry(kPrinter, QStringLiteral("Spending"), chk7->isChecked()),
                  textEntry(kPrinter, QStringLiteral("SpendingCopies"), edt7->text().trimmed()),
                  boolEntry(kPrinter, QStringLiteral("Prepaid"), chk6->isChecked()),
                  textEntry(kPrinter, QStringLiteral("PrepaidCopies"), edt8->text().trimmed()),
                  boolEntry(kPrinter, QStringLiteral("Adding"), chk5->isChecked()),
                  textEntry(kPrinter, QStringLiteral("AddingCopies"), edt9->text().trimmed()),

                  boolEntry(kRemind, QStringLiteral("MemberBalance"), chk2->isChecked()),
                  intEntry(kRemind, QStringLiteral("BalanceCondition"), balance),
                  boolEntry(kRemind, QStringLiteral("MemberTime"), chk3->isChecked()),
                  intEntry(kRemind, QStringLiteral("TimeCondition"), times),
                  boolEntry(kRemind, QStringLiteral("MemberValid"), chk4->isChecked()),
                  intEntry(kRemind, QStringLiteral("ValidCondition"), valid),
                  boolEntry(kRemind, QStringLiteral("MemberBirthday"), chk1->isChecked()),
                  intEntry(kRemind, QStringLiteral("BirthdayCondition"), birthday),
                  boolEntry(kUser, QStringLiteral("StopCard"), chkStopCard->isChecked()),

                  boolEntry(kSms, QStringLiteral("SpendingSend"), chk8->isChecked()),
                  intEntry(kSms, QStringLiteral("SpendingMode"), cbb4->currentIndex()),
                  textEntry(kSms, QStringLiteral("SpendingInfo"), edt10->text()),
                  boolEntry(kSms, QStringLiteral("AddingSend"), chk9->isChecked()),
                  intEntry(kSms, QStringLiteral("AddingMode"), cbb5->currentIndex()),
                  textEntry(kSms, QStringLiteral("AddingInfo"), edt11->text()),
                  boolEntry(kSms, QStringLiteral("PrepaidSend"), chk10->isChecked()),
                  intEntry(kSms, QStringLiteral("PrepaidMode"), cbb6->currentIndex()),
                  textEntry(kSms, QStringLiteral("PrepaidInfo"), edt12->text()),
              });
    // On a failed save the dialog stays open without the success note.
    if (!saved)
        return;
    Dialogs::note(this, QStringLiteral("保存成功!"));
    // The window closes only when auto-close is ticked; otherwise it stays open after the note.
    if (chk11->isChecked())
        accept();
}

void SystemConfiguration::btn5Click()
{
    // Modal child dialog; it reads and writes the [SMS] account keys itself.
    SMSAccount account(this);
    account.exec();
}

void SystemConfiguration::btn9Click()
{
    // Nothing opens unless the warning is confirmed.
    if (!Dialogs::question(this,
                           QStringLiteral("本软件票据打印功能提供打印模板编辑的方法! 但需要具有一定相关知识者方可进行编辑, "
                                          "错误的操作极易引起本软件票据打印功能失效! 要继续编辑吗?"),
                           QStringLiteral("编辑警告")))
        return;
    // Only the add-member receipt template is opened from here.
    OpenTemplateEditor(this, ReceiptPrinting::AddMemberKind.templateName);
}

void SystemConfiguration::done(int result)
{
    // Runs on save-and-close, Esc and the window's close alike, so the auto-close choice is handed
    // to saveChanged even when the other settings are not saved.
    SettingsSaveWindow::saveChanged(this, {SettingsSave::boolEntry(kAutoClose, QStringLiteral("SystemConfiguration"),
                                                                   chk11->isChecked())});
    QDialog::done(result);
}
