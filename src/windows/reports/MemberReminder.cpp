#include "MemberReminder.h"

#include "reports/CNYear.h"
#include "reports/CNYearP.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString Section = QStringLiteral("RemindContent");
// What this window takes when the settings file has no condition or one that
// is not a number (the settings window shows other defaults of its own).
const QString DefaultCondition = QStringLiteral("1");

struct Description
{
    const char *objectName;
    const char *caption;
    const char *switchKey;
    const char *conditionKey;
    QList<DataGrid::Column> columns;
};

DataGrid::Column column(const char *title, const char *field, DataGrid::Footer footer = DataGrid::None,
                        const char *footerText = "")
{
    return {QString::fromUtf8(title), QString::fromUtf8(field), footer, QString::fromUtf8(footerText)};
}

// The member's number, name, level, card type and sex: the first columns of
// every list, with the count footer and, when given, a footer text under sex.
QList<DataGrid::Column> memberColumns(const char *sexFooter = nullptr)
{
    return {column("会员编号", "CardsName1", DataGrid::Text, "记录数:"), column("顾客姓名", "CName1", DataGrid::Count),
            column("会员级别", "Levels"), column("卡片类型", "CardsType1"),
            sexFooter ? column("性别", "sex1", DataGrid::Text, sexFooter) : column("性别", "sex1")};
}

// The columns of the balance and the times windows around their amount column.
QList<DataGrid::Column> amountColumns(DataGrid::Column amount, const char *emailTitle)
{
    return memberColumns("总计:") +
           QList<DataGrid::Column>{amount, column("会员生日", "Birthday1"), column("证件号码", "IDNumber1"),
                                   column("联系电话", "TEL1"), column(emailTitle, "Email1"),
                                   column("开卡日期", "ActivationDate1"), column("有效期至", "Validity1"),
                                   column("顾客地址", "Add1")};
}

const Description &description(MemberReminder::Kind kind)
{
    static const Description table[] = {
        {"MemberBirthdayReminder",
         "会员生日提醒",
         "MemberBirthday",
         "BirthdayCondition",
         memberColumns() + QList<DataGrid::Column>{column("会员生日", "Birthday1"), column("联系电话", "TEL1"),
                                                   column("电子邮箱", "Email1"), column("开卡日期", "ActivationDate1"),
                                                   column("有效期至", "Validity1"), column("顾客地址", "Add1")}},
        {"MemberBalanceReminder",
         "会员余额不足提醒",
         "MemberBalance",
         "BalanceCondition",
         amountColumns(column("会员余额", "Balance", DataGrid::Sum), "电子邮件")},
        {"MemberTimesReminder",
         "会员余次不足提醒",
         "MemberTime",
         "TimeCondition",
         amountColumns(column("会员余次", "Budget1", DataGrid::Sum), "电子邮箱")},
        {"MemberValidReminder",
         "会员即将到期提醒",
         "MemberValid",
         "ValidCondition",
         memberColumns() + QList<DataGrid::Column>{column("开卡日期", "ActivationDate1"),
                                                   column("有效期至", "Validity1"), column("联系电话", "TEL1"),
                                                   column("电子邮箱", "Email1"), column("会员生日", "Birthday1"),
                                                   column("证件号码", "IDNumber1"), column("顾客地址", "Add1"),
                                                   column("用户备注", "Description1")}},
    };
    return table[kind];
}

// The condition as a whole number of days.
int dayCondition(const QString &text)
{
    bool ok = false;
    const int days = text.trimmed().toInt(&ok);
    return ok ? days : DefaultCondition.toInt();
}

// The condition as an amount (yuan or counted times).
double amountCondition(const QString &text)
{
    bool ok = false;
    const double amount = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(amount) ? amount : DefaultCondition.toDouble();
}

// A month and day in a year as a calendar date. A day the month does not have
// (a lunar 2/30, or 2/29 in a common year) counts as the next month's first day.
QDate monthDay(int year, int month, int day)
{
    const QDate first(year, month, 1);
    return day <= first.daysInMonth() ? QDate(year, month, day) : first.addMonths(1);
}

// The month and day of a birthday text "yyyy/M/d"; false when it is empty or
// not such a text.
bool birthdayMonthDay(const QString &text, int &month, int &day)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3)
        return false;
    bool okYear = false, okMonth = false, okDay = false;
    parts.at(0).toInt(&okYear);
    month = parts.at(1).toInt(&okMonth);
    day = parts.at(2).toInt(&okDay);
    return okYear && okMonth && okDay && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

const char *const ScratchColumns[] = {"CardsName1", "CName1",  "Levels", "CardsType1",      "sex1",     "Birthday1",
                                      "TEL1",       "Email1", "Add1",   "ActivationDate1", "Validity1"};

} // namespace

MemberReminder::MemberReminder(Kind kind, QWidget *parent) : QDialog(parent), m_kind(kind)
{
    const Description &d = description(kind);
    setObjectName(QString::fromUtf8(d.objectName));
    setWindowTitle(QString::fromUtf8(d.caption));
    resize(1000, 600);

    grp1 = new QGroupBox(this);
    grp1->setObjectName(QStringLiteral("grp1"));
    lblTitle = new QLabel(windowTitle(), grp1);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont font = lblTitle->font();
    font.setPixelSize(40);
    font.setBold(true);
    lblTitle->setFont(font);
    lblTitle->setAlignment(Qt::AlignCenter);
    auto *header = new QVBoxLayout(grp1);
    header->addWidget(lblTitle);
    if (kind == Birthday) {
        Label1 = new QLabel(QStringLiteral("今天是："), grp1);
        Label1->setObjectName(QStringLiteral("Label1"));
        header->addWidget(Label1);
    }

    btnLoad = new QPushButton(QStringLiteral("查  询 (&Q)"), this);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnLoad->hide();
    btnLoad->setAutoDefault(false);
    connect(btnLoad, &QPushButton::clicked, this, &MemberReminder::btnLoadClick);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setColumns(d.columns);
    DBGridEh1->setFrozenColumns(kind == Valid ? 7 : 6);

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    E1 = pm1->addAction(QStringLiteral("导出到EXCEL"));
    E1->setObjectName(QStringLiteral("E1"));
    connect(E1, &QAction::triggered, this, &MemberReminder::E1Click);
    DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pm1->popup(DBGridEh1->view()->viewport()->mapToGlobal(pos)); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grp1);
    layout->addWidget(DBGridEh1, 1);
}

MemberReminder::~MemberReminder()
{
    // A window freed without being closed leaves no scratch rows either.
    if (m_shown)
        FormCloseQuery();
}

void MemberReminder::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void MemberReminder::done(int result)
{
    FormCloseQuery();
    QDialog::done(result);
}

void MemberReminder::FormShow()
{
    if (Label1)
        Label1->setText(QStringLiteral("今天是：") + CNYearP::GregDateToCNStr(Clock::now()) + QStringLiteral(" 日"));
    btnLoadClick();
    DBGridEh1->setFocus();
}

void MemberReminder::btnLoadClick()
{
    const Description &d = description(m_kind);
    {
        const auto ini = FunctionLibrary::SysconfigRun();
        IsStart = ini->readBool(Section, QString::fromUtf8(d.switchKey), true);
        RVar = ini->readString(Section, QString::fromUtf8(d.conditionKey), DefaultCondition);
    }
    if (!IsStart)
        return;
    // The columns shown, never the photo; the members in the table's order
    // (the conditions are read from their indexes).
    QStringList shown;
    for (const DataGrid::Column &c : d.columns)
        shown << c.field;
    const QString members = QStringLiteral("select ") + shown.join(QLatin1Char(',')) + QStringLiteral(" from CustomerInfo");
    const QString order = QStringLiteral(" order by rowid");
    DBGridEh1->clear();
    try {
        switch (m_kind) {
        case Birthday:
            listBirthdays(dayCondition(RVar));
            break;
        case Balance:
            DBGridEh1->load(members + QStringLiteral(" where Balance > 0 and Balance <= ?") + order, {amountCondition(RVar)});
            break;
        case Times:
            DBGridEh1->load(members + QStringLiteral(" where Budget1 > 0 and Budget1 <= ?") + order, {amountCondition(RVar)});
            break;
        case Valid: {
            // From today to today + N, the earlier date first.
            const QDate today = Clock::today();
            const QDate later = std::min(today.addDays(dayCondition(RVar)), QDate(9999, 12, 31));
            DBGridEh1->load(members + QStringLiteral(" where Validity1 between ? and ?") + order,
                            {Clock::dateText(today), Clock::dateText(later)});
            break;
        }
        }
    } catch (const Db::Error &e) {
        Dialogs::warning(this, QStringLiteral("读取会员资料失败: ") + e.reason());
    }
}

// Lists the members whose birthday (a lunar month and day) falls on one of
// the N + 1 days from today's lunar month and day on, counted as calendar
// days; the window may run on into the next year.
void MemberReminder::listBirthdays(int days)
{
    const quint32 today = CNYear::DecodeGregToCNDate(Clock::today());
    // Only the birthdays are read of every member (from their index); the
    // rows of the members due are copied in the table's order.
    QList<qint64> due;
    if (today != 0) {
        const QDate lo = monthDay(CNYear::yearOf(today), CNYear::monthOf(today), CNYear::dayOf(today));
        // 367 days hold every month and day; a longer window lists no more.
        const QDate hi = lo.addDays(std::min(days, 366));
        QSqlQuery birthdays = Db::readOnce(QStringLiteral("select rowid, Birthday1 from CustomerInfo"));
        while (birthdays.next()) {
            int month = 0, day = 0;
            if (!birthdayMonthDay(birthdays.value(1).toString(), month, day))
                continue;
            for (int year = lo.year();; ++year) {
                const QDate x = monthDay(year, month, day);
                if (x > hi)
                    break;
                if (x >= lo) {
                    due << birthdays.value(0).toLongLong();
                    break;
                }
            }
        }
        // A birthday the database could not read is no end of the members:
        // nothing of a half-read list goes into the reminder's table.
        Db::checkRead(birthdays);
        std::sort(due.begin(), due.end());
    }

    QStringList fields;
    for (const char *field : ScratchColumns)
        fields << QString::fromLatin1(field);
    const QString insert = QStringLiteral("insert into MemberBirthdayReminder(%1) select %1 from CustomerInfo where rowid=?")
                               .arg(fields.join(QLatin1Char(',')));
    {
        Db::Transaction transaction;
        Db::exec(QStringLiteral("delete from MemberBirthdayReminder"));
        for (const qint64 rowid : std::as_const(due))
            Db::exec(insert, {rowid});
        transaction.commit();
    }
    DBGridEh1->load(QStringLiteral("select * from MemberBirthdayReminder"));
}

void MemberReminder::E1Click()
{
    DBGridEh1->exportAsked(windowTitle() + QStringLiteral(".xlsx"));
}

void MemberReminder::FormCloseQuery()
{
    if (m_kind != Birthday)
        return;
    try {
        Db::exec(QStringLiteral("delete from MemberBirthdayReminder"));
    } catch (const Db::Error &) {
        // the next listing empties it first
    }
}
