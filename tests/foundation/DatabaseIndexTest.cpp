// The schema's indexes that an existing database lacks are made when the
// program opens it; tables and rows stay as they are.

#include "TestProgram.h"
#include "foundation/Database.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

QStringList schemaIndexNames()
{
    QFile file(QStringLiteral(ICSYSTEM_SCHEMA_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression index(QStringLiteral("^CREATE INDEX IF NOT EXISTS (\\w+) ON "),
                                          QRegularExpression::MultilineOption);
    QStringList names;
    for (auto it = index.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();)
        names << it.next().captured(1);
    names.sort();
    return names;
}

QStringList column(const QString &sql)
{
    QStringList out;
    QSqlQuery q = Db::exec(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Runs statements on the file through a connection of its own, as another
// (older) program would have left the database.
void onFile(const QString &file, const QStringList &statements)
{
    const QString name = QStringLiteral("older");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString &sql : statements)
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

TEST_F(ProgramTest, OpeningCreatesTheMissingIndexes)
{
    const QString file = program.file(QStringLiteral("DataBase/SoftBase.db"));
    const QStringList wanted = schemaIndexNames();
    ASSERT_GT(wanted.size(), 40);
    const QString indexes = QStringLiteral("select name from sqlite_master where type='index' and sql is not null "
                                           "order by name");
    EXPECT_EQ(column(indexes), wanted) << "a new database has exactly the schema's indexes";

    Db::exec(QStringLiteral("insert into ConsumerRecord(SerialNO,MemberCode,PaidMoney,QueryDate) values('CP1','77','9.5',"
                            "'2024/01/02')"));
    const QString tables = QStringLiteral("select name || sql from sqlite_master where type='table' order by name");
    const QStringList tablesBefore = column(tables);
    Db::close();

    // A database of an older program: none of today's indexes, and an index
    // that is not the program's.
    QStringList drops;
    for (const QString &name : wanted)
        drops << QStringLiteral("drop index ") + name;
    onFile(file, drops + QStringList{QStringLiteral("create index ShopOwn on Deposit(Operator)")});

    ASSERT_TRUE(Db::open(file));
    QStringList expected = wanted;
    expected << QStringLiteral("ShopOwn");
    expected.sort();
    EXPECT_EQ(column(indexes), expected);
    EXPECT_EQ(column(tables), tablesBefore);
    EXPECT_EQ(column(QStringLiteral("select SerialNO || MemberCode || PaidMoney || QueryDate from ConsumerRecord")),
              QStringList{QStringLiteral("CP1779.52024/01/02")});

    // Opening again changes nothing.
    Db::close();
    ASSERT_TRUE(Db::open(file));
    EXPECT_EQ(column(indexes), expected);
}
