// The shipped database schema, loaded into an in-memory database with the
// plain SQLite API: tables and columns as the statements name them, the
// column kinds the statements rely on, and the rows a new installation needs.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifndef ICSYSTEM_SCHEMA_FILE
#error "ICSYSTEM_SCHEMA_FILE must name db/schema.sql"
#endif

namespace {

using Value = std::optional<std::string>;  // nullopt is SQL NULL
using Rows = std::vector<std::vector<Value>>;

// Each test opens a fresh in-memory database and runs the whole schema file through sqlite3_exec,
// which executes every statement in the text in turn, so tests cannot affect one another.
class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Binary mode passes the file's bytes to SQLite unchanged, including the UTF-8 Chinese
        // text.
        std::ifstream in(ICSYSTEM_SCHEMA_FILE, std::ios::binary);
        ASSERT_TRUE(in) << "cannot read " << ICSYSTEM_SCHEMA_FILE;
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        char *err = nullptr;
        const int rc = sqlite3_exec(db, text.str().c_str(), nullptr, nullptr, &err);
        // The message allocated by SQLite is copied before sqlite3_free releases it, so the
        // assertion can still print it.
        const std::string message = err ? err : "";
        sqlite3_free(err);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    void TearDown() override { sqlite3_close(db); }

    // Parameters bind as text in order starting at 1, and SQLITE_TRANSIENT makes SQLite copy them
    // before the loop's temporary ends. NULL becomes nullopt, and every other value comes back as
    // text: integer 20 reads "20", real 20.0 reads "20.0". A statement that fails to prepare
    // records a failure and returns no rows, so the test continues.
    Rows query(const std::string &sql, std::initializer_list<std::string> params = {})
    {
        sqlite3_stmt *stmt = nullptr;
        Rows rows;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
            return rows;
        }
        int i = 1;
        for (const auto &p : params)
            sqlite3_bind_text(stmt, i++, p.c_str(), -1, SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::vector<Value> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
                    row.emplace_back(std::nullopt);
                else
                    row.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
            }
            rows.push_back(std::move(row));
        }
        // A step that ends with anything but SQLITE_DONE is reported, but the rows read up to that
        // point are still returned.
        if (rc != SQLITE_DONE)
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        return rows;
    }

    // Reads the first column of the first row as a whole number; no row or NULL gives -1, which
    // differs from a real count of 0. std::stoll stops at a decimal point, so "20.0" reads as 20.
    long long count(const std::string &sql, std::initializer_list<std::string> params = {})
    {
        const Rows r = query(sql, params);
        return r.empty() || !r[0][0] ? -1 : std::stoll(*r[0][0]);
    }

    // Tables named sqlite… are excluded, such as sqlite_sequence, which AUTOINCREMENT creates.
    std::vector<std::string> tables()
    {
        std::vector<std::string> names;
        for (const auto &r : query("SELECT name FROM sqlite_master WHERE type='table' "
                                   "AND name NOT LIKE 'sqlite%' ORDER BY name"))
            names.push_back(*r[0]);
        return names;
    }

    // Column names exactly as declared (SQL compares them without case, so
    // a lookup alone would not catch a misspelt capital).
    std::vector<std::string> columns(const std::string &table)
    {
        std::vector<std::string> names;
        for (const auto &r : query("SELECT name FROM pragma_table_info(?)", {table}))
            names.push_back(*r[0]);
        return names;
    }

    sqlite3 *db = nullptr;
};

// The second-level captions of the main menu, in menu order.
const char *const kMenuCaptions[] = {
    "会员消费排行榜", "会员存款排行榜", "商品销售排行榜", "营业年消费明细表", "营业年计次消费明细表",
    "经营状况", "退出",
    "前台收银", "会员计次消费(自动化)", "收银交班", "班次查询", "会员消费查询明细表",
    "会员计次消费查询明细表",
    "会员管理", "获取会员卡片信息", "会员发卡", "会员存款", "计次充值", "会员提现", "会员密码修改/清除",
    "会员销卡", "会员有效期续期", "会员换卡", "会员批量发卡/销卡", "会员信息变更", "会员黑名单",
    "会员开卡明细表", "会员存款明细表", "会员计次充值明细表", "会员提现明细表", "会员换卡明细表",
    "会员销卡明细表", "会员续期明细表", "会员信息更变明细表",
    "会员生日提醒", "会员余额不足提醒", "会员余次不足提醒", "会员即将到期提醒",
    "员工管理", "考勤设置", "员工考勤", "考勤明细", "员工奖罚", "奖罚明细", "月薪核算",
    "商品入库", "商品出库", "顾客退货", "库存盘查", "商品入库汇总报表(商品方式)",
    "商品入库汇总报表(入库方式)", "商品出库汇总报表(商品方式)", "商品出库汇总报表(出库方式)",
    "收支登记", "收支明细", "收支项目年报表",
    "会员积分设置", "礼品设置", "会员积分修改/清零", "积分返现/返次/兑换礼品查询", "会员积分返现",
    "会员积分返次", "会员积分兑换礼品",
    "本单位信息", "供应商管理", "商品品种管理", "会员等级设置", "会员存款方式", "计次充值方式",
    "修改登录密码", "系统用户管理", "数据字典管理", "数据库管理", "系统参数配置", "用户参数配置",
    "关于本软件", "软件教程", "操作向导",
};

TEST_F(SchemaTest, HasFiftyOneTablesWithColumnsSpelledAsTheStatementsUseThem)
{
    // Counts only user tables, in name order, so any table added or dropped in the schema changes
    // this number.
    EXPECT_EQ(tables().size(), 51u);

    struct Case { const char *table; const char *column; };
    const Case cases[] = {
        // unusual spellings and capitals
        {"UnitInfo", "EManil"}, {"CustomerReturn", "THDateTimt"}, {"CustomerReturn", "THdate"},
        {"CommodityWarehousing", "RKTate"}, {"CommodityOutOfLibrary", "RKTate"},
        {"Deposit", "querydate"}, {"Deposit", "adddatetime"}, {"Prepaid", "datetimes1"},
        {"Prepaid", "MemberNo1"}, {"Prepaid", "SerialNO1"}, {"MemberAddAndDelRecords", "ADDDate"},
        {"MemberAddAndDelRecords", "CardNO"}, {"ChangingCardRecord", "SETDate"},
        {"MembershipInfoSetList", "operator"}, {"MembershipRenewalList", "operator"},
        {"Including", "operator"}, {"Including", "SerialNo"}, {"ConsumerRecord", "AddDatetime"},
        {"ConsumerTimeRecord", "AddDateTime"}, {"PointCashback", "DateTimes"},
        {"CustomerInfo", "sex1"}, {"CustomerInfo", "TEL1"}, {"MBlackList", "CardNo"},
        {"PointSetRecord", "OperatorTime"}, {"DetailsOfRewardAndPunishment", "QueryDate"},
        {"AttendanceDetails", "SNOCODE"}, {"ProductSaleRanking", "Aggregate"},
        // keys and member columns the program searches
        {"CustomerInfo", "CardsName1"}, {"CustomerInfo", "MPhoto"}, {"ConsumerRecord", "MemberCode"},
        {"ConsumerTimeRecord", "CardName1"}, {"PointCashback", "MemberTID"}, {"StaffInfo", "UID"},
        {"StaffInfo", "StaffID"}, {"ProductInfo", "PinyinCode"}, {"Suppliers", "SupplierCode"},
        {"PointProSet", "PID"}, {"MembershipLevel", "CardCode"}, {"AttendanceSet", "StaffName"},
        {"MeasurementType", "ParentID"}, {"UnitOfMeasurement", "Units"},
        {"UserRights", "MenuCaptions"}, {"AdminInfo", "EmployeeName"},
        {"MemberBirthdayReminder", "Validity1"}, {"TimeSalesYearList", "MemberCTime"},
        {"IncomeAndExpenseItemsYearReport", "Expense"}, {"SalesYearList", "MConsumerMoney"},
    };
    for (const auto &c : cases) {
        // std::find compares exact std::string values, so a column declared as "Emanil" would not
        // count for "EManil".
        const auto cols = columns(c.table);
        EXPECT_NE(std::find(cols.begin(), cols.end(), c.column), cols.end())
            << c.table << "." << c.column;
    }
}

// Text compares without case and dates are text, so every column is either
// NOCASE text, a number, a counter or bytes; and no key is left to the
// database to enforce.
TEST_F(SchemaTest, TextIsCaselessAndTheDatabaseEnforcesNoKey)
{
    for (const auto &table : tables()) {
        for (const auto &column : columns(table)) {
            // sqlite3_table_column_metadata reports the declared type and collation as written, so
            // a type declared in lower case such as "integer" fails the type check.
            const char *type = nullptr, *collation = nullptr;
            int notNull = 0, primaryKey = 0, autoIncrement = 0;
            ASSERT_EQ(sqlite3_table_column_metadata(db, nullptr, table.c_str(), column.c_str(), &type,
                                                    &collation, &notNull, &primaryKey, &autoIncrement),
                      SQLITE_OK);
            const std::string t = type ? type : "";
            const std::string where = table + "." + column + " " + t;
            EXPECT_TRUE(t == "TEXT" || t == "REAL" || t == "INTEGER" || t == "BLOB") << where;
            if (t == "TEXT") {
                EXPECT_EQ(sqlite3_stricmp(collation, "NOCASE"), 0) << where;
            }
            // NOT NULL is never allowed, since the statements insert partial rows, as the DEFAULT
            // VALUES inserts below do.
            EXPECT_EQ(notNull, 0) << where;
            if (primaryKey) {
                // A key column must be INTEGER with AUTOINCREMENT; any other primary key fails.
                EXPECT_TRUE(t == "INTEGER" && autoIncrement) << where << ": only counters are keys";
            }
        }
        // "unique" is quoted because it is an SQL keyword; any unique index, including one a
        // UNIQUE constraint creates, counts against the table.
        EXPECT_EQ(count("SELECT count(*) FROM pragma_index_list(?) WHERE \"unique\"", {table}), 0)
            << table;
    }

    // Both spellings must find the one built-in row stored as 'admin', which shows that names of
    // tables and columns and NOCASE values all compare without case.
    EXPECT_EQ(count("SELECT count(*) FROM AdminInfo WHERE UserName='ADMIN'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM admininfo WHERE username='Admin'"), 1);
}

// Statements write numbers as quoted text and then compare, order and
// multiply them: "Cash <= 0", "order by Moneys desc", "Qs * UnitPrice".
TEST_F(SchemaTest, NumberColumnsStoreQuotedTextAsNumbers)
{
    struct Case { const char *table; const char *column; };
    const Case cases[] = {
        {"CustomerInfo", "Balance"}, {"CustomerInfo", "Budget1"}, {"Deposit", "Cash"},
        {"DepositMethod", "Moneys"}, {"ConsumerTempTable", "Qs"}, {"ConsumerTempTable", "UnitPrice"},
        {"ConsumerRecordList", "Qs"}, {"ConsumerRecordList", "UnitPrice"},
        {"ProductInfo", "Inventory"}, {"ProductInfo", "Cost"},
        {"CommodityWarehousingList", "Inventory"}, {"CommodityWarehousingList", "Cost"},
        {"CommodityOutOfLibraryList", "Inventory"}, {"CommodityOutOfLibraryList", "Cost"},
        {"CustomerReturnList", "Inventory"}, {"CustomerReturnList", "Cost"},
        {"RewardsAndPunishmentList", "Moneys"}, {"MonthlySalaryTemp", "Salary"},
        {"MonthlySalaryTemp", "Reward"}, {"MonthlySalaryTemp", "Punish"},
        {"MemberConsumerRanking", "PaidMoney"}, {"DepositRanking", "Cash"},
        {"ProductSaleRanking", "Aggregate"},
    };
    for (const auto &c : cases) {
        const std::string t = c.table, col = c.column, where = t + "." + col;
        // Shipped rows are removed first so they cannot shift the ordering or the counts.
        query("DELETE FROM " + t);
        // Numeric affinity turns the quoted '9', '10' and '-2.5' into numbers. Ordered descending,
        // 10 comes first and doubles to 20; had the values stayed text, '9' would sort first and
        // give 18.
        query("INSERT INTO " + t + "(" + col + ") VALUES ('9'),('10'),('-2.5')");
        const Rows top = query("SELECT " + col + " * 2 FROM " + t + " ORDER BY " + col + " DESC");
        ASSERT_EQ(top.size(), 3u) << where;
        EXPECT_EQ(std::stod(*top[0][0]), 20.0) << where;
        // As numbers, exactly -2.5 is below 0 and exactly 10 equals 10.
        EXPECT_EQ(count("SELECT count(*) FROM " + t + " WHERE " + col + " < 0"), 1) << where;
        EXPECT_EQ(count("SELECT count(*) FROM " + t + " WHERE " + col + " = 10"), 1) << where;
    }
}

// Counters are assigned in ascending order and never reused, also after the
// rows that ship with a fixed number.
TEST_F(SchemaTest, CountersAscendWithoutReuse)
{
    const char *const counters[] = {"MembershipLevel", "RechargeWay",           "ConsumerRecord",
                                    "ProductType",     "CommodityWarehousing",  "CommodityOutOfLibrary",
                                    "CustomerReturn",  "MeasurementType"};
    for (const std::string t : counters) {
        // coalesce gives 0 for a table that ships empty, so the first counter must then be 1.
        const long long before = count("SELECT coalesce(max(ID), 0) FROM " + t);
        query("INSERT INTO " + t + " DEFAULT VALUES");
        const long long first = count("SELECT max(ID) FROM " + t);
        EXPECT_EQ(first, before + 1) << t;
        // With a plain INTEGER PRIMARY KEY the deleted highest number would be handed out again.
        // AUTOINCREMENT moves on: if the shipped rows end at 1, the test gets 2, deletes it, and
        // the next insert gets 3.
        query("DELETE FROM " + t + " WHERE ID = " + std::to_string(first));
        query("INSERT INTO " + t + " DEFAULT VALUES");
        EXPECT_EQ(count("SELECT max(ID) FROM " + t), first + 1) << t;
    }

    // A new product category hangs under the shipped root.
    query("INSERT INTO ProductType(ParentID,ProType) VALUES ('1','饮料')");
    // The quoted '1' is stored as a number, so ParentID=1 matches; ID>1 shows the new row did not
    // take the root's number.
    EXPECT_EQ(count("SELECT count(*) FROM ProductType WHERE ProType='饮料' AND ParentID=1 AND ID>1"), 1);
}

TEST_F(SchemaTest, ShipsTheBuiltInUserWithoutPasswordAndRightsForEveryGroup)
{
    // The built-in user must be the only row in AdminInfo, and its password must be NULL, not an
    // empty string.
    const Rows admin = query("SELECT PW, DeptName, EmployeeName FROM AdminInfo WHERE UserName='admin'");
    ASSERT_EQ(admin.size(), 1u);
    EXPECT_FALSE(admin[0][0].has_value()) << "PW must be NULL until the first login";
    EXPECT_EQ(admin[0][1], Value("超级用户"));
    EXPECT_EQ(admin[0][2], Value("凯途"));
    EXPECT_EQ(count("SELECT count(*) FROM AdminInfo"), 1);

    const std::size_t captions = std::size(kMenuCaptions);
    // Every group must hold exactly one granted row ('1') per menu caption; the total below then
    // rules out any extra or duplicate rows.
    for (const std::string group : {"管理员", "运营组", "收银员"}) {
        for (const std::string caption : kMenuCaptions)
            EXPECT_EQ(count("SELECT count(*) FROM UserRights WHERE UserGroups=? AND MenuCaptions=? "
                            "AND Rights='1'",
                            {group, caption}),
                      1)
                << group << " / " << caption;
    }
    EXPECT_EQ(count("SELECT count(*) FROM UserRights"), static_cast<long long>(3 * captions));
    // The super-user department holds no rights rows.
    EXPECT_EQ(count("SELECT count(*) FROM UserRights WHERE UserGroups='超级用户'"), 0);
}

TEST_F(SchemaTest, ShipsCategoryTreesDictionaryShopRowAndALevel)
{
    const Rows root = query("SELECT ID, ParentID FROM ProductType WHERE ProType='全部类别'");
    ASSERT_EQ(root.size(), 1u);
    // The root category is ID 1 with parent 0, the parent new categories are given in
    // CountersAscendWithoutReuse.
    EXPECT_EQ(root[0][0], Value("1"));
    EXPECT_EQ(root[0][1], Value("0"));

    // Read in the order the tree builder uses: every parent comes before its
    // children, and only top rows have parent 0.
    std::vector<std::string> placed;
    // Sorting by ParentID, then ID, reproduces the order in which the tree is built; each non-top
    // row's parent must already be in placed.
    for (const auto &r : query("SELECT ID, ParentID, MTypes FROM MeasurementType ORDER BY ParentID, ID")) {
        if (*r[1] != "0") {
            EXPECT_NE(std::find(placed.begin(), placed.end(), *r[1]), placed.end()) << *r[2];
        }
        placed.push_back(*r[0]);
    }
    for (const std::string category :
         {"计量单位", "入库方式", "出库方式", "部门设置", "职务设置", "收支项目", "班次设置"})
        EXPECT_EQ(count("SELECT count(*) FROM MeasurementType WHERE MTypes=?", {category}), 1)
            << category;

    struct Base { const char *category; const char *value; };
    // These entries for stock in and stock out must ship with the categories they belong to.
    const Base bases[] = {{"出库方式", "销售出库"}, {"出库方式", "盘损出库"}, {"出库方式", "供应商退货"},
                          {"入库方式", "采购入库"}, {"入库方式", "客户退货"}};
    for (const auto &b : bases)
        EXPECT_EQ(count("SELECT count(*) FROM UnitOfMeasurement WHERE MTypes=? AND Units=?",
                        {b.category, b.value}),
                  1)
            << b.value;

    EXPECT_GE(count("SELECT count(*) FROM UnitOfMeasurement WHERE MTypes='计量单位'"), 1)
        << "a new shop can save its first product";

    EXPECT_EQ(count("SELECT count(*) FROM UnitInfo"), 1);

    const Rows level = query("SELECT CardCode, MLevel, Discount FROM MembershipLevel");
    ASSERT_GE(level.size(), 1u);
    // "01" keeps its leading zero only because the column stores text; a numeric column would
    // return "1".
    EXPECT_EQ(level[0][0], Value("01")) << "a level code stays text";
    EXPECT_EQ(level[0][1], Value("普通会员"));
    EXPECT_EQ(level[0][2], Value("1"));
}

}  // namespace
