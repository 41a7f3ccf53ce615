/*
 * Runs the database administration dialog: backup to a chosen file, restore from a file, an
 * automatic-backup folder and switch, compaction, full initialisation, and clearing by date range
 * or for one member. Each destructive action first asks askCarefully, and restore and
 * initialisation also require the admin login. Clearings run their deletes through runTogether in
 * one transaction, using the table lists in datedTables, memberTables and initialisedTables. The
 * automatic-backup folder and switch are read from the system settings on the first show and
 * written in done. done keeps the dialog open while the switch is on without a folder.
 */
#include "DatabaseManager.h"

#include "foundation/SettingsSaveWindow.h"
#include "cards/QXKVU.h"
#include "cards/ReadCard.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/ProgramFolder.h"
#include "foundation/Session.h"
#include "foundation/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// This is a replaceable hook. The default exits the application's event loop with code 0. Restore
// calls it after the database was restored or lost.
std::function<void()> DatabaseManager::EndProgram = [] { QCoreApplication::exit(0); };

namespace {

const QString kBasic = QStringLiteral("BasicConfiguration");
const QString kNoFolder = QStringLiteral("当前数据库自动备份路径不存在, 请先选择路径！");
const QString kCleared = QStringLiteral("数据清空成功!");
const QString kClearFailed = QStringLiteral("对不起, 数据清空失败!");

QString databaseFile()
{
    // This is the live database's path under the program folder; restore writes to this file.
    return ProgramFolder::file(QStringLiteral("DataBase/SoftBase.db"));
}

// History tables with the column that dates their rows.
const QList<QPair<QString, QString>> &datedTables()
{
    // Each pair is a table and its date column, used by btn4Click. The first ten characters of the
    // column are compared with the chosen days.
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("ChangingCardRecord"), QStringLiteral("QueryDate")},
        {QStringLiteral("ConsumerRecord"), QStringLiteral("QueryDate")},
        {QStringLiteral("ConsumerRecordList"), QStringLiteral("QueryDate")},
        {QStringLiteral("ConsumerTimeRecord"), QStringLiteral("QueryDate")},
        {QStringLiteral("CustomerReturn"), QStringLiteral("THdate")},
        {QStringLiteral("Deposit"), QStringLiteral("querydate")},
        {QStringLiteral("DetailsOfRewardAndPunishment"), QStringLiteral("QueryDate")},
        {QStringLiteral("Including"), QStringLiteral("QueryDate")},
        {QStringLiteral("IncomeAndExpenseItems"), QStringLiteral("AddDate")},
        {QStringLiteral("MemberAddAndDelRecords"), QStringLiteral("ADDDate")},
        {QStringLiteral("MembershipInfoSetList"), QStringLiteral("QueryDate")},
        {QStringLiteral("MembershipRenewalList"), QStringLiteral("QueryDate")},
        {QStringLiteral("PointCashback"), QStringLiteral("QueryDate")},
        {QStringLiteral("PointSetRecord"), QStringLiteral("OperatorTime")},
        {QStringLiteral("Prepaid"), QStringLiteral("QueryDate")},
        {QStringLiteral("RewardsAndPunishmentList"), QStringLiteral("AddDate")},
    };
    return table;
}

// Tables with the column that holds a member's number.
const QList<QPair<QString, QString>> &memberTables()
{
    // Each pair is a table and its member-number column, used by btn6Click. Rows whose column
    // equals the number are deleted.
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("CustomerInfo"), QStringLiteral("CardsName1")},
        {QStringLiteral("ChangingCardRecord"), QStringLiteral("NewCard")},
        {QStringLiteral("ConsumerRecord"), QStringLiteral("MemberCode")},
        {QStringLiteral("ConsumerTimeRecord"), QStringLiteral("CardName1")},
        {QStringLiteral("CustomerReturn"), QStringLiteral("MCode")},
        {QStringLiteral("Deposit"), QStringLiteral("MemberNO")},
        {QStringLiteral("DepositRanking"), QStringLiteral("MemberNO")},
        {QStringLiteral("MemberAddAndDelRecords"), QStringLiteral("CardNO")},
        {QStringLiteral("MemberBirthdayReminder"), QStringLiteral("CardsName1")},
        {QStringLiteral("MemberConsumerRanking"), QStringLiteral("MemberCode")},
        {QStringLiteral("MembershipInfoSetList"), QStringLiteral("MemberNO")},
        {QStringLiteral("MembershipRenewalList"), QStringLiteral("MemberNO")},
        {QStringLiteral("PointCashback"), QStringLiteral("MemberTID")},
        {QStringLiteral("PointsAdd"), QStringLiteral("TID")},
        {QStringLiteral("PointSetRecord"), QStringLiteral("TID")},
        {QStringLiteral("Prepaid"), QStringLiteral("MemberNo1")},
    };
    return table;
}

bool isAdmin()
{
    // The comparison is case-insensitive, so "Admin" and "ADMIN" pass too.
    return Session::LoginUser.compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0;
}

// Runs the statements of one clearing together and gives the note to show:
// `done`, or `failed` with the database's reason when any statement failed,
// and then nothing is deleted.
QString runTogether(const std::function<void()> &statements, const QString &done, const QString &failed)
{
    try {
        Db::Transaction transaction;
        // The commit is reached only when every statement returned. A throw from any statement
        // skips it.
        statements();
        transaction.commit();
        return done;
    } catch (const Db::Error &e) {
        return e.saveFailure(failed);
    }
}

// Where a path's last folder ends (its last slash or backslash), -1 without one.
int lastSeparator(const QString &path)
{
    // Both slash kinds are searched and the later one wins. In "D:\bk/x.bak" it is the '/' at
    // index 5, in "D:/bk\x.bak" the '\' at index 5, and a bare "x.bak" gives -1.
    return qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

// A folder this program can write a file into.
bool writableFolder(const QString &folder)
{
    const QFileInfo info(folder);
    // Both must hold: the path must be an existing folder, and it must be writable. A file path or
    // a read-only folder fails.
    return info.isDir() && info.isWritable();
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit *edit(QWidget *parent, const char *name, const QString &hint)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(hint);
    return e;
}

// A note on what a button does, wrapped to the room it has.
QLabel *note(QWidget *parent, const char *name, const QString &text)
{
    auto *n = new QLabel(text, parent);
    n->setObjectName(QString::fromLatin1(name));
    n->setWordWrap(true);
    return n;
}

QDateEdit *datePicker(QWidget *parent, const char *name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    d->setCalendarPopup(true);
    return d;
}

} // namespace

// These tables are emptied by initialisation. AdminInfo, MeasurementType and UnitOfMeasurement are
// not listed, so users and dictionary values remain.
const QStringList &DatabaseManager::initialisedTables()
{
    static const QStringList tables = {
        QStringLiteral("AttendanceDetails"),        QStringLiteral("CommodityOutOfLibrary"),
        QStringLiteral("CommodityOutOfLibraryList"), QStringLiteral("CommodityWarehousing"),
        QStringLiteral("CommodityWarehousingList"), QStringLiteral("ChangingCardRecord"),
        QStringLiteral("ConsumerRecord"),           QStringLiteral("ConsumerRecordList"),
        QStringLiteral("ConsumerTimeRecord"),       QStringLiteral("CustomerInfo"),
        QStringLiteral("CustomerReturn"),           QStringLiteral("CustomerReturnList"),
        QStringLiteral("Deposit"),                  QStringLiteral("DepositRanking"),
        QStringLiteral("DetailsOfRewardAndPunishment"), QStringLiteral("Including"),
        QStringLiteral("IncomeAndExpenseItems"),    QStringLiteral("MemberAddAndDelRecords"),
        QStringLiteral("MemberBirthdayReminder"),   QStringLiteral("MemberConsumerRanking"),
        QStringLiteral("MembershipInfoSetList"),    QStringLiteral("MembershipRenewalList"),
        QStringLiteral("MonthlySalary"),            QStringLiteral("PointCashback"),
        QStringLiteral("PointSetRecord"),           QStringLiteral("PointProSet"),
        QStringLiteral("PointsAdd"),                QStringLiteral("Prepaid"),
        QStringLiteral("ProductInfo"),              QStringLiteral("ProductSaleRanking"),
        QStringLiteral("RewardsAndPunishmentList"), QStringLiteral("StaffInfo"),
        QStringLiteral("Suppliers"),                QStringLiteral("UnitInfo"),
    };
    return tables;
}

DatabaseManager::DatabaseManager(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DatabaseManager"));
    setWindowTitle(QStringLiteral("数据库管理"));
    resize(762, 409);

    auto *title = new QLabel(QStringLiteral("数据库管理"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    big.setPointSize(18);
    big.setBold(true);
    title->setFont(big);

    // ---- Backup and restore
    auto *files = new QGroupBox(QStringLiteral("  数据库备份/还原  "), this);
    edt1 = edit(files, "edt1", QStringLiteral("提示：请选择数据库备份目录"));
    btn13 = button(files, "btn13", QStringLiteral("..."));
    btn1 = button(files, "btn1", QStringLiteral("数据库备份(&B)"));
    edt2 = edit(files, "edt2", QStringLiteral("提示：请选择数据库还原源文件"));
    btn18 = button(files, "btn18", QStringLiteral("..."));
    btn2 = button(files, "btn2", QStringLiteral("数据库还原(&F)"));
    edt3 = edit(files, "edt3", QStringLiteral("提示：请选择数据库自动备份目录"));
    btn3 = button(files, "btn3", QStringLiteral("..."));
    chk1 = new QCheckBox(QStringLiteral("软件退出时自动备份"), files);
    chk1->setObjectName(QStringLiteral("chk1"));
    // The group spans the window, and the path boxes take what the labels
    // and buttons leave of it: a folder's path shows whole.
    for (QLineEdit *path : {edt1, edt2, edt3})
        Widgets::keepWidthFor(path, 30);
    auto *filesGrid = new QGridLayout(files);
    filesGrid->setColumnStretch(1, 1);
    filesGrid->addWidget(new QLabel(QStringLiteral("数据库备份："), files), 0, 0);
    filesGrid->addWidget(edt1, 0, 1);
    filesGrid->addWidget(btn13, 0, 2);
    filesGrid->addWidget(btn1, 0, 3);
    filesGrid->addWidget(new QLabel(QStringLiteral("数据库还原："), files), 1, 0);
    filesGrid->addWidget(edt2, 1, 1);
    filesGrid->addWidget(btn18, 1, 2);
    filesGrid->addWidget(btn2, 1, 3);
    filesGrid->addWidget(new QLabel(QStringLiteral("自动备份路径："), files), 2, 0);
    filesGrid->addWidget(edt3, 2, 1);
    filesGrid->addWidget(btn3, 2, 2);
    filesGrid->addWidget(chk1, 2, 3);

    // ---- Compaction and initialisation: each button with its own note
    // beside it, so the warning of the clearing is read with the clearing.
    auto *manage = new QGroupBox(QStringLiteral(" 数据库管理 "), this);
    btn21 = button(manage, "btn21", QStringLiteral("数据压缩 / 修复"));
    btn5 = button(manage, "btn5", QStringLiteral("数据库初始化"));
    auto *compactNote = note(manage, "lblCompactNote",
                             QStringLiteral("* 数据压缩/修复: 数据库长时间运作, 期间会产生大量数据, 通过压缩/修复可优化程序运行性能."));
    auto *initNote = note(manage, "lblInitNote",
                          QStringLiteral("* 数据库初始化: 清除数据库中除系统配置以外的所有信息, 尽可能接近第一次使用时的状态. "));
    auto *manageGrid = new QGridLayout(manage);
    manageGrid->setColumnStretch(1, 1);
    manageGrid->addWidget(btn21, 0, 0);
    manageGrid->addWidget(compactNote, 0, 1);
    manageGrid->addWidget(btn5, 1, 0);
    manageGrid->addWidget(initNote, 1, 1);

    // ---- Clearing a date range
    auto *byDate = new QGroupBox(QStringLiteral(" 数据清空(时间段) "), this);
    dtp1 = datePicker(byDate, "dtp1");
    dtp2 = datePicker(byDate, "dtp2");
    btn4 = button(byDate, "btn4", QStringLiteral("清空数据 (&C)"));
    auto *byDateGrid = new QGridLayout(byDate);
    byDateGrid->addWidget(new QLabel(QStringLiteral("日期从"), byDate), 0, 0);
    byDateGrid->addWidget(dtp1, 0, 1);
    byDateGrid->addWidget(new QLabel(QStringLiteral("至"), byDate), 0, 2);
    byDateGrid->addWidget(dtp2, 0, 3);
    byDateGrid->addWidget(btn4, 0, 4);
    byDateGrid->addWidget(note(byDate, "lblDateNote", QStringLiteral("* 清除数据库中会员操作记录及统计信息表该时间段内所有数据.")),
                          1, 0, 1, 5);

    // ---- Clearing one member
    auto *byMember = new QGroupBox(QStringLiteral(" 数据清空(单个会员) "), this);
    edtMCODE = edit(byMember, "edtMCODE", QString());
    Widgets::keepWidthFor(edtMCODE, 10);
    btn6 = button(byMember, "btn6", QStringLiteral("清空数据 (&C)"));
    btnReadCard = button(byMember, "btnReadCard", QStringLiteral("读IC卡(F2)"));
    auto *byMemberGrid = new QGridLayout(byMember);
    byMemberGrid->addWidget(new QLabel(QStringLiteral("会员编号："), byMember), 0, 0);
    byMemberGrid->addWidget(edtMCODE, 0, 1);
    byMemberGrid->addWidget(btn6, 0, 2);
    byMemberGrid->addWidget(btnReadCard, 0, 3);
    byMemberGrid->addWidget(
        note(byMember, "lblMemberNote", QStringLiteral("* 清除数据库中该会员的所有数据, 该操作会引起统计表的数据发生变化.")), 1, 0,
        1, 4);

    auto *grid = new QGridLayout;
    grid->addWidget(files, 0, 0, 1, 2);
    grid->addWidget(byDate, 1, 0);
    grid->addWidget(byMember, 1, 1);
    grid->addWidget(manage, 2, 0, 1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addLayout(grid);

    act1 = new QAction(this);
    act1->setObjectName(QStringLiteral("act1"));
    act1->setShortcut(QKeySequence(Qt::Key_F2));
    act1->setShortcutContext(Qt::WindowShortcut);
    addAction(act1);

    // A member number holds no blanks; its letters are upper case.
    FunctionLibrary::attachTypedForm(edtMCODE, FunctionLibrary::UpperCase | FunctionLibrary::NoBlanks);
    // Enter in the member box runs the same clearing as the button, confirmation included.
    connect(edtMCODE, &QLineEdit::returnPressed, this, &DatabaseManager::btn6Click);
    connect(btn13, &QPushButton::clicked, this, &DatabaseManager::btn13Click);
    connect(btn18, &QPushButton::clicked, this, &DatabaseManager::btn18Click);
    connect(btn3, &QPushButton::clicked, this, &DatabaseManager::btn3Click);
    connect(btn1, &QPushButton::clicked, this, &DatabaseManager::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &DatabaseManager::btn2Click);
    connect(btn21, &QPushButton::clicked, this, &DatabaseManager::btn21Click);
    connect(btn5, &QPushButton::clicked, this, &DatabaseManager::btn5Click);
    connect(btn4, &QPushButton::clicked, this, &DatabaseManager::btn4Click);
    connect(btn6, &QPushButton::clicked, this, &DatabaseManager::btn6Click);
    connect(btnReadCard, &QPushButton::clicked, this, &DatabaseManager::btnReadCardClick);
    connect(act1, &QAction::triggered, this, &DatabaseManager::act1Execute);
    // clicked fires only on a user's click, not on setChecked, so FormShow's setChecked does not
    // raise the folder warning.
    connect(chk1, &QCheckBox::clicked, this, &DatabaseManager::chk1MouseUp);
}

void DatabaseManager::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // Only the first show loads the settings, so showing the dialog again does not discard
        // unsaved edits.
        FormShow();
        Widgets::fitWrappedLines(this);
    }
}

void DatabaseManager::FormShow()
{
    const QDate today = Clock::today();
    dtp2->setDate(today);
    // For example, from 31 May the start date becomes 28 or 29 February.
    dtp1->setDate(today.addMonths(-3)); // clamped to the month's end
    auto ini = FunctionLibrary::SysconfigRun();
    edt3->setText(ini->readString(kBasic, QStringLiteral("AutoBackupPath"), QString()));
    // Missing keys give an empty folder and the switch off.
    chk1->setChecked(ini->readBool(kBasic, QStringLiteral("AutoBackup"), false));
}

bool DatabaseManager::askCarefully()
{
    // Any answer other than yes returns false, and the caller stops.
    return Dialogs::question(this, QStringLiteral("本操作无法撤消, 操作需谨慎, 是否继续?"), QStringLiteral("操作需谨慎"));
}

void DatabaseManager::btn13Click()
{
    // A name typed with its ".bak" (in any case) keeps it as typed; a name
    // that is only ".bak" is no name, as an empty one.
    const QString suffix = QStringLiteral(".bak");
    QString name = Dialogs::saveFile(this, QStringLiteral("数据库备份"), QString(), QStringLiteral("备份文件 (*.bak)"));
    // Traced: "C:/bk/day1" becomes "C:/bk/day1.bak", "C:/bk/day1.BAK" stays as it is, and a
    // cancelled dialog gives "" and then ".bak".
    if (!name.endsWith(suffix, Qt::CaseInsensitive))
        name += suffix;
    // The part after the last separator is compared. With no separator, lastSeparator gives -1 and
    // mid(0) takes the whole name, so a cancelled ".bak" returns here.
    if (name.mid(lastSeparator(name) + 1).compare(suffix, Qt::CaseInsensitive) == 0)
        return;
    edt1->setText(name);
    // The box is read-only, so its path changes only through this chooser.
    edt1->setReadOnly(true);
}

void DatabaseManager::btn18Click()
{
    const QString name = Dialogs::openFile(this, QStringLiteral("数据库还原"));
    if (name.isEmpty())
        return;
    edt2->setText(name);
    edt2->setReadOnly(true);
}

void DatabaseManager::btn3Click()
{
    const QString folder = Dialogs::folder(this, QStringLiteral("请选择自动保存数据库备份文件的目录"));
    if (!folder.isEmpty()) {
        // A folder that fails the test is not taken, and the old text stays.
        if (writableFolder(folder))
            edt3->setText(folder);
        else
            Dialogs::information(this, QStringLiteral("对不起, 该目录无法写入, 请重新选择!"));
    }
    // This runs whether or not a folder was chosen: with no folder at all, the automatic backup
    // cannot stay on.
    if (edt3->text().isEmpty())
        chk1->setChecked(false);
}

void DatabaseManager::chk1MouseUp()
{
    // The tick is undone while no folder is set, so a folder must be chosen before the box can
    // stay ticked.
    if (edt3->text().isEmpty()) {
        Dialogs::information(this, kNoFolder);
        chk1->setChecked(false);
    }
}

void DatabaseManager::btn1Click()
{
    const QString target = edt1->text();
    // Nothing happens until a file was chosen with btn13.
    if (target.isEmpty())
        return;
    QString reason;
    // On failure, reason is filled and shown with the note, and no folder is saved.
    if (!Db::snapshot(target, &reason)) {
        Dialogs::information(this, Db::withReason(QStringLiteral("对不起, 数据库备份失败, 请检查后重试！"), reason));
        return;
    }
    Dialogs::information(this, QStringLiteral("数据库备份成功！"));
    // The backup's folder, with its final separator, becomes the automatic one.
    const int cut = lastSeparator(target);
    if (cut >= 0)
        SettingsSaveWindow::save(this, {SettingsSave::textEntry(kBasic, QStringLiteral("AutoBackupPath"),
                                                                target.left(cut + 1))});
}

void DatabaseManager::btn2Click()
{
    const QString source = edt2->text();
    if (source.isEmpty())
        return;
    // A path is needed first, then the admin check, then the confirmation, so a non-admin is
    // refused before being asked.
    if (!isAdmin()) {
        Dialogs::note(this, QStringLiteral("对不起, 只有\"Admin\"用户有此数据库还原权限!"));
        return;
    }
    if (!askCarefully())
        return;
    const QString failed = QStringLiteral("对不起, 恢复失败, 请检查后重试!");
    QFile readable(source);
    // The file is opened and closed again only to learn that it can be read, before the format
    // test.
    if (!readable.open(QIODevice::ReadOnly)) {
        Dialogs::information(this, Db::withReason(failed, QStringLiteral("无法读取所选文件.")));
        return;
    }
    readable.close();
    // A file of another kind is refused before anything is changed.
    if (!Db::isSystemDatabase(source)) {
        Dialogs::information(this, QStringLiteral("对不起, 所选文件不是本系统的数据库, 无法恢复!"));
        return;
    }

    // Restored and Lost end the program through EndProgram. Damaged, Refused and PutBack show a
    // note and leave the program running.
    const Db::Restore done = Db::restore(source, databaseFile());
    switch (done.outcome) {
    case Db::Restore::Restored:
        Dialogs::information(this, QStringLiteral("成功恢复数据！\n本程序现在退出, 请重新启动本程序."));
        EndProgram();
        return;
    case Db::Restore::Damaged:
        Dialogs::information(this, QStringLiteral("对不起, 所选备份文件已损坏 (数据库完整性检查未通过), 无法恢复! "
                                                  "当前数据库未作任何改动, 请选择其他备份文件."));
        return;
    case Db::Restore::Lost:
        // Nothing works without the database: the program ends rather than
        // go on with none.
        Dialogs::information(this, Db::withReason(failed, done.reason) + QStringLiteral("\n本程序现在退出."));
        EndProgram();
        return;
    case Db::Restore::Refused:
    case Db::Restore::PutBack:
        Dialogs::information(this, Db::withReason(failed, done.reason));
        return;
    }
}

void DatabaseManager::btn21Click()
{
    if (!askCarefully())
        return;
    try {
        // VACUUM rebuilds the whole database file. A failure is caught like that of any other
        // statement.
        Db::exec(QStringLiteral("VACUUM"));
    } catch (const Db::Error &e) {
        Dialogs::information(this, e.saveFailure(QStringLiteral("对不起, 数据库压缩/修复失败!")));
        return;
    }
    Dialogs::information(this, QStringLiteral("数据库压缩/修复成功!"));
}

void DatabaseManager::btn5Click()
{
    // The admin check comes before the confirmation, as in restore.
    if (!isAdmin()) {
        Dialogs::note(this, QStringLiteral("对不起, 只有\"Admin\"用户有此数据库初始化权限!"));
        return;
    }
    if (!askCarefully())
        return;
    const auto emptyAll = [] {
        // The tables are emptied in list order. The table names come only from initialisedTables,
        // never from input.
        for (const QString &table : initialisedTables())
            Db::exec(QStringLiteral("delete from ") + table);
    };
    Dialogs::information(this, runTogether(emptyAll, QStringLiteral("数据库初始化成功!"),
                                           QStringLiteral("对不起, 数据库初始化失败!")));
}

void DatabaseManager::btn4Click()
{
    if (!askCarefully())
        return;
    const QString from = Clock::dateText(dtp1->date());
    // between compares these texts with the stored text, so they must be in the same form as the
    // stored dates. A start later than the end matches nothing, and the success note still shows.
    const QString to = Clock::dateText(dtp2->date());
    // Both days whole: a date-and-time on the last day is inside the range.
    const QString told = runTogether([&] {
        // Return lines are deleted first because they are found through CustomerReturn rows by
        // THdate, and the loop below clears CustomerReturn itself.
        Db::exec(QStringLiteral("delete from CustomerReturnList where THCode in "
                                "(select THCode from CustomerReturn where substr(THdate,1,10) between ? and ?)"),
                 {from, to});
        for (const auto &[table, column] : datedTables())
            Db::exec(QStringLiteral("delete from %1 where substr(%2,1,10) between ? and ?").arg(table, column),
                     {from, to});
    }, kCleared, kClearFailed);
    Dialogs::information(this, told);
}

void DatabaseManager::btn6Click()
{
    const QString member = edtMCODE->text();
    // An empty number is refused before the confirmation question.
    if (member.isEmpty()) {
        Dialogs::information(this, QStringLiteral("会员编号不允许为空!"));
        return;
    }
    if (!askCarefully())
        return;
    const QString told = runTogether([&] {
        // The member's sale lines and return lines go with their documents.
        Db::exec(QStringLiteral("delete from ConsumerRecordList where SerialNO in "
                                "(select SerialNO from ConsumerRecord where MemberCode=?)"),
                 {member});
        Db::exec(QStringLiteral("delete from CustomerReturnList where THCode in "
                                "(select THCode from CustomerReturn where MCode=?)"),
                 {member});
        // Both line tables are cleared before this loop, since the loop deletes the ConsumerRecord
        // and CustomerReturn rows through which the lines are found.
        for (const auto &[table, column] : memberTables())
            Db::exec(QStringLiteral("delete from %1 where %2=?").arg(table, column), {member});
    }, kCleared, kClearFailed);
    Dialogs::information(this, told);
}

void DatabaseManager::btnReadCardClick()
{
    // Without IC card mode the button does nothing; in that mode F2 focuses the box instead,
    // through act1Execute.
    if (!Session::IsICCard)
        return;
    ReadCard dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The card's UID becomes the member number and the clearing starts at once, still behind the
    // confirmation.
    edtMCODE->setText(ReadCard::ICUID);
    QXKVU::beep();
    btn6Click();
}

void DatabaseManager::act1Execute()
{
    if (Session::IsICCard)
        btnReadCardClick();
    else
        edtMCODE->setFocus();
}

void DatabaseManager::done(int result)
{
    // When the switch is ticked but no folder is set, the user is told and offered the chooser
    // once before saving.
    const bool noFolder = chk1->isChecked() && edt3->text().isEmpty();
    if (noFolder) {
        Dialogs::information(this, kNoFolder);
        // btn3Click unticks the box if there is still no folder, so the saved AutoBackup is false
        // in that case.
        btn3Click();
    }
    // A refused write is said: the automatic backup would otherwise seem on.
    SettingsSaveWindow::saveChanged(this,
                                    {SettingsSave::boolEntry(kBasic, QStringLiteral("AutoBackup"), chk1->isChecked()),
                                     SettingsSave::textEntry(kBasic, QStringLiteral("AutoBackupPath"), edt3->text())});
    if (noFolder && edt3->text().isEmpty())
        return; // stays open, the box now unticked
    // Every other case reaches here, including the switch off with no folder.
    QDialog::done(result);
}
