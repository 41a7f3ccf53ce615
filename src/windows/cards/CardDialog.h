#pragma once
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// The small borderless window that asks for a card and waits for it. It
// looks at the reader as soon as it is shown, then every 300 ms; when a card
// passes the window's check, the card's member number goes into the window's
// result variable and the window closes with OK. Esc and a double click on
// the picture close it with Cancel. There is no time-out.
class CardDialog : public QDialog
{
    Q_OBJECT
public:
    QLabel *img1;
    QPushButton *btn1;
    QTimer *tmr1;

    // Leaves the first look to the timer's first tick, 300 ms after the
    // window was made: for the next card of a run while the card just
    // refused may still lie on the reader.
    void waitForFirstTick() { m_lookAtOpen = false; }

protected:
    // `check` gives the serial text of a suitable card, or the empty text;
    // `result` is the window's result variable.
    CardDialog(QWidget *parent, const QString &caption, const QString &prompt, QString &result,
               std::function<QString()> check);

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void tmr1Timer();

private:
    void firstLook();
    bool m_lookAtOpen = true;
    QString &m_result;
    std::function<QString()> m_check;
    QString m_told; // the settlement note said last
};
