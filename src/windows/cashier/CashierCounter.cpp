/*
 * Runs the cashier counter. A card read fills the member panel, and the goods cart lives in
 * ConsumerTempTable and is shown in the grid. Checkout goes through the payment window or
 * SalePostingWindow, then a receipt is printed and a message sent. The three amount boxes drive
 * each other through textChanged: total sets paid and discount, and paid also sets
 * Session::Points. The member's password flags live in Session and are reset whenever the member
 * panel is cleared. Hot keys come through an event filter on the whole application, so they reach
 * the counter even while an edit box has the focus.
 */
#include "CashierCounter.h"

#include "ConsumerTimes.h"
#include "GiveChangeWindow.h"
#include "SelectProduct.h"
#include "SelectProductInfo.h"
#include "cashier/SalePosting.h"
#include "cashier/SalePostingWindow.h"
#include "VerifyPassword.h"
#include "cards/MemberRow.h"
#include "cards/QXKVU.h"
#include "cards/PendingCardChange.h"
#include "cards/PendingCardChangeWindow.h"
#include "cards/ReadCard.h"
#include "foundation/Clock.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/Image.h"
#include "foundation/PointsRule.h"
#include "foundation/ProgramFolder.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/ReceiptRender.h"
#include "foundation/Session.h"
#include "foundation/TextMessage.h"
#include "foundation/TextMessageWindow.h"
#include "foundation/ZeroGuard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The card type that refuses value sales (btn4Click, btn8Click) and that opens the counted-times
// window as soon as the card is read.
const QString kTimesCard = QStringLiteral("计次卡");

// Whether a focus change of this reason enters a box, rather than giving the
// focus back to the box that held it.
bool enters(Qt::FocusReason reason)
{
    // Only activation and popup reasons count as focus coming back; any other reason, such as Tab,
    // a click or setFocus, enters the box.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}
// The card type for which btn6Click refuses counted times.
const QString kValueCard = QStringLiteral("储值/折扣卡");

QLineEdit *box(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

// The member panel's boxes are all read-only and filled by showMember. The application-wide filter
// installed at the end is removed again by the destructor.
CashierCounter::CashierCounter(QWidget *parent) : QGroupBox(QStringLiteral("收  银  台"), parent)
{
    setObjectName(QStringLiteral("grpSIT"));
    resize(900, 640);
    auto *outer = new QVBoxLayout(this);

    // ---- member panel
    auto *member = new QGroupBox(QStringLiteral("  会员信息  "), this);
    auto *memberLayout = new QGridLayout(member);
    edtTIDORPHONE = box(member, "edtTIDORPHONE");
    // The number is only ever put here by showMember. Focusing this box switches the counter to
    // member mode (see eventFilter).
    edtTIDORPHONE->setReadOnly(true);
    edtTIDORPHONE->setToolTip(QStringLiteral("请输入会员编号"));
    QFont large = edtTIDORPHONE->font();
    large.setPixelSize(20);
    edtTIDORPHONE->setFont(large);
    memberLayout->addWidget(new QLabel(QStringLiteral("会员编号:"), member), 0, 0);
    memberLayout->addWidget(edtTIDORPHONE, 0, 1, 1, 3);
    btn7 = new QPushButton(QStringLiteral("读IC卡(F2)"), member);
    btn7->setObjectName(QStringLiteral("btn7"));
    memberLayout->addWidget(btn7, 0, 4);
    rb1 = new QRadioButton(QStringLiteral("正式会员"), member);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb1->setChecked(true);
    rb2 = new QRadioButton(QStringLiteral("非会员制"), member);
    rb2->setObjectName(QStringLiteral("rb2"));
    memberLayout->addWidget(rb1, 0, 5);
    memberLayout->addWidget(rb2, 0, 6);
    btnClear = new QPushButton(QStringLiteral("清空信息 (ESC)"), member);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    memberLayout->addWidget(btnClear, 0, 7);

    struct Field
    {
        QLineEdit **edit;
        const char *name, *label;
    };
    // The order of this table is the layout: three label/box pairs per grid row, starting at row
    // 1.
    const Field fields[] = {{&edtMTID, "edtMTID", "会员编号："},        {&edtMName, "edtMName", "顾客姓名："},
                            {&edtMoney, "edtMoney", "卡片余额："},      {&edtTimes, "edtTimes", "消费余次："},
                            {&edtSex, "edtSex", "顾客性别："},          {&edtBirthDate, "edtBirthDate", "出生日期："},
                            {&edtDiscount, "edtDiscount", "会员折扣："}, {&edtPoints, "edtPoints", "会员积分："},
                            {&edtLevel, "edtLevel", "会员级别："},      {&edtEMainl, "edtEMainl", "电子邮箱："},
                            {&edtPhone, "edtPhone", "联系电话："},      {&edtUID, "edtUID", "证件号码："},
                            {&edtCcardType, "edtCcardType", "卡片类型："}, {&edtActive, "edtActive", "激活日期："},
                            {&edtValid, "edtValid", "有效期至："},      {&edtNote, "edtNote", "用户备注："}};
    int i = 0;
    for (const Field &f : fields) {
        *f.edit = box(member, f.name);
        (*f.edit)->setReadOnly(true);
        // For example, the fifth entry (i = 4, edtSex) lands at row 1 + 4/3 = 2 and column (4%3)*2
        // = 2, with its box in column 3.
        const int row = 1 + i / 3, col = (i % 3) * 2;
        memberLayout->addWidget(new QLabel(QString::fromUtf8(f.label), member), row, col);
        memberLayout->addWidget(*f.edit, row, col + 1);
        ++i;
    }
    imgMPhoto = new QLabel(member);
    imgMPhoto->setObjectName(QStringLiteral("imgMPhoto"));
    imgMPhoto->setToolTip(QStringLiteral("提示: 点击可浏览原图."));
    imgMPhoto->setFixedSize(110, 130);
    imgMPhoto->setScaledContents(true);
    imgMPhoto->setFrameShape(QFrame::Box);
    imgMPhoto->installEventFilter(this);
    // The photo spans rows 1 to 6 in columns 6 and 7, to the right of the field pairs, which use
    // columns 0 to 5.
    memberLayout->addWidget(imgMPhoto, 1, 6, 6, 2);
    outer->addWidget(member);

    // ---- goods
    auto *goods = new QGroupBox(QStringLiteral(" 购买商品明细 "), this);
    auto *goodsLayout = new QVBoxLayout(goods);
    auto *barcodeRow = new QHBoxLayout;
    barcodeRow->addWidget(new QLabel(QStringLiteral("条码快速录入："), goods));
    edtBarcode = box(goods, "edtBarcode");
    edtBarcode->setToolTip(QStringLiteral("提示:按F3可激活本框"));
    barcodeRow->addWidget(edtBarcode, 1);
    btn4 = new QPushButton(QStringLiteral("添加(&A)"), goods);
    btn4->setObjectName(QStringLiteral("btn4"));
    btn3 = new QPushButton(QStringLiteral("删除(&D)"), goods);
    btn3->setObjectName(QStringLiteral("btn3"));
    barcodeRow->addWidget(btn4);
    barcodeRow->addWidget(btn3);
    goodsLayout->addLayout(barcodeRow);
    DBGridEh1 = new DataGrid(goods);
    DBGridEh1->setSortingByTitle(false);
    DBGridEh1->setColumns({{QStringLiteral("商品条码"), QStringLiteral("Barcode"), DataGrid::Text, QStringLiteral("品项：")},
                           {QStringLiteral("商品名称"), QStringLiteral("ProName"), DataGrid::Count},
                           {QStringLiteral("单位"), QStringLiteral("MeasurementUnit")},
                           {QStringLiteral("单价"), QStringLiteral("UnitPrice")},
                           {QStringLiteral("数量"), QStringLiteral("Qs"), DataGrid::Sum},
                           {QStringLiteral("合计(元)"), QStringLiteral("SAM"), DataGrid::Sum}});
    // Enter pressed in the grid opens the quantity dialog for the current line (see eventFilter).
    DBGridEh1->view()->installEventFilter(this);
    goodsLayout->addWidget(DBGridEh1, 1);
    outer->addWidget(goods, 1);

    // ---- settlement
    auto *settle = new QGroupBox(QStringLiteral(" 结 算 "), this);
    auto *settleLayout = new QHBoxLayout(settle);
    // edt11 is the total, edt12 the favourable (discount) amount and edt13 the amount to pay. Each
    // starts at "0".
    const std::pair<QLineEdit **, const char *> amounts[] = {
        {&edt11, "edt11"}, {&edt12, "edt12"}, {&edt13, "edt13"}};
    const char *labels[] = {"合计：", "优惠金额：", "实收金额："};
    for (int a = 0; a < 3; ++a) {
        QLineEdit *edit = box(settle, amounts[a].second);
        *amounts[a].first = edit;
        edit->setMaxLength(11);
        edit->setText(QStringLiteral("0"));
        FunctionLibrary::attachNumericFilter(edit, 1);
        attachZeroGuard(edit);
        settleLayout->addWidget(new QLabel(QString::fromUtf8(labels[a]), settle));
        settleLayout->addWidget(edit);
    }
    btn8 = new QPushButton(QStringLiteral("结 算 (F12)"), settle);
    btn8->setObjectName(QStringLiteral("btn8"));
    btn6 = new QPushButton(QStringLiteral("计次消费(F6)"), settle);
    btn6->setObjectName(QStringLiteral("btn6"));
    settleLayout->addWidget(btn8);
    settleLayout->addWidget(btn6);
    outer->addWidget(settle);

    connect(btn7, &QPushButton::clicked, this, &CashierCounter::btn7Click);
    connect(btn3, &QPushButton::clicked, this, &CashierCounter::btn3Click);
    connect(btn4, &QPushButton::clicked, this, &CashierCounter::btn4Click);
    connect(btn6, &QPushButton::clicked, this, &CashierCounter::btn6Click);
    connect(btn8, &QPushButton::clicked, this, &CashierCounter::btn8Click);
    connect(btnClear, &QPushButton::clicked, this, &CashierCounter::btnClearClick);
    // Choosing member mode only moves the focus; nothing is cleared.
    connect(rb1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            edtTIDORPHONE->setFocus();
    });
    // Choosing walk-in clears the whole counter, cart lines included (btnClearClick deletes
    // ConsumerTempTable). This is why eventFilter and modeFromMember take care about when this
    // button gets checked.
    connect(rb2, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        btnClearClick();
        edtBarcode->setFocus();
    });
    connect(edtTIDORPHONE, &QLineEdit::returnPressed, this, [this] { edtBarcode->setFocus(); });
    connect(edtBarcode, &QLineEdit::returnPressed, this, &CashierCounter::edtBarcodeEnter);
    // Barcodes are printed in groups: blanks are dropped, as the product
    // window stores them.
    FunctionLibrary::attachTypedForm(edtBarcode, FunctionLibrary::UpperCase | FunctionLibrary::NoBlanks);
    // These handlers set each other's boxes: setText on edt12 or edt13 fires their own textChanged
    // handler in turn.
    connect(edt11, &QLineEdit::textChanged, this, &CashierCounter::edt11Change);
    connect(edt12, &QLineEdit::textChanged, this, &CashierCounter::edt12Change);
    connect(edt13, &QLineEdit::textChanged, this, &CashierCounter::edt13Change);
    connect(edt11, &QLineEdit::returnPressed, this, [this] { edt12->setFocus(); });
    connect(edt12, &QLineEdit::returnPressed, this, [this] { edt13->setFocus(); });
    // Enter in the amount to pay checks out, as F12 does.
    connect(edt13, &QLineEdit::returnPressed, this, &CashierCounter::btn8Click);
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, &CashierCounter::changeLine);
    edtBarcode->installEventFilter(this);
    edtTIDORPHONE->installEventFilter(this);

    // Catches key presses for every widget, so F2, F3, F6, F12, Delete and Esc work inside edit
    // boxes too.
    qApp->installEventFilter(this);
    // The cart is loaded when the main window shows the counter (and on F5),
    // once the database is open.
}

CashierCounter::~CashierCounter()
{
    qApp->removeEventFilter(this);
}

// The sixteen read-only member boxes, cleared together by btnClearMemberClick. The search box
// edtTIDORPHONE is not among them.
QList<QLineEdit *> CashierCounter::memberBoxes() const
{
    return {edtMTID,   edtMName,  edtMoney, edtTimes, edtSex,       edtBirthDate, edtDiscount, edtPoints,
            edtLevel,  edtEMainl, edtPhone, edtUID,   edtCcardType, edtActive,    edtValid,    edtNote};
}

// ---- member card --------------------------------------------------------------

void CashierCounter::hotKeyF2()
{
    // With IC cards the key opens the card dialog; otherwise it only moves the focus to the member
    // box.
    if (Session::IsICCard)
        btn7Click();
    else
        edtTIDORPHONE->setFocus();
}

void CashierCounter::btn7Click()
{
    // The button and F2 do nothing while the counter is hidden.
    if (!isVisible())
        return;
    {
        ReadCard dialog(window());
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    showMember(ReadCard::ICUID);
}

void CashierCounter::showMember(const QString &number)
{
    // A new member: nothing of the previous one stays on the panel.
    btnClearMemberClick();
    edtMTID->setText(number);
    // This removes the red colour a foreign card may have left.
    edtMTID->setStyleSheet(QString());
    edtTIDORPHONE->setText(number);

    // The card on the reader is read again here. Each field is optional, and a missing field stays
    // empty.
    const QXKVU::MemberCardData card = QXKVU::readMemberCard();
    // A card read in part cannot be sold to: without its first sector the
    // password question and the expiry check would be passed over, without
    // the others the card type or the values the sale starts from.
    const bool whole = card.activeDate && card.validDate && card.password && card.name && card.sex
                       && card.cardType && card.level && card.points && card.times && card.balance;
    if (!whole) {
        btnClearMemberClick();
        edtTIDORPHONE->clear();
        QXKVU::beep();
        Dialogs::note(this, QStringLiteral("对不起, 未能完整读取会员卡信息, 请重新读卡!"));
        return;
    }
    const auto put = [](QLineEdit *edit, const std::optional<QString> &value) {
        if (value)
            edit->setText(*value);
    };
    put(edtActive, card.activeDate);
    put(edtValid, card.validDate);
    // A card with an empty password sets CardPW false, so VerifyPassword is skipped in btn6Click
    // and btn8Click.
    if (card.password) {
        Session::PWStr = *card.password;
        Session::CardPW = !card.password->isEmpty();
    }
    put(edtMName, card.name);
    put(edtSex, card.sex);
    put(edtCcardType, card.cardType);
    put(edtLevel, card.level);
    if (card.points)
        edtPoints->setText(QString::number(*card.points));
    if (card.times)
        edtTimes->setText(QString::number(*card.times));
    // The balance is kept on the card as a whole number, and QXKVU::centsText makes the text shown
    // for it.
    if (card.balance)
        edtMoney->setText(QXKVU::centsText(*card.balance));

    try {
        const auto row = MemberRow::read(number, MemberRow::Photo::With);
        if (row) {
            edtNote->setText(row->value(QStringLiteral("Description1")).toString());
            edtBirthDate->setText(row->value(QStringLiteral("Birthday1")).toString());
            edtUID->setText(row->value(QStringLiteral("IDNumber1")).toString());
            edtPhone->setText(row->value(QStringLiteral("TEL1")).toString());
            edtEMainl->setText(row->value(QStringLiteral("Email1")).toString());
            edtDiscount->setText(row->value(QStringLiteral("Discount")).toString());
            showPhoto(row->value(QStringLiteral("MPhoto")).toByteArray());
            // With a member row found, the search box is emptied. Without a row, it keeps the
            // number and edtMTID shows it in red with the foreign-card mark.
            edtTIDORPHONE->clear();
        } else {
            edtMTID->setText(number + QStringLiteral(" (异卡)"));
            edtMTID->setStyleSheet(QStringLiteral("color: red"));
        }
    } catch (const Db::Error &e) {
        Dialogs::note(this, QStringLiteral("读取会员资料失败: ") + e.reason());
    }
    // The card and the row are compared after the row was read; nothing is said when they agree.
    PendingCardChangeWindow::tellDifference(this, number, card);
    QXKVU::beep();
    // The mode follows the member now: when the main window is activated
    // again after the read dialog, the focus coming back into the barcode box
    // does not count as entering it, and a counter left in walk-in mode would
    // let the member pay without the consumption password.
    modeFromMember();
    edtBarcode->setFocus();

    // An empty valid date skips the expiry check. An unreadable date returns early, before the
    // blacklist and card-type steps.
    if (!edtValid->text().isEmpty()) {
        const QDate valid = Clock::parseDate(edtValid->text());
        if (!valid.isValid()) {
            Dialogs::information(this, QStringLiteral("'%1' 不是有效的日期").arg(edtValid->text()));
            return;
        }
        // The member counts as expired from 00:00 of the date shown, so a card is no longer usable
        // on its last date.
        if (Clock::now() > QDateTime(valid, QTime(0, 0))) {
            Dialogs::information(this, QStringLiteral("会员已过期, 本会员将无法正常使用!"));
            btnClearClick();
            return;
        }
    }
    bool blacklisted = false;
    try {
        blacklisted = Db::exists(QStringLiteral("select 1 from MBlackList where CardNo=?"), {edtMTID->text()});
    } catch (const Db::Error &) {
        blacklisted = false;
    }
    if (blacklisted) {
        Dialogs::warning(this, QStringLiteral("警告！该卡为黑名单卡, 如无其他问题请将此卡进行销卡！"));
        btnClearClick();
        return;
    }
    // A times card goes straight to the counted-times window (password first). That window then
    // clears the counter.
    if (edtCcardType->text() == kTimesCard)
        btn6Click();
    // A discount of 1 makes edt11Change charge the full total.
    if (edtDiscount->text().isEmpty())
        edtDiscount->setText(QStringLiteral("1"));
}

// Shows the member photo, or MPic.jpg from the program folder when the row has none or its data
// does not decode.
void CashierCounter::showPhoto(const QByteArray &jpeg)
{
    QPixmap picture;
    if (jpeg.isEmpty() || !picture.loadFromData(jpeg))
        picture.load(ProgramFolder::file(QStringLiteral("MPic.jpg")));
    // The shown picture is kept for the viewer. A null picture (even the default one failed to
    // load) leaves clicks on the photo ignored.
    m_photo = picture;
    imgMPhoto->setPixmap(picture);
}

// ---- mode and cart ------------------------------------------------------------

void CashierCounter::modeFromMember()
{
    // With no member on the panel this checks walk-in. Its toggled handler then empties the
    // counter and cart, but only when member mode was checked before.
    if (edtMTID->text().isEmpty())
        rb2->setChecked(true);
    else
        rb1->setChecked(true);
}

void CashierCounter::edtBarcodeEnter()
{
    const QString barcode = edtBarcode->text();
    if (barcode.isEmpty())
        return;
    // The mode is fixed before the line is added, so a switch to walk-in clears an empty cart
    // rather than the new line.
    modeFromMember();
    try {
        const auto product = Db::row(QStringLiteral("select * from ProductInfo where Barcode=?"), {barcode});
        if (!product) {
            Dialogs::note(this, QStringLiteral("该商品信息不存在!"));
        } else if (Db::exists(QStringLiteral("select 1 from ConsumerTempTable where ProCode=?"),
                              {product->value(QStringLiteral("ProCode"))})) {
            Dialogs::note(this, QStringLiteral("该商品已添加, 不能重复添加!"));
        } else {
            // An empty line map opens the dialog for a new line; refreshCart then reads back
            // whatever is in ConsumerTempTable.
            openQuantityDialog(*product, {});
            refreshCart();
        }
    } catch (const Db::Error &e) {
        Dialogs::note(this, QStringLiteral("对不起, 添加失败! ") + e.reason());
    }
    // The box is cleared and focused again in every case, ready for the next scan.
    edtBarcode->clear();
    edtBarcode->setFocus();
}

void CashierCounter::btn4Click()
{
    // A times card has no value sales, so the picker is not opened.
    if (edtCcardType->text() == kTimesCard) {
        Dialogs::note(this, QStringLiteral("计次卡无储值消费功能!"));
        return;
    }
    modeFromMember();
    openPicker();
    refreshCart();
}

void CashierCounter::changeLine(int row)
{
    // currentRow may be -1 when Enter is pressed in an empty grid.
    if (row < 0 || row >= DBGridEh1->rowCount())
        return;
    try {
        const auto product = Db::row(QStringLiteral("select * from ProductInfo where ProCode=?"),
                                     {DBGridEh1->value(row, QStringLiteral("ProCode"))});
        if (product) {
            QVariantMap line;
            // These grid values are copied into a line map. A non-empty line makes
            // openQuantityDialog edit this line instead of adding one.
            for (const char *field : {"ProCode", "ProName", "Barcode", "MeasurementUnit", "UnitPrice", "Qs"})
                line.insert(QLatin1String(field), DBGridEh1->value(row, QLatin1String(field)));
            openQuantityDialog(*product, line);
        }
    } catch (const Db::Error &e) {
        Dialogs::note(this, e.readFailure());
    }
    // The cart is read again even after a failure, so the grid matches the table.
    refreshCart();
}

void CashierCounter::btn3Click()
{
    const int row = DBGridEh1->currentRow();
    if (row < 0)
        return;
    try {
        // The cart query exposes rowid as RowNo, so this deletes exactly the selected line.
        Db::exec(QStringLiteral("delete from ConsumerTempTable where rowid=?"),
                 {DBGridEh1->value(row, QStringLiteral("RowNo"))});
    } catch (const Db::Error &e) {
        Dialogs::note(this, QStringLiteral("对不起, 删除失败! ") + e.reason());
    }
    refreshCart();
    // The same index stays selected, or the new last line after deleting the last one. An emptied
    // grid gives -1.
    DBGridEh1->setCurrentRow(qMin(row, DBGridEh1->rowCount() - 1));
}

void CashierCounter::refreshCart()
{
    readCart(DataGrid::Telling::NewReason);
}

void CashierCounter::readCart(DataGrid::Telling telling)
{
    // SAM is computed here as Qs * UnitPrice, so line totals are never stored. loadOrTell returns
    // false when the cart could not be read whole.
    if (!DBGridEh1->loadOrTell(QStringLiteral("select rowid as RowNo,*,Qs * UnitPrice as SAM from ConsumerTempTable "
                                              "order by rowid"),
                               {}, telling)) {
        // The lines read so far show, but no total: nothing is sold from
        // this cart until it reads whole.
        edt11->setText(DataGrid::noFigure());
        edt12->clear();
        edt13->clear();
        return;
    }
    // cartTotal gives no value when the line amounts do not add up to a total it accepts.
    QList<double> amounts;
    for (int r = 0; r < DBGridEh1->rowCount(); ++r)
        amounts << DBGridEh1->value(r, QStringLiteral("SAM")).toDouble();
    if (const std::optional<double> total = SalePosting::cartTotal(amounts)) {
        edt11->setText(Decimal::text(Decimal::round2(*total)));
        return;
    }
    // No figure that leaves a line out: the checkout refuses the cart.
    edt11->setText(Decimal::BeyondRange);
    edt12->clear();
    edt13->clear();
}

// ---- amounts --------------------------------------------------------------------

void CashierCounter::edt11Change()
{
    // Without a discount (walk-in, or a cleared member) the favourable amount is 0 and the total
    // is paid in full.
    if (edtDiscount->text().isEmpty() || edt11->text().isEmpty()) {
        edt12->setText(QStringLiteral("0"));
        edt13->setText(edt11->text());
        return;
    }
    if (edt11->text() == QLatin1String("0")) {
        edt12->setText(QStringLiteral("0"));
        edt13->setText(QStringLiteral("0"));
        return;
    }
    bool okTotal = false, okDiscount = false;
    const double total = Decimal::value(edt11->text(), &okTotal);
    const double discount = Decimal::value(edtDiscount->text(), &okDiscount);
    // Text that does not parse leaves both boxes as they were.
    if (!okTotal || !okDiscount)
        return;
    // Rounded to one decimal, the discounted amount may come out above the
    // total (12.35 at discount 1 gives 12.4): the member never pays more than
    // the total, and the amount to pay is never cleared as too high.
    edt13->setText(Decimal::text(std::min(Decimal::round1(total * discount), total)));
    // Setting edt13 first runs edt13Change, which sets edt12 and the points. Setting edt12 here
    // then runs edt12Change, which writes the same amount to pay back.
    edt12->setText(Decimal::text(Decimal::exact(total - Decimal::value(edt13->text()))));
}

void CashierCounter::edt12Change()
{
    if (edt11->text().isEmpty() || edt12->text().isEmpty())
        return;
    bool okTotal = false, okFavourable = false;
    const double total = Decimal::value(edt11->text(), &okTotal);
    const double favourable = Decimal::value(edt12->text(), &okFavourable);
    if (!okTotal || !okFavourable)
        return;
    // A favourable amount above the total clears both boxes instead of paying a negative amount.
    if (favourable > total) {
        edt12->clear();
        edt13->clear();
        return;
    }
    // For example, a total of 50 with 5 favourable sets 45 to pay.
    edt13->setText(Decimal::text(Decimal::exact(total - favourable)));
}

void CashierCounter::edt13Change()
{
    if (!edt11->text().isEmpty() && !edt13->text().isEmpty()) {
        bool okTotal = false, okPaid = false;
        const double total = Decimal::value(edt11->text(), &okTotal);
        const double paid = Decimal::value(edt13->text(), &okPaid);
        if (okTotal && okPaid) {
            // An amount to pay above the total clears both boxes; the cleared edt13 then gives 0
            // points below.
            if (paid > total) {
                edt12->clear();
                edt13->clear();
            } else {
                edt12->setText(Decimal::text(Decimal::exact(total - paid)));
            }
        }
    }
    // Points are worked out from the amount to pay under the sale rule every time it changes. The
    // member checkout in btn8Click records them.
    Session::Points = QStringLiteral("0");
    bool okPaid = false;
    const double paid = Decimal::value(edt13->text(), &okPaid);
    if (!edt13->text().isEmpty() && okPaid)
        Session::Points = QString::number(PointsRule::points(paid, PointsRule::onSale()));
}

// ---- counted times and checkout -------------------------------------------------

void CashierCounter::btn6Click()
{
    // A value/discount card has no counted times.
    if (edtCcardType->text() == kValueCard) {
        Dialogs::note(this, QStringLiteral("储值/折扣卡无计次消费功能!"));
        return;
    }
    // The card password is asked only in member mode, with a member shown and a password on the
    // card. Walk-in sales of single uses skip it.
    if (rb1->isChecked() && !edtMTID->text().isEmpty() && Session::CardPW) {
        VerifyPassword verify(window());
        if (verify.exec() != QDialog::Accepted)
            return;
    }
    openTimesWindow();
    // The counter is cleared after the window closes, however it was closed, cart included.
    btnClearClick();
}

void CashierCounter::btn8Click()
{
    // A cart that could not be read whole is read again and not sold: the
    // operator sees it whole, or reads again why not, before a checkout.
    if (!DBGridEh1->isWhole()) {
        readCart(DataGrid::Telling::EachTime);
        return;
    }
    for (QLineEdit *e : {edt11, edt12, edt13})
        if (e->text().isEmpty())
            e->setText(QStringLiteral("0"));
    // A zero total has nothing to check out.
    if (edt11->text().isEmpty() || edt11->text() == QLatin1String("0"))
        return;
    if (edtCcardType->text() == kTimesCard) {
        Dialogs::note(this, QStringLiteral("计次卡无储值消费功能!"));
        return;
    }
    if (edt11->text() == Decimal::BeyondRange) {
        Dialogs::note(this, Decimal::beyondAmountRange());
        return;
    }
    const bool memberMode = rb1->isChecked();
    // In member mode a sale needs a member on the panel; in walk-in mode edtMTID is not needed.
    if (memberMode && edtMTID->text().isEmpty()) {
        Dialogs::note(this, QStringLiteral("当前为会员模式, 但未发现会员信息, 请先读取会员信息!"));
        return;
    }
    // The three amounts are recorded (the amount to pay is also paid): each
    // must be a number within the range of amounts, in either mode (an
    // editable box may hold a lone ".").
    if (FunctionLibrary::refuseBadAmount(this, {edt11, edt12, edt13}, QStringLiteral("输入错误!")))
        return;
    const double paid = Decimal::value(edt13->text());
    if (memberMode) {
        bool okMoney = false;
        // The card balance must cover the amount to pay. For example, a balance of 30 against 45
        // to pay is refused.
        const double money = Decimal::value(edtMoney->text(), &okMoney);
        if (!okMoney) {
            Dialogs::note(this, QStringLiteral("输入错误!"));
            return;
        }
        if (money < paid) {
            Dialogs::note(this, QStringLiteral("会员卡余额不足, 请先充值后消费!"));
            return;
        }
        if (Session::CardPW) {
            VerifyPassword verify(window());
            if (verify.exec() != QDialog::Accepted)
                return;
        }
    }

    // With ShowWindows, the payment window records the sale itself. Here the counter is only
    // cleared after OK, and the cart is read again rather than deleted.
    if (Session::ShowWindows) {
        GiveChangeWindow payment(this, window());
        payment.edtPaid->setText(edt13->text());
        if (edtMTID->text().isEmpty())
            payment.edtCard->setEnabled(false);
        if (payment.exec() == QDialog::Accepted)
            clearCounter(false); // the sale was recorded, its cart emptied with it
        return;
    }

    if (!Dialogs::question(this, QStringLiteral("准备进行结算, 是否继续?"), QStringLiteral("准备结算")))
        return;
    QString serial;
    SalePosting::Sale sale;
    QList<QVariantMap> sold;
    sale.total = edt11->text();
    sale.favourable = edt12->text();
    sale.paid = edt13->text();
    // A walk-in sale is paid all in cash.
    if (rb2->isChecked()) {
        sale.cash = edt13->text();
        sale.memberCard = QStringLiteral("0");
        sale.bankCard = QStringLiteral("0");
        sale.walkInFailure = QStringLiteral("结算失败!");
        if (SalePostingWindow::post(this, sale, serial, sold) != SalePosting::Result::Posted)
            return; // said with the database's reason
        Dialogs::note(this, QStringLiteral("结算成功!"), QStringLiteral("信息"), 3000);
    } else {
        // A member sale is paid wholly from the member card, with the points worked out by
        // edt13Change.
        sale.memberNo = edtMTID->text();
        sale.memberName = edtMName->text();
        sale.points = Session::Points.isEmpty() ? QStringLiteral("0") : Session::Points;
        sale.cash = QStringLiteral("0");
        sale.memberCard = edt13->text();
        sale.bankCard = QStringLiteral("0");
        // Cancelled, another card, the card not written or the sale refused:
        // nothing was recorded and the sale stays on the counter.
        if (SalePostingWindow::post(this, sale, serial, sold) != SalePosting::Result::Posted)
            return;
    }
    // serial and sold are filled by post. Printing comes before clearCounter because
    // printAndNotify reads edtPoints and edtPhone.
    printAndNotify(this, serial, sale, sale.cash, sold);
    clearCounter(false);
}

// Prints the sale receipt with the serial prefixed "CP". For a member sale it also sends the
// spending message to the phone on the panel. Without a member, points and the message are left
// out.
void CashierCounter::printAndNotify(QWidget *over, const QString &serial, const SalePosting::Sale &sale,
                                    const QString &cashHandedOver, const QList<QVariantMap> &lines)
{
    ReceiptPrinting::SaleValues values;
    values.D_CARDNO = sale.memberNo;
    values.D_Serial = QStringLiteral("CP") + serial;
    values.D_Point = sale.memberNo.isEmpty() ? QString() : edtPoints->text();
    values.S_PMONEY = sale.paid;
    values.S_CMONEY = cashHandedOver;
    values.S_BMONEY = sale.bankCard;
    values.S_MMONEY = sale.memberCard;
    ReceiptRender::printReceipt(over,
                                ReceiptPrinting::MConsumer({Session::PrintName, Session::LoginUser}, values, lines));
    if (!sale.memberNo.isEmpty())
        TextMessageWindow::send(over, TextMessage::Spending, edtPhone->text(), sale.memberNo, sale.memberName,
                                sale.paid);
}

// ---- clearing -------------------------------------------------------------------

void CashierCounter::btnClearClick()
{
    // Esc, the clear button and the switch to walk-in all empty the cart as well.
    clearCounter(true);
}

// Clears the member and, when emptyCart is set, the cart lines. It then reads the cart again if
// needed and resets the amounts. The focus goes to the box that fits the mode.
void CashierCounter::clearCounter(bool emptyCart)
{
    btnClearMemberClick();
    edtTIDORPHONE->clear();
    // An empty cart needs no delete: the switch to walk-in before the first
    // line is added touches no row, so it cannot fail while another program
    // holds the database. The cart is read again when it may have changed (a
    // sale recorded it, its lines were deleted) or was not read whole; when
    // it cannot be read, its view tells.
    bool reread = !emptyCart || !DBGridEh1->isWhole();
    if (emptyCart) {
        // If the check fails, the grid's row count decides whether a delete is tried; a failing
        // delete is shown and the lines stay.
        bool lines = DBGridEh1->rowCount() > 0;
        try {
            lines = Db::exists(QStringLiteral("select 1 from ConsumerTempTable"));
        } catch (const Db::Error &) {
        }
        if (lines) {
            try {
                Db::exec(QStringLiteral("delete from ConsumerTempTable"));
                reread = true;
            } catch (const Db::Error &e) {
                Dialogs::note(this, QStringLiteral("对不起, 删除失败! ") + e.reason());
            }
        }
    }
    if (reread)
        refreshCart();
    // An empty cart pays nothing; lines kept are paid without the discount
    // of the member gone; a cart not read whole shows no amounts.
    if (DBGridEh1->isWhole() && DBGridEh1->rowCount() == 0) {
        for (QLineEdit *e : {edt11, edt12, edt13})
            e->setText(QStringLiteral("0"));
    } else if (DBGridEh1->isWhole()) {
        // The member boxes are empty now, so edt11Change sets 0 favourable and the whole total to
        // pay.
        edt11Change();
    }
    if (rb1->isChecked())
        edtTIDORPHONE->setFocus();
    else
        edtBarcode->setFocus();
}

// Clears only the member panel and the session's card password; the cart and amounts are left.
void CashierCounter::btnClearMemberClick()
{
    for (QLineEdit *e : memberBoxes())
        e->clear();
    edtMTID->setStyleSheet(QString());
    imgMPhoto->clear();
    m_photo = QPixmap();
    // The password belongs to the member that is gone.
    Session::CardPW = false;
    Session::PWStr.clear();
}

// ---- keys -----------------------------------------------------------------------

bool CashierCounter::handleHotKey(int key)
{
    // Returns true for the keys it handles, so the event filter consumes them.
    switch (key) {
    case Qt::Key_F2:
        hotKeyF2();
        return true;
    case Qt::Key_F3:
        edtBarcode->setFocus();
        return true;
    case Qt::Key_F6:
        btn6Click();
        return true;
    case Qt::Key_F12:
        btn8Click();
        return true;
    case Qt::Key_Delete:
        btn3Click();
        return true;
    case Qt::Key_Escape:
        btnClearClick();
        return true;
    default:
        return false;
    }
}

bool CashierCounter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Keys count only while the counter is visible, with no modifier, and in the counter's own
    // top-level window. Keys typed in a dialog over it are left alone.
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && isVisible()) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        const bool inMainWindow = widget && widget->window() == window() && key->modifiers() == Qt::NoModifier;
        static const QList<int> keys = {Qt::Key_F2,     Qt::Key_F3,    Qt::Key_F6,
                                        Qt::Key_F12,    Qt::Key_Delete, Qt::Key_Escape};
        if (inMainWindow && keys.contains(key->key())) {
            // Accepting the override stops the edit box from taking the key for itself. The key
            // then arrives as a KeyPress and is handled below.
            if (type == QEvent::ShortcutOverride) {
                event->accept(); // the key comes as a key press, also inside an edit box
                return true;
            }
            return handleHotKey(key->key());
        }
        // In the grid, Enter edits the current line instead of moving the selection.
        if (type == QEvent::KeyPress && watched == DBGridEh1->view()
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            changeLine(DBGridEh1->currentRow());
            return true;
        }
    }
    // Entering a box moves the focus inside the main window. The focus that
    // comes back when the main window is activated again (after a modal
    // window, or from another program) enters nothing: a member window that
    // left the counter without a member must not switch it to walk-in, which
    // would empty the cart.
    if (type == QEvent::FocusIn && enters(static_cast<QFocusEvent *>(event)->reason())) {
        if (watched == edtBarcode)
            modeFromMember();
        else if (watched == edtTIDORPHONE)
            rb1->setChecked(true);
    }
    // A click on a shown photo opens it in the viewer and is consumed.
    if (type == QEvent::MouseButtonPress && watched == imgMPhoto && !m_photo.isNull()) {
        Image viewer(window());
        viewer.setPicture(m_photo);
        viewer.exec();
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

// ---- windows of their own ---------------------------------------------------------

void CashierCounter::openQuantityDialog(const QVariantMap &product, const QVariantMap &line)
{
    // IsSet is set before the dialog is built: true when editing a cart line, false for a new
    // product.
    SelectProductInfo::IsSet = !line.isEmpty();
    SelectProductInfo dialog(window());
    if (line.isEmpty())
        dialog.fillFromProduct(product, rb1->isChecked());
    else
        dialog.fillFromCartLine(line, product);
    dialog.exec();
}

void CashierCounter::openPicker()
{
    // The picker is told whether member mode is checked.
    SelectProduct picker(window(), rb1->isChecked());
    picker.exec();
}

void CashierCounter::openTimesWindow()
{
    // Member mode with a member on the counter uses the member's times;
    // otherwise single uses are sold to a walk-in customer.
    ConsumerTimes::Customer customer;
    if (rb1->isChecked()) {
        customer.number = edtMTID->text();
        customer.name = edtMName->text();
        customer.times = edtTimes->text();
        customer.cardType = edtCcardType->text();
        customer.phone = edtPhone->text();
    }
    // this->window() is written out because the local named window hides QWidget::window().
    ConsumerTimes window(customer, this->window());
    window.exec();
}
