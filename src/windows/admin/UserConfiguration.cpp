/*
 * Edits the counter's user options kept in the system configuration file. The first show reads six
 * flags into the boxes. Save writes five of them to [UserConfiguration] through
 * SettingsSaveWindow::save and closes the dialog when the auto-close box is ticked. The auto-close
 * flag is handed over separately in done, on every close. Unticking chk1 clears chk6, which the
 * user can never tick because it stays disabled.
 */
#include "UserConfiguration.h"

#include "foundation/SettingsSaveWindow.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// kUser names the options' section; kAutoClose names the section of per-window auto-close flags,
// keyed by window name.
const QString kUser = QStringLiteral("UserConfiguration");
const QString kAutoClose = QStringLiteral("FormAutoClose");

// Creates a check box with a caption and the object name given as Latin-1 text.
QCheckBox *box(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QCheckBox(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
} // namespace

UserConfiguration::UserConfiguration(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UserConfiguration"));
    setWindowTitle(QStringLiteral("用户参数配置"));
    setFixedSize(503, 271);

    auto *title = new QLabel(QStringLiteral("用户参数配置"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    big.setPointSize(18);
    big.setBold(true);
    title->setFont(big);

    chk1 = box(this, "chk1", QStringLiteral("显示找零窗口"));
    chk2 = box(this, "chk2", QStringLiteral("登录后直接显示收银台"));
    chk3 = box(this, "chk3", QStringLiteral("库存为零亦允许顾客消费"));
    chk5 = box(this, "chk5", QStringLiteral("允许收银员编辑消费金额"));
    chk6 = box(this, "chk6", QStringLiteral("启用联合收费模式"));
    // Never enabled, so chk6 only ever shows the stored value or is cleared through chk1.
    chk6->setEnabled(false);
    chk4 = box(this, "chk4", QStringLiteral("自动关闭窗口"));

    btn3 = new QPushButton(QStringLiteral("保  存(&S)"), this);
    btn3->setObjectName(QStringLiteral("btn3"));
    btn1 = new QPushButton(QStringLiteral("返  回(&E)"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(chk1, 0, 0);
    grid->addWidget(chk2, 0, 1);
    grid->addWidget(chk3, 1, 0);
    grid->addWidget(chk5, 1, 1);
    grid->addWidget(chk6, 2, 0);
    auto *bar = new QHBoxLayout;
    bar->addWidget(chk4);
    bar->addStretch();
    bar->addWidget(btn3);
    bar->addWidget(btn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(bar);

    // toggled also fires for setChecked calls made by the program, so FormShow unticking chk1 runs
    // chk1Click and clears chk6; that is why chk6 is read after chk1.
    connect(chk1, &QCheckBox::toggled, this, &UserConfiguration::chk1Click);
    connect(btn3, &QPushButton::clicked, this, &UserConfiguration::btn3Click);
    connect(btn1, &QPushButton::clicked, this, &QDialog::reject);
}

void UserConfiguration::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The options are read on the first show only; showing the dialog again keeps the boxes as
    // they were left.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void UserConfiguration::FormShow()
{
    auto ini = FunctionLibrary::SysconfigRun();
    // A missing key shows what the counter itself would use, so that saving
    // does not switch a feature off unasked (the payment window and editable
    // amounts are on by default there).
    chk1->setChecked(ini->readBool(kUser, QStringLiteral("ShowWindows"), true));
    chk2->setChecked(ini->readBool(kUser, QStringLiteral("CheckoutCounter"), false));
    chk3->setChecked(ini->readBool(kUser, QStringLiteral("InventoryOverrun"), false));
    // The auto-close flag is kept in [FormAutoClose] under this window's name, not in
    // [UserConfiguration].
    chk4->setChecked(ini->readBool(kAutoClose, QStringLiteral("UserConfiguration"), false));
    chk5->setChecked(ini->readBool(kUser, QStringLiteral("SpendingAmount"), true));
    // Read after chk1, so a stored combined mode shows even when the payment
    // window is off; only unticking chk1 from here on clears it.
    chk6->setChecked(ini->readBool(kUser, QStringLiteral("FederationMode"), false));
}

void UserConfiguration::chk1Click()
{
    // Only unticking clears combined mode; ticking chk1 again does not bring it back.
    if (!chk1->isChecked())
        chk6->setChecked(false);
}

void UserConfiguration::btn3Click()
{
    // chk4 is not among these entries; done passes it on by itself.
    const bool saved = SettingsSaveWindow::save(
        this, {
                  SettingsSave::boolEntry(kUser, QStringLiteral("ShowWindows"), chk1->isChecked()),
                  SettingsSave::boolEntry(kUser, QStringLiteral("CheckoutCounter"), chk2->isChecked()),
                  SettingsSave::boolEntry(kUser, QStringLiteral("InventoryOverrun"), chk3->isChecked()),
                  SettingsSave::boolEntry(kUser, QStringLiteral("SpendingAmount"), chk5->isChecked()),
                  SettingsSave::boolEntry(kUser, QStringLiteral("FederationMode"), chk6->isChecked()),
              });
    // When saving fails there is no note and the dialog stays open.
    if (!saved)
        return;
    Dialogs::note(this, QStringLiteral("保存成功!"));
    // accept goes through done, which also hands over chk4.
    if (chk4->isChecked())
        accept();
}

void UserConfiguration::done(int result)
{
    // Runs for accept, reject, Esc and the close box alike, so the auto-close choice is passed to
    // saveChanged even when the options were never saved.
    SettingsSaveWindow::saveChanged(this, {SettingsSave::boolEntry(kAutoClose, QStringLiteral("UserConfiguration"),
                                                                   chk4->isChecked())});
    QDialog::done(result);
}
