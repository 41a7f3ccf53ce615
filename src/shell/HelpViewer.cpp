/*
 * A resizable dialog with a text browser that shows one local help file. Links to outside pages
 * open outside the dialog, and the dialog frees itself when closed.
 */
#include "HelpViewer.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpViewer::HelpViewer(const QString &fileName, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("软件教程"));
    // Made with new and freed by Qt on close, so no pointer to it may be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 650);

    txtHelp = new QTextBrowser(this);
    txtHelp->setObjectName(QStringLiteral("txtHelp"));
    txtHelp->setOpenExternalLinks(true);
    // Loaded as a file URL, so relative links in the page resolve from the file's own folder.
    txtHelp->setSource(QUrl::fromLocalFile(fileName));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(txtHelp);
}
