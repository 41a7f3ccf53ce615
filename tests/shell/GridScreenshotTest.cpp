// The busiest lists on a populated shop database, shown at their opening size:
// every footer sits under its column and no title or value of the first rows
// is cut; the shift hand-over's hints show whole. With ICSYSTEM_SCREENSHOTS set to a folder the windows are saved
// there as pictures, to be looked at.

#include "TestProgram.h"
#include "WindowProbe.h"

#include "cashier/Shift.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "goods/CommodityWarehousing.h"
#include "members/MemberManagement2014.h"
#include "reports/YearReport.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

namespace {

class GridScreenshotTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Clock::setNow(QDateTime(QDate(2024, 7, 15), QTime(9, 0, 0)));
        Db::Transaction transaction;
        for (int i = 0; i < 40; ++i) {
            const QString number = QString::number(3000000000LL + i * 7919);
            Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CName1,sex1,Levels,CardsType1,Balance,Budget1,"
                                    "Discount,Points1,TEL1,Birthday1,IDNumber1,Email1,ActivationDate1,Validity1,Add1,"
                                    "Description1,Operator1) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                     {number, i % 2 ? QStringLiteral("欧阳明月") : QStringLiteral("张三"), QStringLiteral("女"),
                      QStringLiteral("钻石至尊会员"), QStringLiteral("储值/折扣/计次卡"), 123456.78 - i, 120 + i,
                      QStringLiteral("0.85"), QString::number(98765 + i), QStringLiteral("13912345678"),
                      QStringLiteral("1988/12/30"), QStringLiteral("110101198812300123"),
                      QStringLiteral("ouyang.mingyue@example.com"), QStringLiteral("2024/01/01"),
                      QStringLiteral("2029/12/31"), QStringLiteral("北京市朝阳区建国路88号院3号楼1201室"),
                      QStringLiteral("老顾客, 周末常来"), QStringLiteral("admin")});
        }
        for (int month = 1; month <= 12; ++month) {
            const QString date = QStringLiteral("2024/%1/15").arg(month, 2, 10, QLatin1Char('0'));
            Db::exec(QStringLiteral("insert into Deposit(MemberNO,Cash,querydate) values('3000000000',?,?)"),
                     {98765.43 * month, date});
            Db::exec(QStringLiteral("insert into Prepaid(MemberNo1,Times1,Amounts1,QueryDate) values('3000000000','10',?,?)"),
                     {QString::number(45678.9 * month), date});
            Db::exec(QStringLiteral("insert into ConsumerRecord(MemberCode,MemberName,PaidMoney,QueryDate) values(?,?,?,?)"),
                     {QStringLiteral("3000000000"), QStringLiteral("张三"), QString::number(87654.32 * month), date});
            Db::exec(QStringLiteral("insert into ConsumerRecord(MemberCode,MemberName,PaidMoney,QueryDate) values(?,?,?,?)"),
                     {QStringLiteral("-"), QStringLiteral("计次消费"), QString::number(5432.1 * month), date});
            Db::exec(QStringLiteral("insert into ConsumerRecord(MemberCode,MemberName,PaidMoney,QueryDate) values(?,?,?,?)"),
                     {QStringLiteral("-"), QStringLiteral("非会员制"), QString::number(76543.21 * month), date});
        }
        Db::exec(QStringLiteral("insert into Suppliers(SupplierCode,VendorName,Contacts) values('S1','华润万家食品批发有限公司','王')"));
        for (int d = 0; d < 3; ++d) {
            const QString code = QStringLiteral("RK24071509%1000").arg(d);
            Db::exec(QStringLiteral("insert into CommodityWarehousing(RKCode,RKMode,RKTate,Notes,Audit,Buyers,PurchaseMoney) "
                                    "values(?,'采购入库','2024/07/15','月初补货, 饮料和零食','未审核','采购员李四','0')"),
                     {code});
            for (int l = 0; l < 6; ++l)
                Db::exec(QStringLiteral("insert into CommodityWarehousingList(RKCode,ProCode,ProName,ProType,MeasurementUnit,"
                                        "Inventory,Cost,VendorName,ProductionDate) values(?,?,?,?,?,?,?,?,?)"),
                         {code, QStringLiteral("P24071509300%1").arg(l), QStringLiteral("康师傅红烧牛肉面五连包"),
                          QStringLiteral("方便食品"), QStringLiteral("千克"), 1200 + l, 12.35, QStringLiteral("华润万家食品批发有限公司"),
                          QStringLiteral("2024/07/01")});
        }
        transaction.commit();
    }

    // Footers under their titles and nothing cut in the titles, the first
    // rows and the footers, with the grid scrolled to its left.
    static void expectReadable(const DataGrid &grid, const char *where)
    {
        const QHeaderView *header = grid.view()->horizontalHeader();
        const QFontMetrics metrics(grid.view()->font());
        const QWidget *viewport = grid.view()->viewport();
        const int right = viewport->mapTo(&grid, QPoint(viewport->width(), 0)).x();
        ASSERT_GT(grid.rowCount(), 0) << where;
        for (int c = 0; c < grid.columns().size(); ++c) {
            const int width = header->sectionSize(c);
            EXPECT_GE(width, header->sectionSizeHint(c)) << where << ": title of column " << c;
            for (int r = 0; r < qMin(grid.rowCount(), 20); ++r)
                EXPECT_GT(width, metrics.horizontalAdvance(grid.cellText(r, c)) + 6)
                    << where << ": row " << r << ", column " << c << " " << grid.cellText(r, c).toStdString();
            EXPECT_GT(width, metrics.horizontalAdvance(grid.footerText(c)) + 6) << where << ": footer of column " << c;
            const QRect title = gridTitleRect(grid, c);
            if (title.right() >= right)
                continue; // beyond the right edge until scrolled there
            EXPECT_EQ(grid.footerRect(c).left(), title.left()) << where << ": footer of column " << c;
            EXPECT_EQ(grid.footerRect(c).right(), title.right()) << where << ": footer of column " << c;
        }
    }
};

TEST_F(GridScreenshotTest, YearReport)
{
    YearReport w(YearReport::SalesMonthList());
    w.show();
    w.btnQuery->click();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 12);
    expectReadable(*w.DBGridEh1, "year report");
    keepPicture(w, QStringLiteral("YearReport"));
}

TEST_F(GridScreenshotTest, MemberBrowser)
{
    MemberManagement2014 w;
    w.show();
    // The members, their count and sums are read beside the window.
    ASSERT_TRUE(waitUntil([&w] { return !w.DBGridEh1->totalsPending(); }));
    ASSERT_EQ(w.DBGridEh1->rowCount(), 40);
    expectReadable(*w.DBGridEh1, "member browser");
    keepPicture(w, QStringLiteral("MemberManagement2014"));
    // Scrolled to the right, the first five columns stay with their footers.
    w.DBGridEh1->view()->horizontalScrollBar()->setValue(w.DBGridEh1->view()->horizontalScrollBar()->maximum());
    EXPECT_EQ(w.DBGridEh1->footerRect(1).left(), gridTitleRect(*w.DBGridEh1, 1).left());
    keepPicture(w, QStringLiteral("MemberManagement2014-scrolled"));
}

TEST_F(GridScreenshotTest, StockInDocument)
{
    CommodityWarehousing w;
    w.show();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 3);
    w.DBGridEh1->setCurrentRow(0);
    expectReadable(*w.DBGridEh1, "stock-in documents");
    expectReadable(*w.DBGridEh2, "stock-in lines");
    keepPicture(w, QStringLiteral("CommodityWarehousing"));
}

// Without shift names and cashiers the hints under both lists show every line
// whole, inside their group and clear of the rows around them: with the
// default font and with a larger one, whose hints wrap as Chinese fonts'
// wider and taller glyphs make them wrap at the default size.
TEST_F(GridScreenshotTest, ShiftHandOverHints)
{
    atDefaultAndLargerFont([](double scale) {
        Shift w;
        w.show();
        QApplication::processEvents();
        for (QLabel *hint : {w.lblNoShifts, w.lblNoCashiers}) {
            SCOPED_TRACE(hint->objectName().toStdString());
            ASSERT_TRUE(hint->isVisible());
            EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << "every wrapped line fits";
            const QWidget *group = hint->parentWidget();
            EXPECT_TRUE(group->contentsRect().contains(hint->geometry()));
            for (const QWidget *other : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (other != hint && other->isVisible()) {
                    EXPECT_FALSE(other->geometry().intersects(hint->geometry())) << other->objectName().toStdString();
                }
        }
        keepPicture(w, scale == 1.0 ? QStringLiteral("Shift") : QStringLiteral("Shift-larger"));
    });
}

} // namespace
