#include "CoreLinks.h"

#include "cards/SetCardInfo.h"
#include "foundation/Dialogs.h"
#include "foundation/IndexBuildWindow.h"
#include "foundation/ReceiptRender.h"
#include "foundation/WindowLink.h"

#include <QApplication>
#include <QCursor>

namespace CoreLinks {

void Fill()
{
    using WindowLink::Note;
    WindowLink::tell = [](QObject *parent, Note kind, const QString &text, const QString &caption) {
        QWidget *over = qobject_cast<QWidget *>(parent);
        switch (kind) {
        case Note::Information:
            Dialogs::information(over, text, caption.isEmpty() ? QStringLiteral("信息") : caption);
            break;
        case Note::SelfClosing:
            Dialogs::note(over, text, caption.isEmpty() ? QStringLiteral("信息") : caption);
            break;
        case Note::Warning:
            Dialogs::warning(over, text, caption.isEmpty() ? QStringLiteral("警告") : caption);
            break;
        }
    };
    WindowLink::ask = [](QObject *parent, const QString &text, const QString &caption) {
        return Dialogs::question(qobject_cast<QWidget *>(parent), text, caption);
    };
    WindowLink::beep = [] { QApplication::beep(); };
    WindowLink::waitCursor = [](bool shown) {
        if (shown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    };
    WindowLink::paint = [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
    };
    WindowLink::cardToWrite = [](QObject *parent, QString &memberNo) {
        SetCardInfo dialog(qobject_cast<QWidget *>(parent));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        memberNo = SetCardInfo::Set_ICUID;
        return true;
    };
    IndexBuild::Watch = IndexBuildWindow::Watch;
    ReceiptPrinting::Printer = ReceiptRender::Print;
}

} // namespace CoreLinks
