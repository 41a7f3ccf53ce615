#include "PointsRule.h"

#include "foundation/FunctionLibrary.h"

#include <QString>

#include <cmath>

namespace PointsRule {

namespace {

const QString kPoints = QStringLiteral("Points");

Rule read(bool onRecharge, int yuanDefault)
{
    const auto ini = FunctionLibrary::SysconfigRun();
    Rule rule;
    const bool start = ini->readBool(kPoints, QStringLiteral("Start"), false);
    const bool recordMode = ini->readBool(kPoints, QStringLiteral("RecordMode"), false);
    rule.on = start && recordMode == onRecharge;
    rule.yuanPerStep = ini->readInteger(kPoints, QStringLiteral("RecordYuan"), yuanDefault);
    rule.pointsPerStep = ini->readInteger(kPoints, QStringLiteral("RecordPoint"), 1);
    return rule;
}

} // namespace

Rule onRecharge()
{
    return read(true, 1000);
}

Rule onSale()
{
    return read(false, 1);
}

qint64 points(double yuan, const Rule &rule)
{
    if (!rule.on || !std::isfinite(yuan))
        return 0;
    return perStep(static_cast<qint64>(std::trunc(yuan)), rule.yuanPerStep, rule.pointsPerStep);
}

qint64 perStep(qint64 whole, qint64 per, qint64 give)
{
    // A step never takes away: a negative amount or gain (a rule stored with
    // a sign) gives nothing rather than a negative bonus or negative points.
    if (per < 1 || whole < 0 || give < 0)
        return 0;
    return whole / per * give;
}

} // namespace PointsRule
