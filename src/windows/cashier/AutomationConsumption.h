#pragma once
#include <QDialog>
#include <QString>

class QDateTime;
class QLabel;
class QPushButton;
class QTimer;

// The unattended counted-times terminal: a small borderless picture that,
// every three seconds, looks for a card on the reader and takes one counted
// time from a valid card of this installation, on the card and in the
// member's row, with a history row and a beep. It shows no message for a
// refused card. A card is charged once per tap: while the same card stays on
// the reader it is not charged again.
class AutomationConsumption : public QDialog
{
    Q_OBJECT
public:
    static constexpr bool ChangesCard = true; // takes counted times off cards

    explicit AutomationConsumption(QWidget *parent = nullptr);

    static constexpr int Interval = 3000;

    QLabel *img1;
    QPushButton *btn1; // out of sight: Esc closes the window
    QTimer *tmr1;

public slots:
    // One look at the reader.
    void tmr1Timer();
    void img1DblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool charge(const QDateTime &moment);
    // The serial (hexadecimal) of the card charged last while it has not
    // left the reader; empty once no card or another card was seen.
    QString m_charged;
    QString m_told; // the settlement note said last
};
