#pragma once
#include "shared/DateRangeList.h"

// The four stock summaries over a date range: the stock-in and stock-out
// lines (by product, optionally for one supplier or one category) and the
// stock-in and stock-out headers (by mode, optionally for one mode). Each
// lists unaudited and audited documents alike and is opened with
// DateRangeList::showModal. Besides the dates a summary has the "查询字段："
// list `cbb1` and the "值：" box `cbb2`, an empty value meaning every value.
namespace StockSummaries {

const DateRangeList::Description &CommodityWarehousing_CommodityMode();
const DateRangeList::Description &CommodityWarehousing_WarehousingMode();
const DateRangeList::Description &CommodityOutOfLibrary_CommodityMode();
const DateRangeList::Description &CommodityOutOfLibrary_OutOfLibraryMode();

// The values the "值：" box lists for a field of the "查询字段：" list;
// throws Db::Error.
QStringList values(const QString &field);

} // namespace StockSummaries
