/*
 * Lets the operator change a member's personal data, card type, level and photo on top of the
 * MemberCardWindow skeleton, which finds the member and calls the overrides here. setup()
 * configures that skeleton, and the constructor adds the data boxes, the photo box with its menu
 * and the card lists. After a card read, cardRead() fills the boxes from the card and then from
 * the member row, recording in m_unread each card field it could not get. btn3Click() checks the
 * input and hands run() an Operation: its writeCard writes four texts to the card, and its
 * statements update the member row, add a history row and store the photo.
 */
#include "MemberInfoSet.h"

#include "AddMember.h"
#include "MemberPhoto.h"
#include "cards/MemberRow.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/Session.h"
#include "foundation/Widgets.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

using Widgets::edit;

MemberCardWindow::Setup setup()
{
    MemberCardWindow::Setup s;
    s.title = QStringLiteral("会员信息变更");
    s.autoCloseKey = QStringLiteral("membersSET");
    s.memberBoxName = QStringLiteral("edt2");
    // The member's boxes are this window's own editable controls, and it
    // reads more of the member row than the note.
    s.boxes = {};
    // cardRead() reads the member row itself, with the photo, so the skeleton does not.
    s.readsMemberRow = false;
    return s;
}

QDateEdit *datePicker(QWidget *parent, const char *name, bool enabled)
{
    // Each picker starts on today's date, so a date that is never read shows as today.
    auto *d = new QDateEdit(Clock::today(), parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    d->setCalendarPopup(true);
    d->setEnabled(enabled);
    return d;
}

// A list that takes no typed keys but can show a text that is none of its
// entries (a text read from the card or the member row).
QComboBox *list(QWidget *parent, const char *name, const QStringList &items = {})
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    // The list is editable, but its line edit is read-only, so setEditText can show any text while
    // the user can still only choose entries. NoInsert keeps that text out of the entries.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->lineEdit()->setReadOnly(true);
    c->addItems(items);
    // No entry is current at first, so currentIndex() stays -1 until the user picks one;
    // btn3Click() tests this on the discount list.
    c->setCurrentIndex(-1);
    return c;
}

void plainRefusal(QWidget *parent, const QString &text)
{
    Dialogs::note(parent, text, Dialogs::applicationTitle());
}

} // namespace

MemberInfoSet::MemberInfoSet(QWidget *parent) : MemberCardWindow(parent, setup())
{
    setObjectName(QStringLiteral("MemberInfoSet"));

    // " 会员基本信息 ": the member number of the skeleton, then the data.
    auto *info = static_cast<QGridLayout *>(grpInfo->layout());
    edtUserName = edit(grpInfo, "edtUserName", 12);
    FunctionLibrary::attachTypedForm(edtUserName); // the name goes onto the card
    cbbSex = list(grpInfo, "cbbSex", {QStringLiteral("男"), QStringLiteral("女")});
    dtpBDate = datePicker(grpInfo, "dtpBDate", true);
    edtTEL = edit(grpInfo, "edtTEL", 13);
    edtUID = edit(grpInfo, "edtUID", 18);
    edtEMail = edit(grpInfo, "edtEMail", 30);
    edtAdd = edit(grpInfo, "edtAdd", 150);
    edtNote = edit(grpInfo, "edtNote", 150);
    const std::pair<const char *, QWidget *> rows[] = {
        {"顾客姓名：", edtUserName}, {"顾客性别：", cbbSex},   {"出生日期：", dtpBDate}, {"联系电话：", edtTEL},
        {"证件号码：", edtUID},      {"电子邮箱：", edtEMail}, {"顾客地址：", edtAdd},   {"用户备注：", edtNote},
    };
    // The rows go below whatever the skeleton already put in the grid. Example: with one skeleton
    // row, the name lands on row 1 and the note on row 8.
    int row = info->rowCount();
    for (const auto &[caption, widget] : rows) {
        info->addWidget(new QLabel(QString::fromUtf8(caption), grpInfo), row, 0);
        info->addWidget(widget, row, 1);
        ++row;
    }
    imginfo = new QLabel(grpInfo);
    imginfo->setObjectName(QStringLiteral("imginfo"));
    imginfo->setFixedSize(MemberPhoto::boxSize());
    imginfo->setAlignment(Qt::AlignCenter);
    imginfo->setFrameShape(QFrame::Box);
    imginfo->setToolTip(QStringLiteral("提示: 右键可弹出快捷菜单."));
    imginfo->installEventFilter(this);
    imginfo->setContextMenuPolicy(Qt::CustomContextMenu);
    // The photo spans rows 1 to 6 of the third column, beside the data boxes, and its hint sits
    // below it on row 7.
    info->addWidget(imginfo, 1, 2, 6, 1);
    info->addWidget(new QLabel(QStringLiteral("提示: 右键可弹出快捷菜单."), grpInfo), 7, 2);

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    N1 = pm1->addAction(QStringLiteral("截图图像"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = pm1->addAction(QStringLiteral("加载图像"));
    N2->setObjectName(QStringLiteral("N2"));
    pm1->addSeparator();
    N3 = pm1->addAction(QStringLiteral("清除图像"));
    N3->setObjectName(QStringLiteral("N3"));
    // The menu opens at the clicked point, mapped from the photo box to screen coordinates.
    connect(imginfo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pm1->popup(imginfo->mapToGlobal(at)); });
    connect(N1, &QAction::triggered, this, &MemberInfoSet::N1Click);
    connect(N2, &QAction::triggered, this, &MemberInfoSet::N2Click);
    connect(N3, &QAction::triggered, this, &MemberInfoSet::N3Click);

    // "卡片信息"
    grpInput->setTitle(QStringLiteral("卡片信息"));
    cbbCardType = list(grpInput, "cbbCardType",
                       {QStringLiteral("储值/折扣/计次卡"), QStringLiteral("储值/折扣卡"), QStringLiteral("计次卡")});
    cbbLevels = list(grpInput, "cbbLevels");
    // Wide enough for a level name (up to 20 characters), also before the levels are read.
    cbbLevels->setMinimumContentsLength(12);
    cbbLevels->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbbDiscount = list(grpInput, "cbbDiscount");
    cbbDiscount->setEnabled(false);
    dtpActiveCardDate = datePicker(grpInput, "dtpActiveCardDate", false);
    dtpValid = datePicker(grpInput, "dtpValid", false);
    const std::pair<const char *, QWidget *> cardRows[] = {
        {"卡片类型：", cbbCardType}, {"会员级别：", cbbLevels},   {"会员折扣：", cbbDiscount},
        {"激活日期：", dtpActiveCardDate}, {"有效期至：", dtpValid},
    };
    // Two controls go on each row. Example: index 0 goes to row 0, columns 0–1; index 1 to row 0,
    // columns 2–3; index 4 (valid-until) to row 2, columns 0–1.
    int index = 0;
    for (const auto &[caption, widget] : cardRows) {
        inputLayout->addWidget(new QLabel(QString::fromUtf8(caption), grpInput), index / 2, (index % 2) * 2);
        inputLayout->addWidget(widget, index / 2, (index % 2) * 2 + 1);
        ++index;
    }
    // Both lists answer to activated and to currentIndexChanged, and each sets the other to its
    // own index. The echo stops because setting the index a list already has emits no
    // currentIndexChanged.
    connect(cbbLevels, &QComboBox::activated, this, &MemberInfoSet::cbbLevelsChange);
    connect(cbbLevels, &QComboBox::currentIndexChanged, this, &MemberInfoSet::cbbLevelsChange);
    connect(cbbDiscount, &QComboBox::activated, this, &MemberInfoSet::cbbDiscountChange);
    connect(cbbDiscount, &QComboBox::currentIndexChanged, this, &MemberInfoSet::cbbDiscountChange);
    // The lists are chosen from, never typed into.
    for (QComboBox *c : {cbbSex, cbbCardType, cbbLevels, cbbDiscount})
        c->installEventFilter(this);

    btn2->setText(QStringLiteral("返  回(&C)"));
    btn2->setObjectName(QStringLiteral("btn4"));
    btn3 = addOperationButton(QStringLiteral("btn3"), QStringLiteral("修  改(&S)"));
    connect(btn3, &QPushButton::clicked, this, &MemberInfoSet::btn3Click);
}

bool MemberInfoSet::eventFilter(QObject *watched, QEvent *event)
{
    // A mouse release on the photo box opens the photo viewer and goes no further.
    if (watched == imginfo && event->type() == QEvent::MouseButtonRelease) {
        imginfoClick();
        return true;
    }
    // Every key pressed in a list is swallowed except Tab, Backtab and Escape, which are passed
    // on.
    if (event->type() == QEvent::KeyPress && qobject_cast<QComboBox *>(watched)) {
        const auto key = static_cast<QKeyEvent *>(event)->key();
        return key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Escape;
    }
    return MemberCardWindow::eventFilter(watched, event);
}

void MemberInfoSet::loadLists()
{
    // The two lists are filled side by side: they follow each other only
    // once both are complete.
    const QSignalBlocker levels(cbbLevels);
    const QSignalBlocker discounts(cbbDiscount);
    cbbLevels->clear();
    cbbDiscount->clear();
    // Each level row adds its name to one list and its discount to the other at the same position,
    // so index i of both lists belongs to one MembershipLevel row.
    Dialogs::readOrTell(this, [this] {
        for (const QVariantMap &level : Db::rows(QStringLiteral("select * from MembershipLevel order by ID desc"))) {
            cbbLevels->addItem(level.value(QStringLiteral("MLevel")).toString());
            cbbDiscount->addItem(level.value(QStringLiteral("Discount")).toString());
        }
    });
    cbbLevels->setCurrentIndex(-1);
    cbbDiscount->setCurrentIndex(-1);
}

void MemberInfoSet::showText(QComboBox *list, const QString &text)
{
    // On an editable list this replaces only the line edit's text, and currentIndex() keeps its
    // value.
    list->setEditText(text);
}

void MemberInfoSet::cbbLevelsChange(int index)
{
    cbbDiscount->setCurrentIndex(index);
}

void MemberInfoSet::cbbDiscountChange(int index)
{
    cbbLevels->setCurrentIndex(index);
}

void MemberInfoSet::setPhoto(const QImage &photo)
{
    // m_photo is what a save stores; the label only displays it.
    m_photo = photo;
    MemberPhoto::show(imginfo, photo);
}

void MemberInfoSet::resetInputs()
{
    for (QLineEdit *box : {edtUserName, edtTEL, edtEMail, edtUID, edtAdd, edtNote})
        box->clear();
    // A level picked from the list stays picked; only the texts go.
    for (QComboBox *c : {cbbSex, cbbCardType, cbbLevels, cbbDiscount})
        showText(c, QString());
    for (QDateEdit *d : {dtpBDate, dtpActiveCardDate, dtpValid})
        d->setDate(Clock::today());
    setPhoto(QImage());
    // m_unread is emptied along with the boxes, so the next cardRead() lists only what that read
    // missed.
    m_unread.clear();
}

void MemberInfoSet::cardRead(const QXKVU::MemberCardData &card)
{
    // Nothing of the member shown before may be saved for this one.
    resetInputs();
    // The picker is set only when the text is present and parses. Otherwise the picker keeps
    // today's date from resetInputs() and the lambda returns false. Example: an absent validDate
    // leaves dtpValid at today and adds 有效期 to m_unread.
    auto date = [](QDateEdit *picker, const std::optional<QString> &text) {
        const QDate d = text ? Clock::parseDate(*text) : QDate();
        if (d.isValid())
            picker->setDate(d);
        return d.isValid();
    };
    // The activation date's result is not recorded, because a save does not write that date back.
    date(dtpActiveCardDate, card.activeDate);
    if (!date(dtpValid, card.validDate))
        m_unread << QStringLiteral("有效期");
    if (card.name)
        edtUserName->setText(*card.name);
    else
        m_unread << QStringLiteral("顾客姓名");
    if (card.sex)
        showText(cbbSex, *card.sex);
    else
        m_unread << QStringLiteral("顾客性别");
    if (card.cardType)
        showText(cbbCardType, *card.cardType);
    else
        m_unread << QStringLiteral("卡片类型");
    if (card.level)
        showText(cbbLevels, *card.level);
    else
        m_unread << QStringLiteral("会员级别");

    // A database error while reading the row is treated like a missing row. The row-backed boxes
    // then keep the blanks resetInputs() gave them, while the card's fields stay shown.
    std::optional<QVariantMap> row;
    try {
        row = MemberRow::read(edtTID->text(), MemberRow::Photo::With);
    } catch (const Db::Error &) {
    }
    if (!row)
        return;
    auto text = [&](const char *column) { return row->value(QString::fromLatin1(column)).toString(); };
    // The discount comes from the row as text and makes no entry of the discount list current.
    showText(cbbDiscount, text("Discount"));
    edtTEL->setText(text("TEL1"));
    edtEMail->setText(text("Email1"));
    const QDate birthday = Clock::parseDate(text("Birthday1"));
    if (birthday.isValid())
        dtpBDate->setDate(birthday);
    edtUID->setText(text("IDNumber1"));
    edtAdd->setText(text("Add1"));
    edtNote->setText(text("Description1"));
    setPhoto(MemberPhoto::fromStored(row->value(QStringLiteral("MPhoto"))));
}

void MemberInfoSet::imginfoClick()
{
    // A null photo has nothing to show, so the click does nothing.
    if (!m_photo.isNull())
        MemberPhoto::view(this, m_photo);
}

void MemberInfoSet::N1Click()
{
    if (!hasMember())
        return;
    // The photo is cleared before the question, so answering no leaves the member without a photo.
    setPhoto(QImage());
    if (!Dialogs::question(this, QStringLiteral(" 是否需要截图? 点击 ''是(Y)'' 后请等待1秒进入截图!"),
                           QStringLiteral("截图工具")))
        return;
    MemberPhoto::pause(700);
    const QImage picture = MemberPhoto::fromScreenCapture(1000);
    if (!picture.isNull())
        setPhoto(picture);
}

void MemberInfoSet::N2Click()
{
    if (!hasMember())
        return;
    const QImage picture = MemberPhoto::fromFile(this, QStringLiteral("加载图像"),
                                                 QStringLiteral("JPEG图像文件 (*.jpg);;BMP图像文件 (*.bmp)"));
    if (!picture.isNull())
        setPhoto(picture);
}

void MemberInfoSet::N3Click()
{
    setPhoto(QImage());
}

void MemberInfoSet::btn3Click()
{
    if (!hasMember())
        return plainRefusal(this, QStringLiteral("对不起, 未查询到会员信息, 请核查！"));
    // The discount list must have a current entry; a text shown by showText() alone does not give
    // it one.
    if (cbbDiscount->currentIndex() < 0)
        return plainRefusal(this, QStringLiteral("对不起, 请重新选择会员级别！"));
    // Nothing the card read left empty is written back over the card or the
    // member row (the valid-until date goes into the row as the card holds it).
    if (!m_unread.isEmpty())
        return plainRefusal(this, QStringLiteral("对不起, 未能读取卡片的") + m_unread.join(QStringLiteral("、"))
                                      + QStringLiteral(", 请重新读卡后再操作!"));
    if (AddMember::refuseMemberName(this, edtUserName))
        return;
    QByteArray jpeg;
    // toJpeg fills jpeg. A null photo leaves jpeg empty, and the last statement below turns that
    // into a null MPhoto.
    if (!m_photo.isNull() && !MemberPhoto::toJpeg(m_photo, jpeg))
        return plainRefusal(this, QStringLiteral("对不起, 会员照片无法保存, 请重新加载照片!"));

    // The values are taken once here, so the card and the row get the same texts. The lambdas
    // capture them by reference, and run() is called within this scope.
    const QString member = edtTID->text();
    const QString name = edtUserName->text();
    const QString sex = cbbSex->currentText();
    const QString cardType = cbbCardType->currentText();
    const QString level = cbbLevels->currentText();
    Operation op;
    op.question = QStringLiteral("您正在修改会员 ") + member + QStringLiteral(" 的信息，是否继续?");
    op.questionCaption = QStringLiteral("修改确认");
    op.mismatch = QStringLiteral("对不起, 修改失败, 读取会员编号不符, 请检查后重新读卡！");
    // A sector that fails after the one before it was written puts that
    // one back too (run()).
    op.change.writeCard = [&](QXKVU::CardEdit &card) {
        namespace block = QXKVU::MemberCard;
        // && stops at the first write that fails, so later blocks are not tried and false goes
        // back to run().
        return card.writeText(block::Name, name) && card.writeText(block::Sex, sex)
               && card.writeText(block::CardType, cardType) && card.writeText(block::Level, level);
    };
    op.change.statements = [&] {
        // The thirteen columns are set in placeholder order from the boxes. The dates go in as
        // Clock::dateText strings, and the operator is the logged-in user.
        Db::exec(QStringLiteral("update CustomerInfo set CardsType1=?,Levels=?,CName1=?,sex1=?,Birthday1=?,"
                                "IDNumber1=?,TEL1=?,Email1=?,Add1=?,Discount=?,Validity1=?,Operator1=?,"
                                "Description1=? where CardsName1=?"),
                 {cardType, level, name, sex, Clock::dateText(dtpBDate->date()), edtUID->text(), edtTEL->text(),
                  edtEMail->text(), edtAdd->text(), cbbDiscount->currentText(), Clock::dateText(dtpValid->date()),
                  Session::LoginUser, edtNote->text(), member});
        // Every save adds one history row, stamped with today's date and the current time.
        Db::exec(QStringLiteral("insert into MembershipInfoSetList(MemberNO,MemberName,CardType,MemberLevel,operator,"
                                "QueryDate,SetDate) values(?,?,?,?,?,?,?)"),
                 {member, name, cardType, level, Session::LoginUser, Clock::todayText(), Clock::nowText()});
        // No photo removes the stored one.
        Db::exec(QStringLiteral("update CustomerInfo set MPhoto=? where CardsName1=?"),
                 {jpeg.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(jpeg), member});
    };
    run(op);
}
