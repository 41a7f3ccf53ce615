#pragma once
#include <QDialog>

class QTextBrowser;

// The help file shown inside the program, for a desktop that cannot open it
// in a browser. Captioned as the menu item, "软件教程"; it stays open beside
// the main window and is freed when closed.
class HelpViewer : public QDialog
{
    Q_OBJECT
public:
    explicit HelpViewer(const QString &fileName, QWidget *parent = nullptr);

    QTextBrowser *txtHelp;
};
