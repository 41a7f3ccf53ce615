/*
 * Edits the SMS account and key kept in the [SMS] section of the settings and asks the gateway for
 * the account's balance. The constructor builds the widgets, showEvent fills them from the
 * settings once on the first show, btn3Click writes both values back together, and btn1Click posts
 * a balance query. parseBalance turns the reply into a remaining-messages text and a result code,
 * which SMSStatus maps to a message.
 */
#include "SMSAccount.h"

#include "foundation/SettingsSave.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/TextMessage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
const QString kSms = QStringLiteral("SMS");
// Serves both as the label's starting text and as the prefix of the balance text that parseBalance
// builds.
const QString kRemaining = QStringLiteral("剩余信息量：");

// The longest leading part of `text` that reads as a decimal number
// ("5.00" of the five characters 5.00").
bool leadingNumber(const QString &text, double &value)
{
    // Anchored at the start: digits, then optionally a dot and more digits. "12.3x" gives "12.3"
    // and "12." gives "12."; text that starts with anything but a digit fails.
    static const QRegularExpression number(QStringLiteral(R"(^\d+(\.\d*)?)"));
    const auto m = number.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    // The value comes from Decimal::value, so a match it cannot convert still returns false.
    value = Decimal::value(m.captured(0), &ok);
    return ok;
}
} // namespace

SMSAccount::SMSAccount(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SMSAccount"));
    setWindowTitle(QStringLiteral("短信帐号配置"));
    setFixedSize(281, 310);

    auto *title = new QLabel(QStringLiteral("短信帐号配置"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    big.setPointSize(16);
    big.setBold(true);
    title->setFont(big);

    edt1 = new QLineEdit(this);
    edt1->setObjectName(QStringLiteral("edt1"));
    // The account is capped at 24 characters and the key at 32.
    edt1->setMaxLength(24);
    edt2 = new QLineEdit(this);
    edt2->setObjectName(QStringLiteral("edt2"));
    edt2->setMaxLength(32);
    edt2->setEchoMode(QLineEdit::Password);
    Label3 = new QLabel(kRemaining, this);
    Label3->setObjectName(QStringLiteral("Label3"));

    btn1 = new QPushButton(QStringLiteral("获取短信余数"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setAutoDefault(false);
    btn3 = new QPushButton(QStringLiteral("保存密码 (&S)"), this);
    btn3->setObjectName(QStringLiteral("btn3"));
    // Enter triggers save; the other two buttons are kept from becoming the default.
    btn3->setDefault(true);
    btn2 = new QPushButton(QStringLiteral("返  回 (&E)"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("短信帐号："), edt1);
    form->addRow(QStringLiteral("短信密码："), edt2);
    auto *bar = new QHBoxLayout;
    bar->addWidget(btn3);
    bar->addWidget(btn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addLayout(form);
    layout->addWidget(Label3);
    layout->addWidget(btn1);
    layout->addStretch();
    layout->addLayout(bar);

    connect(btn1, &QPushButton::clicked, this, &SMSAccount::btn1Click);
    connect(btn3, &QPushButton::clicked, this, &SMSAccount::btn3Click);
    // Back closes without writing anything.
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
}

void SMSAccount::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The guard loads the settings only on the first show, so reopening the same dialog keeps what
    // was typed.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void SMSAccount::FormShow()
{
    auto ini = FunctionLibrary::SysconfigRun();
    // A missing key shows as an empty box.
    edt1->setText(ini->readString(kSms, QStringLiteral("SMSA"), QString()));
    edt2->setText(ini->readString(kSms, QStringLiteral("SMSP"), QString()));
}

void SMSAccount::btn3Click()
{
    // Both keys go in one writeAll call; on failure the failure text is shown and the success
    // message is skipped.
    if (!SettingsSave::writeAll({SettingsSave::textEntry(kSms, QStringLiteral("SMSA"), edt1->text()),
                                 SettingsSave::textEntry(kSms, QStringLiteral("SMSP"), edt2->text())})) {
        Dialogs::information(this, SettingsSave::failureText());
        return;
    }
    Dialogs::plain(this, QStringLiteral("保存成功！"));
}

QString SMSAccount::SMSStatus(int code)
{
    switch (code) {
    case 1: return QStringLiteral("认证成功！");
    case 0: return QStringLiteral("帐户格式不正确！");
    case -1: return QStringLiteral("服务器拒绝(速度过快、限时或绑定IP不对等)！");
    case -2: return QStringLiteral("密钥不正确！");
    case -3: return QStringLiteral("密钥已锁定！");
    case -4: return QStringLiteral("参数不正确！");
    case -5: return QStringLiteral("无此帐户！");
    case -6: return QStringLiteral("帐户已锁定或已过期！");
    case -7: return QStringLiteral("帐户未开启接口发送！");
    case -8: return QStringLiteral("不可使用该通道组！");
    case -9: return QStringLiteral("帐户余额不足!");
    case -10: return QStringLiteral("内部错误！");
    case -11: return QStringLiteral("扣费失败！");
    default: return QStringLiteral("对不起，未知错误码!");
    }
}

SMSAccount::Balance SMSAccount::parseBalance(const QString &reply)
{
    Balance out;
    // Remaining messages: the first digit of the remain value and the four
    // characters after it, times ten. A value shorter than that (remain="100")
    // gives nothing; one whose closing quotation mark falls among the five
    // (remain="5.00") counts by the number in front of the mark.
    static const QRegularExpression remain(QStringLiteral(R"re(remain="(.*?)")re"));
    // Each dot matches any character, the closing quotation mark included, which is why a short
    // value can still give five characters.
    static const QRegularExpression five(QStringLiteral(R"(\d....)"));
    const auto r = remain.match(reply);
    if (r.hasMatch()) {
        // Example: for remain="123.45" the full match is searched, the five characters are
        // "123.4", leadingNumber reads 123.4 and the text shows 1234.
        const auto f = five.match(r.captured(0));
        double value = 0;
        if (f.hasMatch() && leadingNumber(f.captured(0), value))
            out.remaining = kRemaining + Decimal::text(value * 10) + QStringLiteral(" 条");
    }
    // Result code: inside result="…" when there is one, else anywhere.
    static const QRegularExpression result(QStringLiteral(R"re(result=".+")re"));
    static const QRegularExpression number(QStringLiteral(R"(-?\d+)"));
    const auto m = result.match(reply);
    // Without result="…" any number in the reply, such as the remain value, is taken as the code.
    const QString scope = m.hasMatch() ? m.captured(0) : reply;
    const auto n = number.match(scope);
    if (n.hasMatch()) {
        bool ok = false;
        // A run of digits that does not fit an int fails toInt and falls back to 2, which
        // SMSStatus reports as unknown.
        const int code = n.captured(0).toInt(&ok);
        out.hasResult = true;
        out.result = ok ? code : 2; // too long for a code: an unknown one
    }
    return out;
}

void SMSAccount::btn1Click()
{
    // The key travels only in the request body; it is never logged or shown.
    const TextMessage::Reply reply = TextMessage::post({{QStringLiteral("action"), QStringLiteral("getBalance")},
                                                        {QStringLiteral("ac"), edt1->text().trimmed()},
                                                        {QStringLiteral("authkey"), edt2->text().trimmed()}});
    // A failed post shows the connection error and leaves the label as it was.
    if (!reply.ok) {
        Dialogs::information(this, QStringLiteral("对不起, 无法连接短信服务器: ") + reply.error);
        return;
    }
    const Balance balance = parseBalance(reply.text);
    // A reply without a usable remain value leaves the label's previous text.
    if (!balance.remaining.isEmpty())
        Label3->setText(balance.remaining);
    // Any result code found, success included, is reported in a message box.
    if (balance.hasResult)
        Dialogs::information(this, SMSStatus(balance.result));
}
