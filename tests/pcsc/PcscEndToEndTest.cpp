// The PC/SC reader driver through the real pcscd: each test starts a pcscd
// of its own in the foreground with the virtual reader of vsmartcard-vpcd on
// a port of its own, lays cards on it with tools/virtualcard and ends both at
// the end. The windows run as at the counter; the card dump the virtual card
// keeps is compared afterwards. A pcscd the machine runs (systemd's, on the
// default socket with the vpcd reader on its default port) is neither used
// nor disturbed. The tests fail (they do not skip) when pcscd is installed
// but cannot be started with the virtual reader.

#include "CardFixture.h"
#include "ReceiptSink.h"

#include "cards/PendingCardChange.h"
#include "cards/ReaderLibrary.h"
#include "cashier/CashierCounter.h"
#include "foundation/Clock.h"
#include "foundation/Database.h"
#include "foundation/ReceiptPrinting.h"
#include "cards/PcscReader.h"
#include "members/AddMember.h"
#include "members/MemberATQuery.h"
#include "prepaid/MemberDeposit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>

#include <unistd.h>
#include <winscard.h>

#include <memory>

namespace {

const QString kDaemon = QStringLiteral("/usr/sbin/pcscd");
// The installed vpcd reader configuration: where its driver lies.
const QString kVpcdConfig = QStringLiteral("/etc/reader.conf.d/vpcd");
// pcscd's folder of USB reader drivers (its "usbdropdir").
const QString kUsbDrivers = QStringLiteral("/usr/lib/pcsc/drivers");
const QString kReader = QStringLiteral("Virtual PCD 00 00"); // vpcd's first slot
const QByteArray kSerial = QByteArray::fromHex("12345678");
const QString kNumber = QStringLiteral("305419896");

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

// The folder that stands in for /run for this process's daemons (in /tmp:
// a socket's path is short, and a temporary folder under /run would be
// hidden by it).
const QTemporaryDir &runFolder()
{
    static const QTemporaryDir folder(QStringLiteral("/tmp/pcsc-XXXXXX"));
    return folder;
}

// A TCP port that is free on every address, with the next one free too
// (vpcd listens on both, one per slot); 0 when none was found.
quint16 freePortPair()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer first, second;
        if (first.listen(QHostAddress::AnyIPv4, 0) && first.serverPort() < 65535
            && second.listen(QHostAddress::AnyIPv4, first.serverPort() + 1))
            return first.serverPort();
    }
    return 0;
}

// A pcscd of the test's own, in the foreground, in a mount namespace where
// the test's folder stands in for /run (its socket and pid file) and an
// empty folder for the USB drivers (no reader of the machine is looked for),
// reading only a reader configuration of its own: the virtual reader on a
// free port. The machine's pcscd, its /run/pcscd and its readers are left
// alone, whether it runs or not.
class Daemon
{
public:
    // pcsc-lite 1.9 keeps the daemon's socket in /run/pcscd whatever it is
    // told; the client library reads the socket's place from
    // PCSCLITE_CSOCK_NAME once, at the process's first context: before the
    // first test opens the reader.
    Daemon() : m_port(freePortPair())
    {
        qputenv("PCSCLITE_CSOCK_NAME", QFile::encodeName(runFolder().filePath(QStringLiteral("pcscd/pcscd.comm"))));
    }
    ~Daemon() { stop(m_process); }

    // The port the card connects to.
    quint16 port() const { return m_port; }

    // Empty when the daemon is up; otherwise why not.
    QString start()
    {
        if (m_port == 0)
            return QStringLiteral("no free port for the virtual reader");
        QString why;
        const QString config = writeConfig(why);
        if (config.isEmpty())
            return why;
        QStringList args{QStringLiteral("--mount")};
        if (::geteuid() != 0) // a user's own namespace, where it may mount
            args << QStringLiteral("--user") << QStringLiteral("--map-root-user");
        args << QStringLiteral("sh") << QStringLiteral("-c")
             << QStringLiteral("mount --bind \"$1\" /run && "
                               "{ [ ! -d \"$2\" ] || mount -t tmpfs -o mode=0755 none \"$2\"; } && "
                               "exec \"$3\" --foreground --info --config \"$4\"")
             << QStringLiteral("sh") << runFolder().path() << kUsbDrivers << kDaemon << config;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("unshare"), args);
        if (!m_process.waitForStarted(5000))
            return QStringLiteral("cannot run unshare: %1").arg(m_process.errorString());
        QString log;
        const bool ready = waitUntil([&] {
            log += QString::fromLocal8Bit(m_process.readAll());
            return log.contains(QStringLiteral("daemon ready")) || m_process.state() == QProcess::NotRunning;
        }, 10000);
        // Its socket comes a moment after it says it is ready.
        if (ready && m_process.state() == QProcess::Running
            && waitUntil([&] { return answers() || m_process.state() == QProcess::NotRunning; }, 10000)
            && m_process.state() == QProcess::Running)
            return QString();
        stop(m_process);
        return QStringLiteral("pcscd did not start:\n") + log + QString::fromLocal8Bit(m_process.readAll());
    }
    void end() { stop(m_process); }

private:
    // Whether the daemon answers a client of its own, the virtual reader
    // listed.
    static bool answers()
    {
        SCARDCONTEXT context = 0;
        if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
            return false;
        DWORD size = 0;
        const LONG rv = SCardListReaders(context, nullptr, nullptr, &size);
        SCardReleaseContext(context);
        return rv == SCARD_S_SUCCESS;
    }

    // The reader configuration: the installed vpcd driver, copied beside it
    // (the drivers' folder is hidden from the daemon), on this daemon's port.
    // Its path, or empty and why not.
    QString writeConfig(QString &why) const
    {
        QFile installed(kVpcdConfig);
        if (!installed.open(QIODevice::ReadOnly)) {
            why = QStringLiteral("%1 is missing: install vsmartcard-vpcd (./setup.sh does)").arg(kVpcdConfig);
            return QString();
        }
        QString driver;
        for (const QByteArray &line : installed.readAll().split('\n'))
            if (line.trimmed().startsWith("LIBPATH"))
                driver = QString::fromLocal8Bit(line.trimmed().mid(7).trimmed());
        const QString copy = runFolder().filePath(QStringLiteral("libifdvpcd.so"));
        if (!QFile::exists(copy) && !QFile::copy(driver, copy)) {
            why = QStringLiteral("cannot copy the vpcd driver \"%1\" named by %2").arg(driver, kVpcdConfig);
            return QString();
        }
        const QString path = runFolder().filePath(QStringLiteral("reader.conf"));
        QFile config(path);
        const QString port = QStringLiteral("0x") + QString::number(m_port, 16).toUpper();
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || config.write(QStringLiteral("FRIENDLYNAME \"Virtual PCD\"\nDEVICENAME   /dev/null:%1\n"
                                           "LIBPATH      %2\nCHANNELID    %1\n")
                                .arg(port, copy)
                                .toLocal8Bit())
                   < 0) {
            why = QStringLiteral("cannot write %1").arg(path);
            return QString();
        }
        return path;
    }

    quint16 m_port;
    QProcess m_process;
};

class PcscEndToEnd : public CardTest
{
protected:
    void SetUp() override
    {
        if (!QFile::exists(kDaemon))
            GTEST_SKIP() << "pcscd is not installed (./setup.sh installs it)";
        CardTest::SetUp();
        Session::IsICCard = true;
        Session::LoginUser = QStringLiteral("admin");
        Session::ShowWindows = false;
        Session::CardPW = false;
        Clock::setNow(QDateTime(QDate(2025, 6, 10), QTime(10, 0, 0)));
        Db::exec(QStringLiteral("insert into MembershipLevel(CardCode,MLevel,Discount) values('02','金卡','0.85')"));
        const QString why = daemon.start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        usePcsc();
    }
    void TearDown() override
    {
        QXKVU::CloseDvr();
        takeAway();
        daemon.end();
        Session::IsICCard = false;
        Clock::reset();
        CardTest::TearDown();
    }

    void usePcsc()
    {
        program.setting(QStringLiteral("UserConfiguration"), QStringLiteral("CardReader"), QStringLiteral("PCSC"));
        program.setting(QStringLiteral("UserConfiguration"), QStringLiteral("CardReaderName"), kReader);
        ASSERT_TRUE(QXKVU::OpenDvr()) << "the virtual reader through pcscd";
    }
    void useSimulated()
    {
        program.setting(QStringLiteral("UserConfiguration"), QStringLiteral("CardReader"), QStringLiteral("Simulated"));
        ASSERT_TRUE(QXKVU::OpenDvr());
    }
    static bool cardThere()
    {
        QByteArray serial;
        return rf_card(QXKVU::icdev, 0, serial) == 0;
    }
    // Lays the dump on the virtual reader; it answers until taken away or,
    // with `leaveAfterWrites`, until it leaves at that many writes plus one
    // (`takingThatWrite`: the last write is made, its answer lost).
    void put(const QString &path, int leaveAfterWrites = -1, bool takingThatWrite = false)
    {
        takeAway();
        QStringList args;
        if (leaveAfterWrites >= 0)
            args = QStringList{takingThatWrite ? QStringLiteral("--lose-answer-after-writes")
                                               : QStringLiteral("--leave-after-writes"),
                               QString::number(leaveAfterWrites)};
        startCard(args << path);
        ASSERT_TRUE(waitUntil(cardThere)) << "the daemon sees the card";
    }
    // Starts the virtual card with `args`, connecting to the daemon's reader.
    void startCard(const QStringList &args)
    {
        card = std::make_unique<QProcess>();
        card->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        card->start(QStringLiteral(ICSYSTEM_PROGRAM_DIR "/virtualcard"),
                    QStringList{QStringLiteral("--port"), QString::number(daemon.port())} + args);
        ASSERT_TRUE(card->waitForStarted(5000)) << card->errorString().toStdString();
    }
    void takeAway()
    {
        if (!card)
            return;
        stop(*card);
        card.reset();
        EXPECT_TRUE(waitUntil([] { return !cardThere(); })) << "the daemon sees the card gone";
    }

    // Issues the blank card on the reader in the issue window.
    void issueInWindow()
    {
        AddMember window;
        window.show();
        window.edtUserName->setText(QStringLiteral("张三丰"));
        window.cbbSex->setCurrentText(QStringLiteral("男"));
        window.edtTEL->setText(QStringLiteral("13800138000"));
        window.dtpBDate->setDate(QDate(1990, 8, 15));
        window.cbb1->setCurrentText(QStringLiteral("储值/折扣/计次卡"));
        window.edtPW->setText(QString());
        program.dialogs.answer(true);
        window.btn3Click();
        ASSERT_TRUE(program.dialogs.shown(QStringLiteral("恭喜您! 会员发卡成功!"))) << lastText().toStdString();
    }
    // Deposits `received` yuan on the card on the reader.
    void depositInWindow(const QString &received)
    {
        program.setting(QStringLiteral("FormAutoClose"), QStringLiteral("MemberDeposit"), QStringLiteral("0"));
        MemberDeposit window;
        window.show();
        ASSERT_TRUE(waitUntil([&] { return !window.edtTID->text().isEmpty(); })) << "automatic read";
        window.edt2->setText(received);
        program.dialogs.answer(true);
        window.btn1->click();
        window.reject();
    }
    // Sells one product of `price` to the member of the card on the reader.
    void checkoutAtCounter(double price)
    {
        CashierCounter counter;
        counter.show();
        counter.btn7Click();
        ASSERT_EQ(counter.edtMTID->text(), kNumber) << lastText().toStdString();
        Db::exec(QStringLiteral("insert into ConsumerTempTable(ProCode,ProName,Barcode,MeasurementUnit,Qs,UnitPrice) "
                                "values('P1','饼干','691','包',1,?)"),
                 {price});
        counter.refreshCart();
        program.dialogs.answer(true);
        counter.btn8Click();
    }
    QString lastText() const
    {
        return program.dialogs.records().isEmpty() ? QString() : program.dialogs.records().last().text;
    }
    static int count(const char *table)
    {
        return Db::scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt();
    }
    static QString balance()
    {
        return Db::scalar(QStringLiteral("select Balance from CustomerInfo where CardsName1=?"), {kNumber}).toString();
    }
    // Every row the operations write, emptied for the next run.
    static void forgetMembers()
    {
        for (const char *table : {"CustomerInfo", "MemberAddAndDelRecords", "Deposit", "ConsumerRecord",
                                  "ConsumerRecordList", "ConsumerTempTable"})
            Db::exec(QStringLiteral("delete from ") + QLatin1String(table));
    }
    // A member card issued and filled through the simulated reader, with its
    // member row, left off the reader.
    QString issuedMember(qint32 cents)
    {
        useSimulated();
        const QString path = layIssued(QStringLiteral("member"), kSerial);
        QXKVU::MemberCardContent content = sampleMember();
        content.password.clear();
        content.balance = cents;
        EXPECT_TRUE(QXKVU::writeMemberCard(content).isEmpty());
        SimulatedReader::takeAway(folder);
        Db::exec(QStringLiteral("insert into CustomerInfo(CardsName1,CardsType1,Levels,CName1,Balance,Points1,Discount,"
                                "TEL1) values(?,?,?,?,?,?,?,?)"),
                 {kNumber, content.cardType, content.level, content.name, QXKVU::centsText(cents),
                  QString::number(content.points), QStringLiteral("1"), QString()});
        usePcsc();
        return path;
    }

    Daemon daemon;
    std::unique_ptr<QProcess> card;
    ReceiptSink receipts;
};

// Issue, deposit, checkout and read back through pcscd; the card ends exactly
// as the same steps leave it on the simulated reader.
TEST_F(PcscEndToEnd, IssueDepositCheckoutLeaveTheCardAsTheSimulatedReaderDoes)
{
    const auto run = [this](const QString &name, bool pcsc) {
        const QString path = make(name, kSerial);
        if (pcsc)
            put(path);
        else
            lay(path);
        issueInWindow();
        depositInWindow(QStringLiteral("100"));
        checkoutAtCounter(20);

        EXPECT_EQ(count("Deposit"), 1);
        EXPECT_EQ(count("ConsumerRecord"), 1);
        EXPECT_EQ(QXKVU::HexToDec(QXKVU::ReadUID()), kNumber) << "read back: this installation's card, in use";
        const QXKVU::MemberCardData read = QXKVU::readMemberCard();
        EXPECT_EQ(read.name, QStringLiteral("张三丰"));
        EXPECT_EQ(read.cardType, QStringLiteral("储值/折扣/计次卡"));
        EXPECT_EQ(read.balance, 10000 - 1700) << "100 deposited, 20 at 0.85";
        EXPECT_EQ(balance(), QXKVU::centsText(read.balance.value_or(-1)));
        return dump(path).bytes();
    };

    const QByteArray throughPcscd = run(QStringLiteral("pcsc"), true);
    takeAway();
    forgetMembers();
    useSimulated();
    const QByteArray simulated = run(QStringLiteral("simulated"), false);
    ASSERT_EQ(throughPcscd.size(), MifareCard::Size);
    for (int block = 0; block < MifareCard::BlockCount; ++block)
        EXPECT_EQ(throughPcscd.mid(block * 16, 16).toHex(' '), simulated.mid(block * 16, 16).toHex(' '))
            << "block " << block;
}

// The card leaves the reader at a write: the database records nothing, and
// as nothing tells whether the card took the write, the window names the
// member and what the card held before.
TEST_F(PcscEndToEnd, CardTakenAwayMidWriteRecordsNothing)
{
    struct Case
    {
        const char *what;
        int writesBeforeLeaving;
        const char *refusal;
    };
    const Case cases[] = {
        {"deposit, at the first write", 0,
         "对不起, 写卡失败, 卡片未能恢复原状, 本次操作未记录!\n会员编号: 305419896\n卡片现有:\n"
         "卡片已不在读卡器上, 未能恢复\n余额 (无法读取) (原 50 元)"},
        {"checkout, between points and balance", 1, "对不起, 写卡失败, 卡片未能恢复原状, 本次结算未记录!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        forgetMembers();
        const QString path = issuedMember(5000);
        const MifareCard before = dump(path);
        put(path, c.writesBeforeLeaving);
        program.dialogs.clear();
        if (c.writesBeforeLeaving == 0) {
            depositInWindow(QStringLiteral("100"));
        } else {
            // one point for every 10 yuan: the points are written first
            program.setting(QStringLiteral("Points"), QStringLiteral("Start"), QStringLiteral("1"));
            program.setting(QStringLiteral("Points"), QStringLiteral("RecordMode"), QStringLiteral("0"));
            program.setting(QStringLiteral("Points"), QStringLiteral("RecordYuan"), QStringLiteral("10"));
            program.setting(QStringLiteral("Points"), QStringLiteral("RecordPoint"), QStringLiteral("1"));
            checkoutAtCounter(10);
        }
        EXPECT_TRUE(lastText().startsWith(QString::fromUtf8(c.refusal))) << lastText().toStdString();
        ASSERT_TRUE(waitUntil([this] { return card->state() == QProcess::NotRunning; })) << "the card left";
        EXPECT_EQ(count("Deposit") + count("ConsumerRecord"), 0);
        EXPECT_EQ(balance(), QStringLiteral("50"));
        EXPECT_EQ(MifareCard::valueOf(dump(path).block(QXKVU::MemberCard::Balance)), 5000)
            << "the balance block was never written";
        if (c.writesBeforeLeaving == 0) {
            EXPECT_EQ(dump(path).bytes(), before.bytes());
        }
        card.reset();
    }
}

// The card takes the deposit's write and leaves before its answer reaches
// the program: the program cannot know the card holds the deposit. Laid down
// again, the read puts the card back to what the books hold, and the deposit
// made then is recorded once.
TEST_F(PcscEndToEnd, WriteWhoseAnswerIsLostIsSettledAtTheNextRead)
{
    const QString path = issuedMember(5000);
    put(path, 0, true);
    program.dialogs.clear();
    depositInWindow(QStringLiteral("100"));
    ASSERT_TRUE(waitUntil([this] { return card->state() == QProcess::NotRunning; })) << "the card left";
    EXPECT_EQ(MifareCard::valueOf(dump(path).block(QXKVU::MemberCard::Balance)), 15000) << "the card took it";
    EXPECT_EQ(count("Deposit"), 0);
    EXPECT_EQ(balance(), QStringLiteral("50"));
    EXPECT_TRUE(lastText().contains(PendingCardChange::settledAtNextRead())) << lastText().toStdString();
    card.reset();

    put(path);
    program.dialogs.clear();
    depositInWindow(QStringLiteral("100"));
    ASSERT_FALSE(program.dialogs.records().isEmpty());
    EXPECT_EQ(program.dialogs.records().first().text,
              QStringLiteral("会员 305419896 的上次操作 \"会员存款\" 未完成, 未记入账目:\n"
                             "余额: 已由 150 元 恢复为 50 元\n卡片与账目现已一致."));
    EXPECT_EQ(count("Deposit"), 1) << "once";
    EXPECT_EQ(balance(), QStringLiteral("150"));
    EXPECT_EQ(MifareCard::valueOf(dump(path).block(QXKVU::MemberCard::Balance)), 15000);
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from PendingCardChange")).toInt(), 0);
}

// Foreign sectors, a missing daemon and a daemon back again: refusals, never
// a hang, and the reader works again once the daemon is back.
TEST_F(PcscEndToEnd, RefusalsAndRecovery)
{
    const QString path = issuedMember(5000);
    edit(path, [](MifareCard &c) { c.setKeys(3, foreignKey(), foreignKey()); });
    put(path);
    ASSERT_EQ(QXKVU::ReadUID(), QStringLiteral("12345678"));
    const QXKVU::MemberCardData read = QXKVU::readMemberCard();
    EXPECT_FALSE(read.name.has_value()) << "sector 3 does not open with the shop's key";
    EXPECT_EQ(read.cardType, QStringLiteral("储值/折扣/计次卡")) << "the next sector opens after the refusal";
    EXPECT_EQ(read.balance, 5000);
    ASSERT_TRUE(QXKVU::authenticate(0));
    EXPECT_FALSE(QXKVU::writeZeros(0)) << "never block 0";
    EXPECT_FALSE(QXKVU::writeZeros(3)) << "never a trailer";
    EXPECT_FALSE(QXKVU::writeZeros(4)) << "sector 1 is not granted";
    EXPECT_EQ(dump(path).block(3), MifareCard::blank(kSerial).block(3));

    // A reader name no reader has, and an unknown driver: no reader opens.
    for (const auto &[key, value] : {std::pair{"CardReaderName", "ACS ACR122U"}, std::pair{"CardReader", "PC/SC"}}) {
        SCOPED_TRACE(key);
        program.setting(QStringLiteral("UserConfiguration"), QLatin1String(key), QLatin1String(value));
        EXPECT_FALSE(QXKVU::OpenDvr());
        EXPECT_EQ(QXKVU::ReadUID(), QString());
        usePcsc();
    }

    // The daemon goes away while the reader is open, and comes back: the
    // open reader finds it again at a later poll.
    takeAway();
    daemon.end();
    EXPECT_EQ(QXKVU::ReadUID(), QString());
    EXPECT_FALSE(QXKVU::authenticate(12));
    QXKVU::beep(); // the computer's beep, never a failure
    const QString why = daemon.start();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    put(path);
    EXPECT_TRUE(waitUntil([] { return QXKVU::ReadUID() == QStringLiteral("12345678"); }));

    takeAway();
    daemon.end();
    EXPECT_FALSE(QXKVU::OpenDvr()) << "no daemon";
}

// pcscd restarts while the reader is open and the card lies on it: the
// first read afterwards, in the card view, finds the card (the driver makes
// a fresh context within that read), and the reader's service is heard to
// go and come back, also by the main window's periodic look.
TEST_F(PcscEndToEnd, FirstReadAfterTheDaemonRestartsFindsTheCard)
{
    const QString path = issuedMember(5000);
    put(path);
    ASSERT_EQ(QXKVU::ReadUID(), QStringLiteral("12345678"));
    QList<bool> heard;
    ReaderLibrary::setServiceWatcher([&heard](bool answers) { heard << answers; });

    daemon.end();
    ASSERT_TRUE(waitUntil([this] { return card->state() == QProcess::NotRunning; })) << "the card left with the reader";
    card.reset();
    const QString why = daemon.start();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    // The card lies on the reader again, as another program sees it.
    startCard({path});
    {
        PcscReader other;
        ASSERT_TRUE(waitUntil([&other] {
            QByteArray serial;
            return other.open(0, 0) && other.card(serial);
        }));
    }
    EXPECT_TRUE(heard.isEmpty()) << "nothing asked the daemon yet";

    MemberATQuery view;
    view.show();
    program.dialogs.clear();
    view.btnReadCardClick();
    EXPECT_EQ(program.dialogs.texts(), QStringList()) << "no \"未检测到卡片！\"";
    EXPECT_EQ(view.edtTID->text(), kNumber);
    EXPECT_EQ(view.edtMoney->text(), QStringLiteral("50"));
    EXPECT_EQ(heard, QList<bool>({false, true})) << "gone, and back within the read";

    // The periodic look, with no card read in between.
    heard.clear();
    daemon.end();
    ReaderLibrary::checkService();
    ReaderLibrary::checkService();
    EXPECT_EQ(heard, QList<bool>({false}));
    ASSERT_TRUE(daemon.start().isEmpty());
    ReaderLibrary::checkService();
    EXPECT_EQ(heard, QList<bool>({false, true}));
    ReaderLibrary::setServiceWatcher(nullptr);
    card->waitForFinished(5000);
    card.reset();
}

} // namespace
