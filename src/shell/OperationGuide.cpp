/*
 * Runs the first-use guide dialog: a row of nine step buttons, a fixed picture of the cash-desk
 * flow, and a "don't show again" box with a leave button. The first eight buttons each carry a
 * main-menu item name from steps() and pass it to stepClick, which asks MainWindowLink to open
 * that item. The ninth button accepts the dialog and the leave button rejects it. The box is read
 * from the system settings on the first show and written back in done, so every way of closing
 * stores it. UmCheckFirstRun reads the same setting to decide whether the guide opens at all.
 */
#include "OperationGuide.h"

#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/MainWindowLink.h"
#include "foundation/SettingsSaveWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kAutoClose = QStringLiteral("FormAutoClose");
const QString kGuide = QStringLiteral("operationguide");

QLabel *arrow(QWidget *parent)
{
    auto *a = new QLabel(QStringLiteral("➜"), parent);
    a->setAlignment(Qt::AlignCenter);
    return a;
}
} // namespace

// Order matters: entry i names the button made at position i in the constructor and the item that
// button opens. Both constructor loops read exactly the first eight entries, so the list must keep
// at least eight.
const QList<QPair<QString, QString>> &OperationGuide::steps()
{
    static const QList<QPair<QString, QString>> steps = {
        {QStringLiteral("btn2"), QStringLiteral("N21")}, {QStringLiteral("btn3"), QStringLiteral("N14")},
        {QStringLiteral("btn4"), QStringLiteral("N24")}, {QStringLiteral("btn5"), QStringLiteral("N19")},
        {QStringLiteral("btn6"), QStringLiteral("N94")}, {QStringLiteral("btn7"), QStringLiteral("N23")},
        {QStringLiteral("btn8"), QStringLiteral("N32")}, {QStringLiteral("btn9"), QStringLiteral("N60")},
    };
    return steps;
}

OperationGuide::OperationGuide(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OperationGuide"));
    setWindowTitle(QStringLiteral("操作向导"));
    setFixedSize(846, 465);

    auto *top = new QLabel(QStringLiteral("请按以下步骤使用软件"), this);
    QFont big = top->font();
    big.setPointSize(16);
    big.setBold(true);
    top->setFont(big);

    auto *first = new QGroupBox(QStringLiteral("第一次使用请按以下步骤操作"), this);
    auto *row = new QHBoxLayout(first);
    row->addWidget(new QLabel(QStringLiteral("打开软件"), first));
    const QStringList captions = {QStringLiteral("&1 本店信息"), QStringLiteral("&2 用户管理"), QStringLiteral("&3 会员设置"),
                                  QStringLiteral("&4 系统参数"), QStringLiteral("&5 用户参数"), QStringLiteral("&6 商品管理"),
                                  QStringLiteral("&7 商品入库"), QStringLiteral("&8 会员开卡"), QStringLiteral("&9 前台收银")};
    // Nine slots. Indexes 0-7 pair with steps() by position. Index 8 is btn1, which gets its own
    // name and closes the guide instead of opening an item.
    QPushButton **buttons[] = {&btn2, &btn3, &btn4, &btn5, &btn6, &btn7, &btn8, &btn9, &btn1};
    for (int i = 0; i < 9; ++i) {
        auto *b = new QPushButton(captions[i], first);
        b->setObjectName(i < 8 ? steps()[i].first : QStringLiteral("btn1"));
        b->setFlat(true);
        b->setAutoDefault(false);
        *buttons[i] = b;
        // The arrow is added before each button, so the row reads "打开软件 ➜ &1 ... ➜ &9" with no
        // arrow after the last button.
        row->addWidget(arrow(first));
        row->addWidget(b);
    }
    btn5->setToolTip(QStringLiteral("(会员卡类别,充值方式,打印设置)"));

    auto *flow = new QGroupBox(QStringLiteral("收银流程图"), this);
    auto *flowText = new QLabel(QStringLiteral("会员刷卡 / 输入会员编号  ➜  选择商品  ➜  结算收款  ➜  打印小票  ➜  发送短信"), flow);
    flowText->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(flow))->addWidget(flowText);

    chk1 = new QCheckBox(QStringLiteral("下次登录不显示本界面"), this);
    chk1->setObjectName(QStringLiteral("chk1"));
    btn11 = new QPushButton(QStringLiteral("退  出 (&E)"), this);
    btn11->setObjectName(QStringLiteral("btn11"));
    btn11->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chk1);
    bottom->addStretch();
    bottom->addWidget(btn11);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(first);
    layout->addWidget(flow, 1);
    layout->addLayout(bottom);

    for (int i = 0; i < 8; ++i) {
        const QString item = steps()[i].second;
        // item is captured by value, so each lambda keeps its own copy. For example, btn2's lambda
        // always opens "N21".
        connect(*buttons[i], &QPushButton::clicked, this, [this, item] { stepClick(item); });
    }
    connect(btn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn11, &QPushButton::clicked, this, &QDialog::reject);
}

void OperationGuide::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the dialog is shown. The flag limits FormShow to the first
    // one, so showing the dialog again does not overwrite an edited box.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void OperationGuide::FormShow()
{
    // The default is true when the key is missing, so the box starts ticked.
    chk1->setChecked(FunctionLibrary::SysconfigRun()->readBool(kAutoClose, kGuide, true));
}

void OperationGuide::stepClick(const QString &item)
{
    // The menu item opens its window as the main menu does.
    if (!MainWindowLink::openMenuItem(item, this))
        Dialogs::note(this, QStringLiteral("当前用户无此权限!"));
}

void OperationGuide::done(int result)
{
    // This runs before QDialog::done, so the box is saved whether the guide was accepted, rejected
    // or closed with Esc.
    SettingsSaveWindow::saveChanged(this, {SettingsSave::boolEntry(kAutoClose, kGuide, chk1->isChecked())});
    QDialog::done(result);
}

void OperationGuide::UmCheckFirstRun(QWidget *mainWindow)
{
    // Because the default is true, a missing key means the guide is not shown. It opens only when
    // the stored value is false, that is, after an earlier close with the box unticked.
    const bool due = !FunctionLibrary::SysconfigRun()->readBool(kAutoClose, kGuide, true);
    // The main window is made fully opaque whatever the setting says, before deciding whether to
    // show the guide.
    mainWindow->setWindowOpacity(1);
    if (!due)
        return;
    OperationGuide guide(mainWindow);
    guide.exec();
}
