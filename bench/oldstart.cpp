// The first start on a database made before the program's indexes (100,000
// members, 1,000,000 sales, the indexes dropped and the file compacted): the
// milliseconds from launch until the program's first window is mapped (the
// window of the index build) and until the login window is mapped (the
// indexes made), with the database's pages in the cache and dropped from it.
// Then one start ended at its first window, to show that the database is left
// sound and as it was. Each run starts from a fresh copy of the program
// folder, as a shop has it from its second start on.
// Usage: xvfb-run -a build/oldstart [runs]   (on a real display: xcb)
#include "ShopGenerator.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const ShopGenerator::Size Big{100000, 20000, 1000000};

// The runtime folder of the started programs: their own, so that no other
// copy of the program running on the machine stops them at the start.
QString runtimeFolder;

bool run(const QString &program, const QStringList &arguments, QString *out = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!runtimeFolder.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        p.setProcessEnvironment(env);
    }
    p.start(program, arguments);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return false;
    }
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

// The generated shop as an older program left it: none of today's indexes.
QString olderDatabase()
{
    const QString source = ShopGenerator::cached(Big);
    if (source.isEmpty())
        return {};
    const QString file = source + QStringLiteral(".older.db");
    if (QFileInfo::exists(file))
        return file;
    const QString temp = file + QStringLiteral(".new");
    QFile::remove(temp);
    if (!QFile::copy(source, temp))
        return {};
    const QString name = QStringLiteral("older");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(temp);
        ok = db.open();
        QStringList indexes;
        QSqlQuery q(db);
        ok = ok && q.exec(QStringLiteral("select name from sqlite_master where type='index' and sql is not null"));
        while (ok && q.next())
            indexes << q.value(0).toString();
        for (const QString &index : indexes)
            ok = ok && q.exec(QStringLiteral("drop index \"%1\"").arg(index));
        ok = ok && q.exec(QStringLiteral("VACUUM"));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok || !QFile::rename(temp, file)) {
        std::fprintf(stderr, "cannot make the older database\n");
        return {};
    }
    return file;
}

// Writes the file's pages to the disk and drops them from the cache.
void dropFromCache(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    if (fd < 0)
        return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

int indexCount(const QString &file)
{
    const QString name = QStringLiteral("count");
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select count(*) from sqlite_master where type='index' and sql is not null"))
                && q.next())
                count = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

struct Start
{
    double firstMs = -1, loginMs = -1;
    QString firstName, loginName;
};

// "map MS NAME" for the first window, then "MS NAME ..." for the second.
Start parse(const QString &out)
{
    Start start;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.value(0) == QLatin1String("map")) {
            start.firstMs = fields.value(1).toDouble();
            start.firstName = fields.value(2);
        } else {
            start.loginMs = fields.value(0).toDouble();
            start.loginName = fields.value(1);
        }
    }
    return start;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs a display: xvfb-run -a %s\n", argv[0]);
        return 2;
    }
    const QString build = QCoreApplication::applicationDirPath();
    const QString source = QFileInfo(QStringLiteral(ICSYSTEM_SHIPPED_DIR)).absolutePath();
    const QString tools = build + QStringLiteral("/startup-tools");
    if (!run(QStringLiteral("cmake"), {QStringLiteral("-S"), source + QStringLiteral("/bench/startup"),
                                       QStringLiteral("-B"), tools, QStringLiteral("-DCMAKE_BUILD_TYPE=Release")})
        || !run(QStringLiteral("cmake"), {QStringLiteral("--build"), tools}))
        return 1;
    const QString mapwait = tools + QStringLiteral("/mapwait");
    const QString older = olderDatabase();
    if (older.isEmpty())
        return 1;

    QTemporaryDir work;
    runtimeFolder = work.filePath(QStringLiteral("xdg"));
    QDir().mkpath(runtimeFolder);
    QFile::setPermissions(runtimeFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString used = work.filePath(QStringLiteral("used"));
    const QString folder = work.filePath(QStringLiteral("program"));
    const QString database = folder + QStringLiteral("/DataBase/SoftBase.db");
    // One start ended at its login window writes what a first start writes.
    if (!run(QStringLiteral("cp"), {QStringLiteral("-r"), build + QStringLiteral("/program"), used})
        || !run(mapwait, {used + QStringLiteral("/ICProject")}))
        return 1;
    const auto fresh = [&] {
        QDir(folder).removeRecursively();
        if (!run(QStringLiteral("cp"), {QStringLiteral("-r"), used, folder}))
            return false;
        // the log of the database it replaces goes with it
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(database + QLatin1String(suffix));
        return QFile::copy(older, database)
               && QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
    };

    std::printf("database: %s (%.0f MB, no indexes)\n", qPrintable(older), QFileInfo(older).size() / 1048576.0);
    std::printf("%-6s %16s %-24s %16s %-24s %8s\n", "cache", "first window ms", "its title", "second window ms",
                "its title", "indexes");
    std::vector<double> firstWarm, firstCold, loginWarm, loginCold;
    for (int i = 0; i < runs; ++i) {
        for (const bool cold : {false, true}) {
            if (!fresh())
                return 1;
            if (cold)
                dropFromCache(database);
            QString out;
            if (!run(mapwait, {QStringLiteral("-n"), QStringLiteral("2"), folder + QStringLiteral("/ICProject")},
                     &out))
                return 1;
            const Start start = parse(out);
            (cold ? firstCold : firstWarm).push_back(start.firstMs);
            (cold ? loginCold : loginWarm).push_back(start.loginMs);
            const auto title = [](const QString &name) { return name.isEmpty() ? QStringLiteral("-") : name; };
            std::printf("%-6s %16.0f %-24s %16.0f %-24s %8d\n", cold ? "cold" : "warm", start.firstMs,
                        qPrintable(title(start.firstName)), start.loginMs, qPrintable(title(start.loginName)),
                        indexCount(database));
            std::fflush(stdout);
        }
    }
    std::printf("median first window: warm %.0f ms, cold %.0f ms (target 1000); login window: warm %.0f ms, cold "
                "%.0f ms\n",
                ShopGenerator::median(firstWarm), ShopGenerator::median(firstCold), ShopGenerator::median(loginWarm),
                ShopGenerator::median(loginCold));

    // Ended at its first window, half-way through the build.
    if (!fresh())
        return 1;
    QString out;
    if (!run(mapwait, {folder + QStringLiteral("/ICProject")}, &out))
        return 1;
    std::printf("ended at the first window (%.0f ms): integrity %s, indexes %d\n", out.section(QLatin1Char('\t'), 0, 0).toDouble(),
                Db::passesIntegrityCheck(database) ? "ok" : "FAILED", indexCount(database));
    return 0;
}
