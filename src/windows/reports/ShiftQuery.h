#pragma once
#include "shared/DateRangeList.h"

// The shift list ("班次查询"): the stored shift hand-overs by hand-over date,
// of one whole hand-over serial when one is typed, with the row count and the
// sums in the footer. Read-only. Opened with DateRangeList::showModal.
namespace ShiftQuery {

const DateRangeList::Description &description();

} // namespace ShiftQuery
