#pragma once
#include <QDialog>
#include <QPoint>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

// The About box: the product's title, its version from
// [BasicConfiguration] Version, the maker and a link to the maker's page.
class AboutSoftware : public QDialog
{
    Q_OBJECT
public:
    explicit AboutSoftware(QWidget *parent = nullptr);

    // The maker's web page behind the link.
    static const QString WebSite;

    QFrame *pnl1;
    QGroupBox *grp2;
    QLabel *lbl3;   // version
    QLabel *Label2; // maker
    QLabel *Label4; // link
    QPushButton *btn2;

public slots:
    void FormShow();
    void Label4Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_shown = false;
    QPoint m_grab; // where the group was grabbed, while dragging
    bool m_dragging = false;
};
