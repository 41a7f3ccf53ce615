/*
 * Edits the points rules of the settings file in one dialog: four feature switches, the earn-on
 * mode and six rate boxes, plus this window's auto-close flag kept in the FormAutoClose section.
 * The widgets are filled from the file only on the first show, through FormShow, so the
 * constructor's defaults hold until then. Saving writes every value in a single
 * SettingsSave::writeAll call and accepts the dialog only when auto-close is ticked. Every way of
 * closing goes through done, which hands the auto-close flag to SettingsSaveWindow::saveChanged
 * even when the rules were never saved.
 */
#include "MemberPoints.h"

#include "foundation/SettingsSaveWindow.h"
#include "foundation/WholeNumberBox.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Section of all the rules, and also the key of this window's flag inside kAutoClose, so the flag
// lives at FormAutoClose/Points.
const QString kPoints = QStringLiteral("Points");
const QString kAutoClose = QStringLiteral("FormAutoClose");

// Creates one named rate box for the rules grid with attachWholeNumberBox on it; the caller places
// it in the grid.
QLineEdit *ruleBox(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    attachWholeNumberBox(edit);
    return edit;
}

} // namespace

MemberPoints::MemberPoints(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MemberPoints"));
    setWindowTitle(QStringLiteral("积分设置"));
    auto *main = new QVBoxLayout(this);

    auto *header = new QLabel(QStringLiteral("积分设置"), this);
    QFont font = header->font();
    font.setPixelSize(32);
    font.setBold(true);
    header->setFont(font);
    header->setAlignment(Qt::AlignCenter);
    main->addWidget(header);

    auto *switches = new QGroupBox(QStringLiteral("积分功能开关"), this);
    auto *switchRow = new QHBoxLayout(switches);
    // Each switch goes into the single row of the switches group; chk4 is made separately because
    // it sits in the bottom row beside the buttons.
    auto check = [&](const char *name, const QString &text) {
        auto *box = new QCheckBox(text, switches);
        box->setObjectName(QLatin1String(name));
        box->setToolTip(QStringLiteral("启用本功能下面设置才能生效"));
        switchRow->addWidget(box);
        return box;
    };
    chk1 = check("chk1", QStringLiteral("启用积分总开关"));
    chk2 = check("chk2", QStringLiteral("启用返现功能"));
    chk3 = check("chk3", QStringLiteral("启用兑换功能"));
    chk5 = check("chk5", QStringLiteral("启用返次功能"));
    main->addWidget(switches);

    auto *rules = new QGroupBox(QStringLiteral("积分设置"), this);
    auto *grid = new QGridLayout(rules);
    rb1 = new QRadioButton(QStringLiteral("充值时积分"), rules);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb2 = new QRadioButton(QStringLiteral("消费时积分"), rules);
    rb2->setObjectName(QStringLiteral("rb2"));
    // Deposit mode is checked here until FormShow reads RecordMode, whose own default is also
    // true.
    rb1->setChecked(true);
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(rb1);
    modeRow->addWidget(rb2);
    modeRow->addStretch(1);
    // The mode buttons span all five grid columns; rows 1 to 3 below each read as a sentence of
    // caption, box, words, box, words.
    grid->addLayout(modeRow, 0, 0, 1, 5);
    lbl2 = new QLabel(QStringLiteral("充值"), rules);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    edt1 = ruleBox(rules, "edt1");
    edt3 = ruleBox(rules, "edt3");
    edt2 = ruleBox(rules, "edt2");
    edt4 = ruleBox(rules, "edt4");
    edt5 = ruleBox(rules, "edt5");
    edt6 = ruleBox(rules, "edt6");
    // Lays out one rule row in columns 0 to 4. Row 1 reads 充值 [edt1] 元获得 [edt3] 积分, with lbl2 as
    // its first cell so the mode buttons can change that word.
    auto row = [&](int r, QWidget *first, QLineEdit *a, const QString &middle, QLineEdit *b, const QString &end) {
        grid->addWidget(first, r, 0);
        grid->addWidget(a, r, 1);
        grid->addWidget(new QLabel(middle, rules), r, 2);
        grid->addWidget(b, r, 3);
        grid->addWidget(new QLabel(end, rules), r, 4);
    };
    row(1, lbl2, edt1, QStringLiteral("元获得"), edt3, QStringLiteral("积分"));
    row(2, new QLabel(QStringLiteral("使用"), rules), edt2, QStringLiteral("积分兑现"), edt4, QStringLiteral("元。"));
    row(3, new QLabel(QStringLiteral("使用"), rules), edt5, QStringLiteral("积分兑现"), edt6,
        QStringLiteral("次消费。"));
    main->addWidget(rules);

    auto *bottom = new QHBoxLayout;
    chk4 = new QCheckBox(QStringLiteral("自动关闭窗口"), this);
    chk4->setObjectName(QStringLiteral("chk4"));
    bottom->addWidget(chk4);
    bottom->addStretch(1);
    btn5 = new QPushButton(QStringLiteral("保  存(&S)"), this);
    btn5->setObjectName(QStringLiteral("btn5"));
    // Auto-default is off on both buttons, so Enter in a rate box presses neither save nor back.
    btn5->setAutoDefault(false);
    btn7 = new QPushButton(QStringLiteral("返  回(&E)"), this);
    btn7->setObjectName(QStringLiteral("btn7"));
    btn7->setAutoDefault(false);
    bottom->addWidget(btn5);
    bottom->addWidget(btn7);
    main->addLayout(bottom);

    // toggled fires for both buttons of the exclusive pair, once with on and once with off. Acting
    // only on on makes just the newly checked button set the label.
    connect(rb1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rb1Click();
    });
    connect(rb2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rb2Click();
    });
    connect(btn5, &QPushButton::clicked, this, &MemberPoints::btn5Click);
    // Back rejects the dialog, which still passes through done below.
    connect(btn7, &QPushButton::clicked, this, &QDialog::reject);
}

void MemberPoints::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only on the first show, so hiding and showing the dialog again keeps unsaved
    // edits instead of rereading the file.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void MemberPoints::FormShow()
{
    // Missing keys fall back to every switch off, deposit mode, auto-close on, and rates of 100 to
    // 1.
    const auto ini = FunctionLibrary::SysconfigRun();
    chk1->setChecked(ini->readBool(kPoints, QStringLiteral("Start"), false));
    chk2->setChecked(ini->readBool(kPoints, QStringLiteral("Start1"), false));
    chk3->setChecked(ini->readBool(kPoints, QStringLiteral("Start2"), false));
    chk5->setChecked(ini->readBool(kPoints, QStringLiteral("Start3"), false));
    if (ini->readBool(kPoints, QStringLiteral("RecordMode"), true))
        rb1->setChecked(true);
    else
        rb2->setChecked(true);
    // With an empty file the earning row reads 100 元获得 1 积分, and both redemption rows read 使用 100
    // 积分兑现 1.
    const std::pair<QLineEdit *, const char *> boxes[] = {{edt1, "RecordYuan"}, {edt3, "RecordPoint"},
                                                          {edt2, "CashedYuan"}, {edt4, "CashedPoint"},
                                                          {edt5, "TimeYuan"},   {edt6, "TimePoint"}};
    for (const auto &[box, key] : boxes) {
        // The first box of each row takes 100 as its default and the second box takes 1.
        const bool perStep = box == edt1 || box == edt2 || box == edt5;
        box->setText(
            ini->readString(kPoints, QLatin1String(key), perStep ? QStringLiteral("100") : QStringLiteral("1")));
    }
    chk4->setChecked(ini->readBool(kAutoClose, kPoints, true));
}

// The mode slots change only the first word of the earning row; the stored mode is read from rb1
// at save time.
void MemberPoints::rb1Click()
{
    lbl2->setText(QStringLiteral("充值"));
}

void MemberPoints::rb2Click()
{
    lbl2->setText(QStringLiteral("消费"));
}

void MemberPoints::btn5Click()
{
    using SettingsSave::boolEntry;
    using SettingsSave::textEntry;
    // All twelve entries go through one writeAll call, and its single result decides which message
    // is shown. RecordMode is stored as true for deposits and false for sales.
    const bool written = SettingsSave::writeAll({
        boolEntry(kPoints, QStringLiteral("Start"), chk1->isChecked()),
        boolEntry(kPoints, QStringLiteral("Start1"), chk2->isChecked()),
        boolEntry(kPoints, QStringLiteral("Start2"), chk3->isChecked()),
        boolEntry(kPoints, QStringLiteral("Start3"), chk5->isChecked()),
        boolEntry(kPoints, QStringLiteral("RecordMode"), rb1->isChecked()),
        textEntry(kPoints, QStringLiteral("RecordYuan"), edt1->text()),
        textEntry(kPoints, QStringLiteral("RecordPoint"), edt3->text()),
        textEntry(kPoints, QStringLiteral("CashedYuan"), edt2->text()),
        textEntry(kPoints, QStringLiteral("CashedPoint"), edt4->text()),
        textEntry(kPoints, QStringLiteral("TimeYuan"), edt5->text()),
        textEntry(kPoints, QStringLiteral("TimePoint"), edt6->text()),
        boolEntry(kAutoClose, kPoints, chk4->isChecked()),
    });
    if (!written) {
        // A settings file that cannot be written must not pass for saved.
        Dialogs::note(this, QStringLiteral("对不起, 保存失败, 配置文件无法写入!"));
        return;
    }
    Dialogs::note(this, QStringLiteral("保存成功!"));
    // The dialog stays open after a save unless auto-close is ticked.
    if (chk4->isChecked())
        accept();
}

void MemberPoints::done(int result)
{
    // Every close passes here, whether by save with auto-close, back or Escape. So the auto-close
    // tick is handed to saveChanged even when the rules were not saved.
    SettingsSaveWindow::saveChanged(this, {SettingsSave::boolEntry(kAutoClose, kPoints, chk4->isChecked())});
    QDialog::done(result);
}
