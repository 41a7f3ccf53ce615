/*
 * Builds the DateRangeList descriptions for the member history lists. Each public function
 * constructs its Description once, on its first call, into a function-local static and returns a
 * reference to it, so every caller shares that one object. list() fills the fields the lists have
 * in common, col() turns UTF-8 literals into grid columns, and cardList() narrows list() to the
 * MemberAddAndDelRecords rows of one Behavior value. In each list the first column carries a
 * footer text and a later column a Count or Sum footer.
 */
#include "MemberHistoryLists.h"

namespace MemberHistoryLists {

namespace {

using Description = DateRangeList::Description;
using C = DataGrid::Column;

// Every description here passes through this function, so exportable, captionHeader and listGroup
// are the same for all eight lists; the other arguments are stored as given.
Description list(const QString &unit, const QString &caption, const QString &table, const QString &filter,
                 const QString &memberColumn, const QString &dateColumn, const QList<C> &columns)
{
    Description d;
    d.unit = unit;
    d.caption = caption;
    d.table = table;
    d.filter = filter;
    d.memberColumn = memberColumn;
    d.dateColumn = dateColumn;
    d.columns = columns;
    d.exportable = true;
    d.captionHeader = true;
    // The surrounding spaces are part of the group text and are the same for every list.
    d.listGroup = QStringLiteral(" 明细表 ");
    return d;
}

// Footer defaults to None and its text to empty, so a plain column needs only a title and a field;
// the strings are read as UTF-8 so the Chinese literals keep their characters.
C col(const char *title, const char *field, DataGrid::Footer footer = DataGrid::None, const char *text = "")
{
    return {QString::fromUtf8(title), QString::fromUtf8(field), footer, QString::fromUtf8(text)};
}

// A card issue or cancellation list.
Description cardList(const char *unit, const char *caption, const char *behavior, const char *dateTitle)
{
    // The behavior text serves twice, as the value in the filter and as the second column's title.
    // For example, "发卡" gives the filter Behavior='发卡' and a column titled 发卡 that counts the
    // rows. It is inserted between the quotes verbatim.
    return list(unit, caption, "MemberAddAndDelRecords",
                QStringLiteral("Behavior='%1'").arg(QString::fromUtf8(behavior)), "CardNO",
                "ADDDate",
                {col("会员编号", "CardNO", DataGrid::Text, "记录数:"), col(behavior, "Behavior", DataGrid::Count),
                 col("操作员", "Operator"), col(dateTitle, "Datetimes")});
}

} // namespace

const Description &MembershipOpenCardList()
{
    // A function-local static is initialised once, on first use, so the returned reference stays
    // valid for the rest of the program.
    static const Description d = cardList("MembershipOpenCardList", "会员开卡明细表", "发卡", "发卡日期");
    return d;
}

const Description &MembershipKillCardList()
{
    static const Description d = cardList("MembershipKillCardList", "会员销卡明细表", "销卡", "销卡日期");
    return d;
}

const Description &MemberPrepaidList()
{
    // Deposit rows serve both this list and the withdrawals list, split by the sign of Cash; a row
    // whose Cash is exactly 0 passes both Cash >= 0 and Cash <= 0 and so shows in both.
    static const Description d =
        list("MemberPrepaidList", "会员存款明细表", "Deposit", "Cash >= 0", "MemberNO", "querydate",
             {col("流水编号", "SerialNO", DataGrid::Text, "总计:"), col("会员编号", "MemberNO"),
              col("实收金额", "Cash", DataGrid::Sum), col("充值金额", "AmountCash", DataGrid::Sum),
              col("获得积份", "Points", DataGrid::Sum), col("操作员", "Operator"), col("存款日期", "adddatetime")});
    return d;
}

const Description &MemberPrepaidGCList()
{
    // The Prepaid columns carry a trailing "1", so memberColumn and every field name here use that
    // spelling.
    static const Description d =
        list("MemberPrepaidGCList", "会员计次充值明细表", "Prepaid", "", "MemberNo1", "QueryDate",
             {col("流水编号", "SerialNO1", DataGrid::Text, "总计:"), col("会员编号", "MemberNo1"),
              col("充值方式", "RechargeWay1"), col("实收金额", "Amounts1", DataGrid::Sum),
              col("充值次数", "Times1", DataGrid::Sum), col("获得积分", "Points1", DataGrid::Sum),
              col("操作员", "Operator"), col("充值日期", "datetimes1")});
    return d;
}

const Description &MemberWithdrawalsList()
{
    static const Description d =
        list("MemberWithdrawalsList", "会员提现明细表", "Deposit", "Cash <= 0", "MemberNO", "querydate",
             {col("流水编号", "SerialNO", DataGrid::Text, "总计:"), col("会员编号", "MemberNO"),
              col("提现金额", "Cash", DataGrid::Sum), col("操作员", "Operator"), col("存款日期", "adddatetime")});
    return d;
}

const Description &MemberChangingCardList()
{
    // Members are matched on the new card number, so a search by the replaced number finds nothing
    // here.
    static const Description d =
        list("MemberChangingCardList", "会员卡更换明细表", "ChangingCardRecord", "", "NewCard", "QueryDate",
             {col("原会员编号", "OriginalCard", DataGrid::Text, "记录数:"),
              col("新会员编号", "NewCard", DataGrid::Count), col("操作员", "Operator"), col("操作日期", "SETDate")});
    return d;
}

const Description &MembershipRenewalList()
{
    // The table read has the same name as the unit.
    static const Description d =
        list("MembershipRenewalList", "会员续期明细表", "MembershipRenewalList", "", "MemberNO", "QueryDate",
             {col("会员编号", "MemberNO", DataGrid::Text, "记录数:"), col("顾客姓名", "MemberName", DataGrid::Count),
              col("会员级别", "MemberLevel"), col("卡片类型", "CardType"), col("续期月数", "Renewal"),
              col("有效期至", "ValidDate"), col("操作员", "operator"), col("操作日期", "SetDate")});
    return d;
}

const Description &MembershipInfoSetList()
{
    static const Description d =
        list("MembershipInfoSetList", "会员信息变更明细表", "MembershipInfoSetList", "", "MemberNO", "QueryDate",
             {col("会员编号", "MemberNO", DataGrid::Text, "记录数:"), col("顾客姓名", "MemberName", DataGrid::Count),
              col("会员级别", "MemberLevel"), col("卡片类型", "CardType"), col("操作员", "operator"),
              col("操作日期", "SetDate")});
    return d;
}

} // namespace MemberHistoryLists
