/*
 * Issues one member card. The dialog collects the member's data and card settings and checks them.
 * A WriteCard dialog then binds a card, and QXKVU::writeMemberCard writes its blocks. Only after a
 * complete write is the member recorded, in one database transaction. IssuanceID, WriteCard's
 * static results and m_photo carry the state between these steps, and a failure after binding ends
 * with advice from unfinishedCardAdvice instead of a saved row. FormShow runs once, on the first
 * show, to fill the level lists and settings, and done stores the auto-close choice; the static
 * helpers are also used by BatchADMember.
 */
#include "AddMember.h"
#include "MemberPhoto.h"

#include "cards/MemberRow.h"
#include "cards/PendingCardChange.h"
#include "cards/QXKVU.h"
#include "cards/WriteCard.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/MainWindowLink.h"
#include "foundation/Passwords.h"
#include "foundation/ProgramFolder.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/ReceiptRender.h"
#include "foundation/Session.h"
#include "foundation/SettingsSaveWindow.h"
#include "foundation/TextMessage.h"
#include "foundation/TextMessageWindow.h"
#include "foundation/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <optional>

// Set from WriteCard::ICUID when the card dialog is accepted and cleared when it is cancelled;
// recordMember, printAndSend and every failure note in btn3Click read the card's number from here.
QString AddMember::IssuanceID;

namespace {

using Widgets::datePicker;
using Widgets::edit;
using Widgets::list;

// Settings section holding the CardValidDate default read in FormShow and the ScreenCapture
// command read in screenCaptureCommand.
const QString kBasic = QStringLiteral("BasicConfiguration");
// Section and key of the remembered auto-close choice, read in FormShow and written back in done.
const QString kAutoClose = QStringLiteral("FormAutoClose");
const QString kAutoCloseKey = QStringLiteral("addmembers");
// The card type selected at construction and again after each reset by btn5Click.
const QString kDefaultType = QStringLiteral("储值/折扣卡");
// pass1 only marks that the card has a password: the enciphered form of this
// fixed text, the same for every such card. Nothing reads it back.
const QString kPasswordMarker = QStringLiteral("111");

// Not auto-default, so pressing Enter does not set off whichever button happens to have the focus,
// such as the issue button.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Red captions mark the card type, level, discount and name rows of the form.
QLabel *redLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: red"));
    return l;
}

// Joins sector numbers for the failure note: {1, 3} gives "1, 3", and an empty list gives the
// empty text.
QString sectorList(const QList<int> &sectors)
{
    QStringList out;
    for (int s : sectors)
        out << QString::number(s);
    return out.join(QStringLiteral(", "));
}

// Advice for a card whose values were written while a member row exists under its number: cancel
// the card first, then issue it again.
const QString kCancelAndIssue = QStringLiteral("此卡已绑定本系统, 请销卡后重新发卡.");

} // namespace

// Builds the form. Every widget gets a Qt parent or goes into a layout that hands it one, so the
// dialog owns them all. Clicks on the photo reach img1Click through eventFilter, and the cancel
// button rejects directly, which still passes through done.
AddMember::AddMember(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddMember"));
    setWindowTitle(QStringLiteral("会员发卡"));

    auto *header = new QLabel(QStringLiteral("会员发卡"), this);
    QFont headerFont = header->font();
    headerFont.setPixelSize(40);
    headerFont.setBold(true);
    header->setFont(headerFont);

    auto *basic = new QGroupBox(QStringLiteral("会员基本信息"), this);
    edtUserName = edit(basic, "edtUserName", 12);
    cbbSex = list(basic, "cbbSex", {QStringLiteral("男"), QStringLiteral("女")});
    edtTEL = edit(basic, "edtTEL", 13);
    // Only digits can be typed; the validator is parented to the box and goes with it.
    edtTEL->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtTEL));
    edtEMail = edit(basic, "edtEMail", 30);
    dtpBDate = datePicker(basic, "dtpBDate", QDate(2013, 1, 30));
    dtpBDate->setToolTip(QStringLiteral("提示：此日期为农历日期。"));
    edtUID = edit(basic, "edtUID", 18);
    // Digits and the letter X in either case only.
    edtUID->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9Xx]*")), edtUID));
    Widgets::keepWidthFor(edtEMail, 10);
    Widgets::keepWidthFor(edtUID, 10);
    edtAdd = edit(basic, "edtAdd", 150);
    edtNote = edit(basic, "edtNote", 150);

    img1 = new QLabel(basic);
    img1->setObjectName(QStringLiteral("img1"));
    // Fixed to MemberPhoto's box, so every picture set through setPhoto is shown in the same
    // frame.
    img1->setFixedSize(MemberPhoto::boxSize());
    img1->setAlignment(Qt::AlignCenter);
    img1->setFrameShape(QFrame::Box);
    img1->setToolTip(QStringLiteral("提示: 无图像时, 截图后点击图像区域可自动粘贴进来."));
    // A QLabel has no clicked signal; the filter turns a mouse release on it into img1Click.
    img1->installEventFilter(this);
    btn1 = button(basic, "btn1", QStringLiteral("加 载"));
    btn2 = button(basic, "btn2", QStringLiteral("清  空"));

    auto *card = new QGroupBox(QStringLiteral("办卡信息"), basic);
    cbb1 = list(card, "cbb1", {QStringLiteral("储值/折扣/计次卡"), kDefaultType, QStringLiteral("计次卡")});
    cbb1->setCurrentText(kDefaultType);
    cbbLevels = list(card, "cbbLevels");
    cbbDiscount = list(card, "cbbDiscount");
    // Disabled: the discount follows the chosen level index for index through cbbLevelsChange, so
    // it cannot be picked apart from the level.
    cbbDiscount->setEnabled(false);
    edtPW = edit(card, "edtPW", 12);
    edtPW->setEchoMode(QLineEdit::Password);
    // Name and password go onto the card: nothing pasted brings a control character there.
    FunctionLibrary::attachTypedForm(edtUserName);
    FunctionLibrary::attachTypedForm(edtPW);
    dtpActiveCardDate = datePicker(card, "dtpActiveCardDate", Clock::today());
    // Disabled: the activation date is always today's, set again in FormShow and btn5Click.
    dtpActiveCardDate->setEnabled(false);
    dtpValid = datePicker(card, "dtpValid", QDate(2099, 1, 1));
    edt2 = edit(card, "edt2", 8);
    edt2->setText(QStringLiteral("0"));
    edt2->setToolTip(QStringLiteral("提示: 此金额为卡费, 不作充值金额."));
    // Two decimal places; edt2Change puts back 0 for any text that is not a number.
    FunctionLibrary::attachNumericFilter(edt2, 2);

    auto *cardForm = new QGridLayout(card);
    cardForm->addWidget(redLabel(QStringLiteral("卡片类型："), card), 0, 0);
    cardForm->addWidget(cbb1, 0, 1);
    cardForm->addWidget(redLabel(QStringLiteral("会员级别："), card), 0, 2);
    cardForm->addWidget(cbbLevels, 0, 3);
    cardForm->addWidget(redLabel(QStringLiteral("会员折扣："), card), 1, 0);
    cardForm->addWidget(cbbDiscount, 1, 1);
    cardForm->addWidget(new QLabel(QStringLiteral("会员密码："), card), 1, 2);
    cardForm->addWidget(edtPW, 1, 3);
    cardForm->addWidget(new QLabel(QStringLiteral("激活日期："), card), 2, 0);
    cardForm->addWidget(dtpActiveCardDate, 2, 1);
    cardForm->addWidget(new QLabel(QStringLiteral("有效期至："), card), 2, 2);
    cardForm->addWidget(dtpValid, 2, 3);
    cardForm->addWidget(new QLabel(QStringLiteral("开卡费用："), card), 3, 0);
    cardForm->addWidget(edt2, 3, 1);

    // This grid has no parent of its own; it is owned once basicRow, and through it the group
    // box's layout, takes it.
    auto *form = new QGridLayout;
    form->addWidget(redLabel(QStringLiteral("顾客姓名："), basic), 0, 0);
    form->addWidget(edtUserName, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("姓        别："), basic), 0, 2);
    form->addWidget(cbbSex, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("联系电话："), basic), 1, 0);
    form->addWidget(edtTEL, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("电子邮箱："), basic), 1, 2);
    form->addWidget(edtEMail, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("出生日期："), basic), 2, 0);
    form->addWidget(dtpBDate, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("证件号码："), basic), 2, 2);
    form->addWidget(edtUID, 2, 3);
    form->addWidget(new QLabel(QStringLiteral("顾客地址："), basic), 3, 0);
    form->addWidget(edtAdd, 3, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("用户备注："), basic), 4, 0);
    form->addWidget(edtNote, 4, 1, 1, 3);
    auto *photoColumn = new QVBoxLayout;
    photoColumn->addWidget(img1);
    auto *photoButtons = new QHBoxLayout;
    photoButtons->addWidget(btn1);
    photoButtons->addWidget(btn2);
    photoColumn->addLayout(photoButtons);
    auto *basicRow = new QHBoxLayout;
    basicRow->addLayout(form, 1);
    basicRow->addLayout(photoColumn);
    auto *basicLayout = new QVBoxLayout(basic);
    basicLayout->addLayout(basicRow);
    basicLayout->addWidget(card);

    btn5 = button(this, "btn5", QStringLiteral("重  写(&R)"));
    btn3 = button(this, "btn3", QStringLiteral("会员发卡(&A)"));
    btn4 = button(this, "btn4", QStringLiteral("取  消(&C)"));
    chk1 = new QCheckBox(QStringLiteral("自动关闭窗口"), this);
    chk1->setObjectName(QStringLiteral("chk1"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chk1);
    bottom->addStretch();
    bottom->addWidget(btn5);
    bottom->addWidget(btn3);
    bottom->addWidget(btn4);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(basic);
    layout->addLayout(bottom);

    connect(btn1, &QPushButton::clicked, this, &AddMember::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &AddMember::btn2Click);
    connect(btn3, &QPushButton::clicked, this, &AddMember::btn3Click);
    // Cancel goes through reject and so through done, which saves the auto-close box either way.
    connect(btn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn5, &QPushButton::clicked, this, &AddMember::btn5Click);
    // loadLevels fills both lists in the same order, so passing the level's index keeps the
    // discount on the matching row.
    connect(cbbLevels, &QComboBox::currentIndexChanged, this, &AddMember::cbbLevelsChange);
    connect(edt2, &QLineEdit::textChanged, this, &AddMember::edt2Change);
}

// FormShow runs only on the first show, so a later show, such as the restore at the end of
// img1Click, does not reload the lists or reset the dates.
void AddMember::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Both lists are cleared and then filled row by row in the same order, so row i of one belongs to
// row i of the other. Dialogs::readOrTell wraps the read. With no rows both selections end at -1,
// which btn3Click refuses as no level chosen.
void AddMember::loadLevels(QComboBox *levels, QComboBox *discounts)
{
    levels->clear();
    discounts->clear();
    Dialogs::readOrTell(levels->window(), [&] {
        // The level added last comes first.
        for (const QVariantMap &level :
             Db::rows(QStringLiteral("select MLevel, Discount from MembershipLevel order by ID desc"))) {
            discounts->addItem(level.value(QStringLiteral("Discount")).toString());
            levels->addItem(level.value(QStringLiteral("MLevel")).toString());
        }
    });
    // Row 0 is the level added last, given the descending order of ID.
    levels->setCurrentIndex(levels->count() > 0 ? 0 : -1);
    discounts->setCurrentIndex(discounts->count() > 0 ? 0 : -1);
}

void AddMember::FormShow()
{
    loadLevels(cbbLevels, cbbDiscount);
    dtpActiveCardDate->setDate(Clock::today());

    auto ini = FunctionLibrary::SysconfigRun();
    // A missing key gives 2100/01/01; a value Clock::parseDate cannot read leaves the picker's
    // 2099-01-01 from the constructor.
    const QDate valid = Clock::parseDate(
        ini->readString(kBasic, QStringLiteral("CardValidDate"), QStringLiteral("2100/01/01")));
    if (valid.isValid()) {
        dtpValid->setDate(valid);
        chk1->setChecked(ini->readBool(kAutoClose, kAutoCloseKey, true));
    }
    // Focus starts on the name, the first required field.
    edtUserName->setFocus();
}

// Every ending, accept or reject, passes through here, so the auto-close choice is saved however
// the dialog closes; only this one entry is given to saveChanged.
void AddMember::done(int result)
{
    SettingsSaveWindow::saveChanged(this, {SettingsSave::boolEntry(kAutoClose, kAutoCloseKey, chk1->isChecked())});
    QDialog::done(result);
}

// An index of -1, as after btn5Click or an empty list, clears the discount too.
void AddMember::cbbLevelsChange(int index)
{
    cbbDiscount->setCurrentIndex(index);
}

// Text that Decimal::value rejects becomes "0". That setText raises textChanged again, and the
// check then passes, so the call does not repeat.
void AddMember::edt2Change()
{
    bool ok = false;
    Decimal::value(edt2->text(), &ok);
    if (!ok)
        edt2->setText(QStringLiteral("0"));
}

// Resets the form for the next member; the birth date and the validity date are kept. Level and
// discount go to -1, so a level must be chosen again before btn3Click goes on. Also called after a
// successful issue when auto-close is off.
void AddMember::btn5Click()
{
    for (QLineEdit *box : {edtUserName, edtTEL, edtEMail, edtUID, edtAdd, edtNote, edtPW})
        box->clear();
    cbbSex->setCurrentIndex(0);
    cbbLevels->setCurrentIndex(-1);
    cbbDiscount->setCurrentIndex(-1);
    dtpActiveCardDate->setDate(Clock::today());
    setPhoto(QImage());
    cbb1->setCurrentText(kDefaultType);
    edt2->setText(QStringLiteral("0"));
    edtUserName->setFocus();
}

// m_photo and the label change together. A null image empties both, and img1Click then offers a
// screen capture instead of the viewer.
void AddMember::setPhoto(const QImage &picture)
{
    m_photo = picture;
    MemberPhoto::show(img1, picture);
}

// A cancelled or unreadable file gives a null image and leaves the current photo as it was.
void AddMember::btn1Click()
{
    const QImage picture = MemberPhoto::fromFile(this, QStringLiteral("加载肖像图片"),
                                                 QStringLiteral("JPEG图像 (*.jpg);;BMP图像 (*.bmp)"));
    if (!picture.isNull())
        setPhoto(picture);
}

void AddMember::btn2Click()
{
    setPhoto(QImage());
}

// The release on img1 is consumed, so it counts as one click; every other event goes on to
// QDialog's own handling.
bool AddMember::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == img1 && event->type() == QEvent::MouseButtonRelease) {
        img1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// With a photo, a click shows it in the viewer. Without one, the click asks first, then moves this
// window and the main window out of the way, captures the screen and restores both windows.
void AddMember::img1Click()
{
    if (!m_photo.isNull()) {
        MemberPhoto::view(this, m_photo);
        return;
    }
    if (!Dialogs::question(this, QStringLiteral(" 是否需要截图? 点击 ''是(Y)'' 后请等待1秒进入截图!"),
                           QStringLiteral("截图工具")))
        return;
    // Out of the way of the capture (a modal window must not be hidden: that
    // would end it).
    QWidget *main = MainWindowLink::MainWindow;
    showMinimized();
    if (main)
        main->showMinimized();
    // Gives the minimizing 700 ms to finish before the screen is taken.
    MemberPhoto::pause(700);
    const QImage picture = MemberPhoto::fromScreenCapture(0);
    // Both windows come back whether or not a picture was taken; a null capture leaves the photo
    // empty.
    if (main)
        main->showNormal();
    showNormal();
    if (!picture.isNull())
        setPhoto(picture);
}

// Splits the line with shell-style quoting. An empty line or a program that will not start gives
// -1, as does a crash. The wait has no time limit, and the child's output goes to this program's
// own channels.
int AddMember::WinExecAndWait32(const QString &commandLine, bool visible)
{
    Q_UNUSED(visible);
    const QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return -1;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(parts.first(), parts.mid(1));
    if (!process.waitForStarted())
        return -1;
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString AddMember::screenCaptureCommand()
{
    // Quoted so that splitCommand in WinExecAndWait32 keeps a program path with spaces as one
    // argument.
    const QString beside = QStringLiteral("\"") + ProgramFolder::file(QStringLiteral("PrintScreen")) + QStringLiteral("\"");
    return FunctionLibrary::SysconfigRun()->readString(kBasic, QStringLiteral("ScreenCapture"), beside);
}

QString AddMember::passwordMark(const QString &cardPassword)
{
    return cardPassword.isEmpty() ? QString() : Passwords::encipher(kPasswordMarker);
}

// Answers from one query. When the query fails (row stays empty) the operator is told to retry
// later, and with no row the card is simply issued again. With a row and values written,
// kCancelAndIssue is returned; with a row and no values, an administrator is needed. For example,
// a write that failed on the balance sector with a row present gives the last text. A Db::Error is
// swallowed and becomes the first case.
QString AddMember::unfinishedCardAdvice(const QString &number, bool valuesWritten)
{
    const QString noValues = valuesWritten ? QString() : QStringLiteral("此卡未写入数值, ");
    std::optional<bool> row;
    try {
        // The same query as issueAgainNote, asking only whether any member row has this number.
        row = Db::exists(QStringLiteral("select 1 from CustomerInfo where CardsName1=?"), {number});
    } catch (const Db::Error &) {
    }
    if (!row)
        return noValues + QStringLiteral("会员资料暂时无法查询, 请稍后用此卡重新发卡.");
    if (!*row)
        return noValues + QStringLiteral("可直接用此卡重新发卡.");
    if (valuesWritten)
        return kCancelAndIssue;
    return QStringLiteral("此卡未写入数值, 但会员编号 ") + number
           + QStringLiteral(" 下仍有原会员资料, 此卡不能重新发卡, 也不能销卡, 请联系管理员.");
}

// A database error falls through to the empty text, the same answer as a row found.
QString AddMember::issueAgainNote(const QString &number)
{
    try {
        if (!Db::exists(QStringLiteral("select 1 from CustomerInfo where CardsName1=?"), {number}))
            return QStringLiteral("此卡没有会员资料, 可直接用此卡重新发卡.");
    } catch (const Db::Error &) {
    }
    return QString();
}

// The values count as written when the sector holding MemberCard::Balance is not among the failed
// ones; a write that failed only on another sector gives true.
bool AddMember::valuesWritten(const QList<int> &failedSectors)
{
    return !failedSectors.contains(QXKVU::sectorOf(QXKVU::MemberCard::Balance));
}

// Both limits hold at once. For example, 8 Chinese characters take 16 bytes and fit, while 9 would
// need 18 bytes and fail textFit although they are under MaxCardPassword.
bool AddMember::cardPasswordFits(const QString &password)
{
    return password.size() <= MaxCardPassword && QXKVU::textFit(password) == QXKVU::BlockFit::Fits;
}

namespace {

// Refuses (true) a box's text that a card text block cannot hold whole: a
// character the card cannot keep is named as such, anything else gets
// `tooLong`. The box's text is selected for typing again.
bool refuseCardText(QWidget *parent, QLineEdit *box, bool fits, const QString &what, const QString &tooLong)
{
    if (fits)
        return false;
    // textFit is asked again only to choose the note. A caller whose own check failed on length
    // alone, such as a password over MaxCardPassword characters that textFit still accepts, gets
    // tooLong.
    Dialogs::note(parent,
                  QXKVU::textFit(box->text()) == QXKVU::BlockFit::Unwritable
                      ? QStringLiteral("对不起, ") + what + QStringLiteral("含有卡片无法保存的字符, 请重新输入!")
                      : tooLong);
    box->setFocus();
    box->selectAll();
    return true;
}

} // namespace

// The note names MaxCardPassword as the character limit.
bool AddMember::refuseCardPassword(QWidget *parent, QLineEdit *box)
{
    return refuseCardText(parent, box, cardPasswordFits(box->text()), QStringLiteral("会员密码"),
                          QStringLiteral("对不起, 会员密码最多 %1 个字符 (卡片最多存 16 个字节, 一个汉字占 2 个字节), "
                                         "请重新输入!")
                              .arg(MaxCardPassword));
}

bool AddMember::refuseMemberName(QWidget *parent, QLineEdit *box)
{
    return refuseCardText(parent, box, QXKVU::textFit(box->text()) == QXKVU::BlockFit::Fits, QStringLiteral("会员姓名"),
                          QStringLiteral("对不起, 会员姓名超出卡片可存范围 (最多 16 个字节, 一个汉字占 2 个字节), "
                                         "请重新输入!"));
}

// The checks run in the order of the form, stop at the first failure and put the focus on that
// field. Nothing reaches the card before the confirmation. When Session::IsICCard is false the
// method ends silently after it.
void AddMember::btn3Click()
{
    if (edtUserName->text().trimmed().isEmpty()) {
        Dialogs::note(this, QStringLiteral("对不起, 请先输入会员姓名."));
        edtUserName->setFocus();
        return;
    }
    if (cbbSex->currentIndex() < 0) {
        Dialogs::note(this, QStringLiteral("对不起, 请先选择会员性别."));
        cbbSex->setFocus();
        return;
    }
    if (cbbLevels->currentIndex() < 0) {
        Dialogs::note(this, QStringLiteral("对不起, 请先选择会员级别."));
        cbbLevels->setFocus();
        return;
    }
    // Today itself is refused: the validity must end after today.
    if (dtpValid->date() <= Clock::today()) {
        Dialogs::note(this, QStringLiteral("对不起, 会员有效日期小于当前日期."));
        dtpValid->setFocus();
        return;
    }
    // Short-circuits: the name is checked before the password and the fee, and each refusal
    // focuses its own box.
    if (refuseMemberName(this, edtUserName) || refuseCardPassword(this, edtPW)
        || FunctionLibrary::refuseBadAmount(this, {edt2}))
        return;
    if (!Dialogs::question(this, QStringLiteral("您正在添加当前会员，确定添加吗?"), QStringLiteral("操作确认")))
        return;
    if (!Session::IsICCard)
        return;

    // Everything that can fail before the card is touched.
    QByteArray jpeg;
    // The photo is encoded before the card dialog, so a failure here leaves the card untouched.
    if (!m_photo.isNull()) {
        if (!MemberPhoto::toJpeg(m_photo, jpeg)) {
            Dialogs::note(this, QStringLiteral("对不起, 会员照片无法保存, 请重新加载照片!"));
            return;
        }
    }
    // Parsed and rounded to two places before the card is written. This value goes into Deposit
    // and the failure note, while the receipt shows edt2's text.
    const double fee = Decimal::round2(Decimal::value(edt2->text()));

    {
        // Scoped: the dialog is gone before the card is written, and its results are read from
        // WriteCard's statics afterwards.
        WriteCard dialog(this, QStringLiteral("会员发卡"));
        if (dialog.exec() != QDialog::Accepted) {
            IssuanceID.clear();
            // IssuanceID is cleared so nothing reads the number of an earlier issue.
            return; // nothing written; the entries stay for another try
        }
        IssuanceID = WriteCard::ICUID;
    }
    // The card's serial and binding record, passed on to recordMember so
    // PendingCardChange::recorded can close that record.
    const QByteArray serial = WriteCard::Serial;
    const QString binding = WriteCard::Change;

    QXKVU::MemberCardContent content;
    content.activeDate = Clock::dateText(dtpActiveCardDate->date());
    content.validDate = Clock::dateText(dtpValid->date());
    content.password = edtPW->text();
    content.name = edtUserName->text();
    content.sex = cbbSex->currentText();
    content.cardType = cbb1->currentText();
    content.level = cbbLevels->currentText();
    // The sectors that failed to write; an empty list means every block took its content.
    const QList<int> failed = QXKVU::writeMemberCard(content);
    // No database row is written. The card stays bound without a member, and the advice depends on
    // whether the value sector got through.
    if (!failed.isEmpty()) {
        Dialogs::information(this, QStringLiteral("对不起, 会员卡 ") + IssuanceID + QStringLiteral(" 写卡失败 (扇区 ")
                                       + sectorList(failed) + QStringLiteral("), 会员资料未保存! ")
                                       + unfinishedCardAdvice(IssuanceID, valuesWritten(failed)));
        return;
    }
    // The beep comes only after the whole card write succeeded.
    QXKVU::beep();

    QString failure;
    // recordMember either commits or throws. These two failures are told apart, and any other
    // exception propagates.
    try {
        recordMember(serial, binding, content, jpeg, fee);
    } catch (const PendingCardChange::SettledElsewhere &) {
        // The card's binding was put back when it was read at another
        // terminal meanwhile: it is no member card of this shop any more.
        failure = QStringLiteral(" 的发卡已在另一终端撤销, 发卡未记录!");
    } catch (const Db::Error &) {
        failure = QStringLiteral(" 已写卡, 但会员资料保存失败, 发卡未完成!");
    }
    if (!failure.isEmpty()) {
        // Named only for a positive fee, since only then would Deposit have received a row.
        const QString feeNote =
            fee > 0 ? QStringLiteral(" 开卡费用 ") + Decimal::text(fee) + QStringLiteral(" 元未记录.") : QString();
        Dialogs::information(this, QStringLiteral("对不起, 会员卡 ") + IssuanceID + failure + feeNote + QLatin1Char(' ')
                                       + unfinishedCardAdvice(IssuanceID, true));
        return;
    }
    Dialogs::note(this, QStringLiteral("恭喜您! 会员发卡成功!"));
    // Receipt and text message are built from the form's values, so they must come before
    // btn5Click clears the form.
    printAndSend();

    // Accepting passes through done, which saves the checkbox; otherwise the form is reset for the
    // next card.
    if (chk1->isChecked())
        accept();
    else
        btn5Click();
}

// Every statement runs between the Transaction's creation and its commit, so a throw from any of
// them skips the commit. PendingCardChange::recorded comes last, and a SettledElsewhere from it
// also leaves the commit undone.
void AddMember::recordMember(const QByteArray &serial, const QString &change, const QXKVU::MemberCardContent &content,
                             const QByteArray &jpeg, double fee)
{
    // Read once, so every statement uses the same number.
    const QString number = IssuanceID;
    // Only whether the password is empty matters here; see passwordMark.
    const QString pass1 = passwordMark(edtPW->text());
    Db::Transaction transaction;
    // Every column but the key and the card's figures, in the order of the
    // member row.
    MemberRow::saveIssued(number,
                          {{QStringLiteral("pass1"), pass1},
                           {QStringLiteral("CardsType1"), cbb1->currentText()},
                           {QStringLiteral("Levels"), cbbLevels->currentText()},
                           {QStringLiteral("CName1"), edtUserName->text()},
                           {QStringLiteral("sex1"), cbbSex->currentText()},
                           {QStringLiteral("Birthday1"), Clock::dateText(dtpBDate->date())},
                           {QStringLiteral("IDNumber1"), edtUID->text()},
                           {QStringLiteral("TEL1"), edtTEL->text()},
                           {QStringLiteral("Email1"), edtEMail->text()},
                           {QStringLiteral("Add1"), edtAdd->text()},
                           {QStringLiteral("Discount"), cbbDiscount->currentText()},
                           {QStringLiteral("ActivationDate1"), Clock::dateText(dtpActiveCardDate->date())},
                           {QStringLiteral("Validity1"), Clock::dateText(dtpValid->date())},
                           {QStringLiteral("Operator1"), Session::LoginUser},
                           {QStringLiteral("Description1"), edtNote->text()}},
                          content);
    // The issue history row, with today's date and the current time.
    Db::exec(QStringLiteral("insert into MemberAddAndDelRecords(CardNO,Behavior,Operator,ADDDate,Datetimes) "
                            "values(?,?,?,?,?)"),
             {number, QStringLiteral("发卡"), Session::LoginUser, Clock::todayText(), Clock::nowText()});
    if (fee > 0) {
        // The card fee is money taken, not credited to the card.
        Db::exec(QStringLiteral("insert into Deposit(SerialNO,MemberNO,Cash,AmountCash,Points,Operator,querydate,"
                                "adddatetime) values(?,?,?,?,?,?,?,?)"),
                 {Clock::serial(), number + QStringLiteral("开卡费用"), Decimal::text(fee), QStringLiteral("0"),
                  QStringLiteral("0"), Session::LoginUser, Clock::todayText(), Clock::nowText()});
    }
    if (!jpeg.isEmpty()) {
        // Keyed by the number of the row saveIssued has just written; Description1 is written
        // again together with the photo.
        Db::exec(QStringLiteral("update CustomerInfo set Description1=?,MPhoto=? where CardsName1=?"),
                 {edtNote->text(), jpeg, number});
    }
    // Closes the binding record inside the same transaction as the member row.
    PendingCardChange::recorded(change, 1, serial);
    transaction.commit();
}

void AddMember::printAndSend()
{
    ReceiptPrinting::AddMemberValues receipt;
    receipt.D_CARDNO = IssuanceID;
    receipt.D_NAME = edtUserName->text();
    receipt.D_TYPE = cbb1->currentText();
    receipt.D_Level = cbbLevels->currentText();
    // The receipt only says whether a password is in use, never the password itself.
    receipt.S_IsPW = edtPW->text().isEmpty() ? QStringLiteral("无密码") : QStringLiteral("启用密码消费");
    receipt.S_ActiveCardDate = Clock::dateText(dtpActiveCardDate->date());
    receipt.S_ValidCardDate = Clock::dateText(dtpValid->date());
    // edt2's text as typed, not the rounded fee used in recordMember.
    receipt.S_Cost = edt2->text();
    ReceiptRender::printReceipt(this, ReceiptPrinting::AddMember({Session::PrintName, Session::LoginUser}, receipt));

    // The phone number is trimmed before sending; the rest is taken as typed.
    TextMessageWindow::send(this, TextMessage::Adding, edtTEL->text().trimmed(), IssuanceID, edtUserName->text(),
                            edt2->text());
}
