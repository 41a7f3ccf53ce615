// Every window the main menu opens, and the settings windows opened from
// buttons, at their opening size, with the default font and with one 1.5
// times as large: no box for typing a text, a number or a path is squeezed
// below what shows ten characters of its font (or its maximum length, when
// shorter). With ICSYSTEM_SCREENSHOTS set to a folder the windows are saved
// there as pictures, to be looked at.

#include "TestProgram.h"
#include "WindowProbe.h"

#include "admin/SMSAccount.h"
#include "admin/TemplateEditor.h"
#include "foundation/ReceiptPrinting.h"
#include "foundation/Session.h"
#include "shell/ICSystem.h"
#include "shell/MainMenu.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <functional>

namespace {

// The line edits of a window that are squeezed, as "name: width < needed",
QStringList squeezedBoxes(QWidget &window)
{
    QStringList squeezed;
    for (const QLineEdit *box : window.findChildren<QLineEdit *>()) {
        // the text of a spin box, date box or list box is sized by its owner
        if (!box->isVisible() || qobject_cast<QAbstractSpinBox *>(box->parentWidget())
            || qobject_cast<QComboBox *>(box->parentWidget()))
            continue;
        const int needed = boxWidthFor(*box, QString(qMin(box->maxLength(), 10), QLatin1Char('0')));
        if (box->width() < needed)
            squeezed << QStringLiteral("%1: %2 < %3").arg(box->objectName()).arg(box->width()).arg(needed);
    }
    return squeezed;
}

class WindowBoxesTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        Session::LoginUser = QStringLiteral("admin");
        Session::DeptName = QStringLiteral("超级用户");
    }
    // Runs `open` (which shows a window) with the default font and a 1.5
    // times larger one; each time the window it showed is looked at and
    // closed. `name` names the window in
    // failures and pictures.
    static void atBothFonts(const QString &name, const std::function<void()> &open)
    {
        atDefaultAndLargerFont([&](double scale) {
            const QStringList squeezed =
                lookAt(open, name + (scale == 1.0 ? QString() : QStringLiteral("-larger")));
            EXPECT_TRUE(squeezed.isEmpty())
                << name.toStdString() << " at " << scale << ": " << squeezed.join("; ").toStdString();
        });
    }

    // The squeezed boxes of the window that `open` shows, or why none could
    // be looked at. A modal window is looked at once it runs, another once
    // `open` returns; either is closed then.
    static QStringList lookAt(const std::function<void()> &open, const QString &picture)
    {
        QStringList found;
        const auto look = [&](QWidget *window) {
            found = squeezedBoxes(*window);
            keepPicture(*window, picture);
        };
        if (!lookAtWhatOpens(open, look, true))
            found << QStringLiteral("no window opened");
        return found;
    }
};

TEST_F(WindowBoxesTest, NoBoxIsSqueezedInAnyWindowOfTheMenu)
{
    ICSystem main;
    int items = 0;
    for (QAction *item : itemsOpeningAWindow(main)) {
        ++items;
        SCOPED_TRACE(item->text().toStdString());
        atBothFonts(item->objectName(), [item] { item->trigger(); });
    }
    EXPECT_GT(items, 60);
}

TEST_F(WindowBoxesTest, NoBoxIsSqueezedInTheSettingsWindowsOfButtons)
{
    atBothFonts(QStringLiteral("SMSAccount"), [] {
        SMSAccount window;
        window.exec();
    });
    atBothFonts(QStringLiteral("TemplateEditor"), [] {
        TemplateEditor window(ReceiptPrinting::AddMemberKind.templateName);
        window.exec();
    });
}

} // namespace
