#pragma once
#include "shared/DateRangeList.h"

// The cash book's entries of a date range ("收支项目明细表"), listed at once
// for the last three months. Opened with DateRangeList::showModal.
namespace IncomeAndExpenseItemsList {

const DateRangeList::Description &description();

} // namespace IncomeAndExpenseItemsList
