#pragma once
#include "shared/DateRangeList.h"

class QComboBox;
class QTimer;

// The points redemptions recorded in PointCashback, one kind at a time
// ("积分返现", "积分返次", "积分兑换"), for an inclusive date range and
// optionally one member. The list starts empty; the member's card is read
// once about 500 ms after opening when the reader is in use.
class PointCashingQuery : public DateRangeList
{
    Q_OBJECT
public:
    explicit PointCashingQuery(QWidget *parent = nullptr);

    QComboBox *cbb1; // 查询类型
    QTimer *tmr1;

    static Description description();

public slots:
    void tmr1Timer();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
