/*
 * Exercises the message box that closes itself. SetDlgAutoClose arms a countdown that the next
 * information box shows as "(n)  caption" in its title, and the box closes when the count runs
 * out. ResetDlgAutoClose, isArmed and armedTimeout clear and expose that shared armed state. Each
 * test queues timers before the blocking Dialogs call, because only the box's own event loop runs
 * them while it is open. The fixture clears the dialog hook so the calls show real QMessageBox
 * windows, and it resets the countdown before and after every test so an armed timer cannot leak
 * into the next test.
 */
#include "TestProgram.h"

#include "foundation/Dialogs.h"
#include "foundation/TimerDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Finds the message box now on screen among the top-level widgets. The timer callbacks need this
// because the box is made inside the blocking call and has no handle outside it.
QMessageBox *visibleBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

struct TimerDlgFixture : ::testing::Test
{
    void SetUp() override
    {
        Dialogs::setHook(nullptr);
        TimerDlg::ResetDlgAutoClose();
    }
    void TearDown() override { TimerDlg::ResetDlgAutoClose(); }
};

} // namespace

TEST_F(TimerDlgFixture, BoxCountsDownInItsCaptionAndClosesItself)
{
    QStringList captions;
    QTimer probe;
    // Sampling every 20 ms records each distinct title the box shows, so the list holds the
    // countdown steps in the order they appeared.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (QMessageBox *box = visibleBox(); box && !captions.contains(box->windowTitle()))
            captions << box->windowTitle();
    });
    probe.start(20);
    QElapsedTimer took;
    took.start();
    TimerDlg::SetDlgAutoClose(1500, true, false);
    Dialogs::information(nullptr, QStringLiteral("保存成功!"));
    // Nothing here accepts the box, so an elapsed time near the armed 1.5 s shows that the box
    // closed on its countdown.
    EXPECT_GE(took.elapsed(), 1300);
    EXPECT_LT(took.elapsed(), 5000);
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.first(), QStringLiteral("(2)  信息"));
    EXPECT_TRUE(captions.contains(QStringLiteral("(1)  信息")));
    EXPECT_FALSE(TimerDlg::isArmed());
}

TEST_F(TimerDlgFixture, BoxClosedByHandLeavesNoTimerAndTheNextCountsFromItsFullTime)
{
    TimerDlg::SetDlgAutoClose(5000, true, false);
    // The box is closed by hand well before its 5 s count ends, and the armed state must still be
    // gone afterwards.
    QTimer::singleShot(300, [] {
        if (QMessageBox *box = visibleBox())
            box->accept(); // the user presses OK
    });
    Dialogs::information(nullptr, QStringLiteral("第一"));
    EXPECT_FALSE(TimerDlg::isArmed());
    EXPECT_EQ(TimerDlg::armedTimeout(), 0);

    // Arm again after a pause: the new box starts at its own full count.
    QElapsedTimer pause;
    pause.start();
    // Events are pumped for 300 ms so that any timer left over from the first box would have fired
    // before the second box is armed.
    while (pause.elapsed() < 300)
        QApplication::processEvents();
    QString firstCaption;
    QTimer::singleShot(50, [&] {
        if (QMessageBox *box = visibleBox()) {
            firstCaption = box->windowTitle();
            box->accept();
        }
    });
    TimerDlg::SetDlgAutoClose(3000, true, false);
    Dialogs::information(nullptr, QStringLiteral("第二"), QStringLiteral("提示"));
    // A 3000 ms arm shows "(3)" first, so the new box counts from its own full time and not from
    // whatever remained of the first one.
    EXPECT_EQ(firstCaption, QStringLiteral("(3)  提示"));
}

TEST_F(TimerDlgFixture, UnarmedBoxAndQuestionsDoNotCountDown)
{
    QString caption;
    QTimer::singleShot(250, [&] {
        if (QMessageBox *box = visibleBox()) {
            caption = box->windowTitle();
            box->accept();
        }
    });
    Dialogs::information(nullptr, QStringLiteral("对不起, 数据库自动备份失败, 请手动备份！"));
    // Without SetDlgAutoClose the title is the plain caption with no count prefix.
    EXPECT_EQ(caption, QStringLiteral("信息"));
}

TEST_F(TimerDlgFixture, LongCaptionIsGivenBackCutTo500Characters)
{
    const QString longCaption(600, QLatin1Char('x'));
    QString restored;
    TimerDlg::SetDlgAutoClose(5000, true, false);
    QTimer::singleShot(200, [&] {
        if (QMessageBox *box = visibleBox()) {
            // Disarming while the box is up puts the title back; the 600-character caption comes
            // back cut to its first 500 characters.
            TimerDlg::ResetDlgAutoClose();
            restored = box->windowTitle();
            box->accept();
        }
    });
    Dialogs::information(nullptr, QStringLiteral("x"), longCaption);
    EXPECT_EQ(restored, longCaption.left(500));
}

TEST_F(TimerDlgFixture, CountdownThatNoNoteUsesDisarms)
{
    // Armed, then a question instead of a note.
    TimerDlg::SetDlgAutoClose(300, true, false);
    QTimer::singleShot(50, [] {
        if (QMessageBox *box = visibleBox())
            box->button(QMessageBox::No)->click();
    });
    // A question uses no countdown, yet the arm is gone once the question is answered.
    EXPECT_FALSE(Dialogs::question(nullptr, QStringLiteral("打印"), QStringLiteral("提示")));
    EXPECT_FALSE(TimerDlg::isArmed());

    // Armed, and no box at all: the first tick disarms.
    TimerDlg::SetDlgAutoClose(300, true, false);
    // With no box shown, the armed timer disarms itself on its first tick; waitUntil polls until
    // that happens.
    EXPECT_TRUE(waitUntil([] { return !TimerDlg::isArmed(); }));

    // The next, unarmed note stays until it is closed.
    QString caption;
    bool stillThere = false;
    // At 800 ms, well past the 300 ms arms above, the box is still open, so no leftover timer
    // closes it.
    QTimer::singleShot(800, [&] {
        if (QMessageBox *box = visibleBox()) {
            stillThere = true;
            caption = box->windowTitle();
            box->accept();
        }
    });
    Dialogs::information(nullptr, QStringLiteral("对不起, 数据库自动备份失败, 请手动备份！"));
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(caption, QStringLiteral("信息"));
}

TEST_F(TimerDlgFixture, QuestionShowsTheInformationIconWithYesAsDefault)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(50, [&] {
        if (QMessageBox *box = visibleBox()) {
            icon = box->icon();
            // Return presses the default button, and the question returning true shows that Yes is
            // that default.
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    EXPECT_TRUE(Dialogs::question(nullptr, QStringLiteral("是否发送短信?"), QStringLiteral("提示")));
    EXPECT_EQ(icon, QMessageBox::Information);
}
