/*
 * Runs an index build on a worker thread while the GUI thread spins a local event loop, which ends
 * when the worker finishes. A 50 ms timer reads the shared Progress, and the progress window is
 * only created once the build has run DelayMs. build() passes watch to IndexBuild::run and shows
 * the note it returns, if any.
 */
#include "IndexBuildWindow.h"

#include "Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace IndexBuildWindow {

// This is the time in milliseconds a build must run before the window appears.
int DelayMs = 300;

namespace {

class Window : public QDialog
{
public:
    explicit Window(int count) : m_count(count)
    {
        setObjectName(QStringLiteral("IndexBuild"));
        setWindowTitle(Dialogs::applicationTitle() + QStringLiteral(" - 正在建立索引"));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setWindowModality(Qt::ApplicationModal);
        auto *layout = new QVBoxLayout(this);
        auto *what = new QLabel(QStringLiteral("正在为数据库建立索引, 以加快查询和统计.\n"
                                               "数据较多时需要几分钟, 请稍候.\n"
                                               "中途结束程序不会损坏数据, 下次启动时将重新建立."),
                                this);
        what->setObjectName(QStringLiteral("lblWork"));
        layout->addWidget(what);
        m_step = new QLabel(this);
        m_step->setObjectName(QStringLiteral("lblStep"));
        layout->addWidget(m_step);
        m_bar = new QProgressBar(this);
        m_bar->setObjectName(QStringLiteral("pbWork"));
        // The range matches progress.permille, which is set directly as the bar value.
        m_bar->setRange(0, 1000);
        m_bar->setTextVisible(false);
        layout->addWidget(m_bar);
        setMinimumWidth(420);
    }

    void showProgress(const IndexBuild::Progress &progress)
    {
        const int at = progress.step;
        // A negative step means the disk-space check is running. Otherwise the step counts from
        // zero, so step 2 of 5 shows as the 3rd index of 5.
        m_step->setText(at < 0 ? QStringLiteral("正在检查磁盘空间...")
                             : QStringLiteral("第 %1 个索引, 共 %2 个").arg(at + 1).arg(m_count));
        m_bar->setValue(progress.permille);
        // The window shows itself on its first update, not when it is constructed.
        if (!isVisible())
            QDialog::show();
    }

    // Escape and the close button do nothing, so the window stays until the build ends.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }

private:
    int m_count;
    QLabel *m_step;
    QProgressBar *m_bar;
};

} // namespace

void watch(QThread &worker, const IndexBuild::Progress &progress, int count)
{
    // Without a QApplication there is no GUI, so the worker is simply run and waited on.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        worker.start();
        worker.wait();
        return;
    }
    QEventLoop loop;
    // The connection is made before the worker starts, so a build that finishes at once still ends
    // the loop.
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
    std::unique_ptr<Window> window;
    QElapsedTimer clock;
    // Example: with DelayMs 300 and 50 ms ticks, the window is created at the first tick that
    // finds 300 ms elapsed. A build that ends sooner shows no window at all.
    const auto update = [&] {
        if (!window && clock.elapsed() >= DelayMs)
            window = std::make_unique<Window>(count);
        if (window)
            window->showProgress(progress);
    };
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, update);
    clock.start();
    worker.start();
    update();
    tick.start();
    // Timers and painting keep running, but clicks and keys are held back until the loop ends.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The wait makes sure the thread has fully stopped before the timer, window and loop are
    // destroyed.
    worker.wait();
}

void build(const QString &fileName, const QStringList &statements)
{
    const IndexBuild::Built built = IndexBuild::run(fileName, statements, watch);
    if (!built.note.isEmpty())
        Dialogs::information(nullptr, built.note);
}

} // namespace IndexBuildWindow
