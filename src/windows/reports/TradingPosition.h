#pragma once
#include <QDialog>

class QLabel;

// The business overview window: for now only its title.
class TradingPosition : public QDialog
{
    Q_OBJECT
public:
    explicit TradingPosition(QWidget *parent = nullptr);

    QLabel *lblTitle;
};
