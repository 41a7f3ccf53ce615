#pragma once
#include <QtGlobal>

// The shop's points rules from [Points] of Sysconfig.ini, used wherever points
// are earned or redeemed.
//
// Earning: (whole yuan of the amount div RecordYuan) x RecordPoint, fraction
// of the amount dropped. Points are earned either on deposits and counted-times
// recharges (RecordMode on) or on sales at the counter (RecordMode off), and
// only when the master switch Start is on. Each site reads the keys with its
// own defaults, as below. A rule of 0 yuan (or a value that is not a whole
// number of at least 1) gives no points instead of dividing by zero.
namespace PointsRule {

struct Rule
{
    bool on = false;
    qint64 yuanPerStep = 0;   // RecordYuan
    qint64 pointsPerStep = 0; // RecordPoint
};

// Deposits and counted-times recharges: on when Start and RecordMode are both
// on (each default off); RecordYuan default 1000, RecordPoint default 1.
Rule onRecharge();
// Sales at the counter: on when Start is on and RecordMode off (each default
// off); RecordYuan default 1, RecordPoint default 1.
Rule onSale();

// The points an amount of money earns under the rule; 0 when it is off.
qint64 points(double yuan, const Rule &rule);

// (whole div per) x give: the steps of a rule ("every N yuan give M points",
// "every X points give Y yuan"). 0 when `per` is not at least 1, and when
// `whole` or `give` is negative.
qint64 perStep(qint64 whole, qint64 per, qint64 give);

} // namespace PointsRule
