// The counter's speed on a shop database grown for years: the member read,
// the key F2 with the card on the reader until the member is shown (through
// the card dialog), a barcode typed until its cart line shows, and the
// checkout until the card is written and the rows are committed (syncs on,
// the database opened as the program opens it), each on a database with 100
// sales and on one with 100,000 members, 20,000 products and 1,000,000 sales.
// Usage: counter [samples]   (headless; on a display when there is one:
// xvfb-run -a build/counter)
#include "ShopGenerator.h"

#include "cards/CardEdit.h"
#include "cards/MifareCard.h"
#include "cards/PendingCardChange.h"
#include "cards/QXKVU.h"
#include "cards/SimulatedReader.h"
#include "cashier/CashierCounter.h"
#include "cashier/SelectProductInfo.h"
#include "foundation/grid/DataGrid.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/ReceiptRender.h"
#include "foundation/Session.h"
#include "shell/CoreLinks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <random>

namespace {

struct Result
{
    ShopGenerator::Figures read, key, barcode, checkout;
};

// Acts on the modal window the next step opens, as soon as it is shown.
void onModal(const std::function<void(QWidget *)> &act)
{
    QTimer::singleShot(0, [act] {
        if (QWidget *modal = QApplication::activeModalWidget())
            act(modal);
    });
}

Result run(const ShopGenerator::Size &size, int samples)
{
    QTemporaryDir dir;
    Result result;
    if (!ShopGenerator::make(dir, size))
        return result;
    Session::SDID = ProgramFolder::issuerId();
    Session::CardUID = 4;
    Session::IsICCard = true;
    Session::LoginUser = QStringLiteral("admin");
    Session::ShowWindows = false;
    if (!QXKVU::OpenDvr()) {
        std::fprintf(stderr, "cannot open the simulated reader\n");
        return result;
    }
    // The card of a member in the middle of the list.
    const quint32 number = 100000000u + quint32(size.members / 2);
    QByteArray serial(4, '\0');
    for (int i = 0; i < 4; ++i)
        serial[i] = char((number >> (24 - 8 * i)) & 0xFF);
    const QString folder = SimulatedReader::cardFolder();
    const QString card = SimulatedReader::cardFile(folder, QStringLiteral("bench"));
    MifareCard::blank(serial).save(card);
    SimulatedReader::layDown(folder, card);
    QXKVU::WriteDogID();
    PendingCardChange::endCard(serial); // the issue recorded
    QXKVU::MemberCardContent content;
    content.activeDate = QStringLiteral("2020/01/01");
    content.validDate = QStringLiteral("2099/12/31");
    content.name = QStringLiteral("会员");
    content.cardType = QStringLiteral("储值/折扣/计次卡");
    content.balance = 200000000; // two million yuan
    QXKVU::writeMemberCard(content);

    CashierCounter counter;
    counter.show();
    const QString member = QString::number(number);
    std::mt19937 random(7);
    std::vector<double> read, key, barcode, checkout;
    QElapsedTimer timer;
    for (int i = 0; i < samples; ++i) {
        timer.start();
        counter.showMember(member);
        read.push_back(timer.nsecsElapsed() / 1e6);

        // F2 in the barcode box: the card dialog opens, reads the card lying
        // on the reader, and the member's card and row fill the panel, painted.
        counter.btnClearMemberClick();
        counter.edtBarcode->setFocus();
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        timer.start();
        QApplication::sendEvent(counter.edtBarcode, &f2);
        QCoreApplication::processEvents();
        key.push_back(timer.nsecsElapsed() / 1e6);
        if (counter.edtMTID->text() != member || counter.edtMName->text().isEmpty())
            std::fprintf(stderr, "F2 %d did not show the member\n", i);

        counter.edtBarcode->setText(ShopGenerator::barcode(int(random() % quint32(size.products))));
        onModal([](QWidget *modal) {
            if (auto *quantity = qobject_cast<SelectProductInfo *>(modal)) {
                quantity->edtQ->setText(QStringLiteral("1"));
                quantity->btn1Click();
            }
        });
        timer.start();
        counter.edtBarcodeEnter();
        barcode.push_back(timer.nsecsElapsed() / 1e6);

        timer.start();
        counter.btn8Click();
        checkout.push_back(timer.nsecsElapsed() / 1e6);
        if (!counter.edtMTID->text().isEmpty() || counter.DBGridEh1->rowCount() != 0)
            std::fprintf(stderr, "checkout %d did not complete\n", i);
    }
    QXKVU::CloseDvr();
    Db::close();
    ProgramFolder::setPath(QString());
    result.read = ShopGenerator::figures(read);
    result.key = ShopGenerator::figures(key);
    result.barcode = ShopGenerator::figures(barcode);
    result.checkout = ShopGenerator::figures(checkout);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CoreLinks::fill(); // the card dialog of the checkout
    const int samples = argc > 1 ? std::max(5, atoi(argv[1])) : 100;
    ShopGenerator::YesHook hook;
    Dialogs::setHook(&hook);
    // The checkout's receipt goes nowhere: the time measured is the program's.
    const auto programPrinter = ReceiptRender::Printer;
    ReceiptRender::Printer = [](const ReceiptPrinting::Job &, QString &) { return true; };

    const Result small = run({100, 200, 100}, samples);
    const Result big = run({100000, 20000, 1000000}, samples);
    // Target: every step under 10 ms on 1M sales, within 2 x of the same on 100 sales.
    std::printf("%-28s %22s %22s %8s %s\n", "operation (ms)", "100 sales: median/p95", "1M sales: median/p95",
                "ratio", "target");
    const auto line = [](const char *name, const ShopGenerator::Figures &a, const ShopGenerator::Figures &b) {
        const double ratio = a.median > 0 ? b.median / a.median : 0.0;
        std::printf("%-28s %10.2f / %9.2f %10.2f / %9.2f %8.2f %s\n", name, a.median, a.p95, b.median, b.p95, ratio,
                    b.median < 10 && ratio <= 2 ? "met" : "MISSED");
    };
    line("member read", small.read, big.read);
    std::printf("%-28s %10.2f / %9.2f %10.2f / %9.2f %8s %s (target 50 ms, on %s)\n", "F2 to member shown (card)",
                small.key.median, small.key.p95, big.key.median, big.key.p95, "", big.key.p95 < 50 ? "met" : "MISSED",
                qPrintable(QGuiApplication::platformName()));
    line("barcode to cart line", small.barcode, big.barcode);
    line("checkout (card + rows)", small.checkout, big.checkout);
    Dialogs::setHook(nullptr);
    ReceiptRender::Printer = programPrinter;
    return 0;
}
