#pragma once
#include "shared/DateRangeList.h"

// The consumption queries over what the counter writes: the sales, with the
// goods lines of the selected sale in a second grid below them
// (MemberConsumerQuery), and the counted-times uses (MemberTimeConsumerQuery).
// Each is opened with DateRangeList::showModal.
namespace ConsumerQueries {

// Sales other than walk-in counted-times sales, newest first; the member
// number matches as a part of the sale's member number. Lists every sale at
// opening, whatever the dates.
const DateRangeList::Description &MemberConsumerQuery();
// Counted-times uses; the member number matches exactly ("-": walk-ins).
const DateRangeList::Description &MemberTimeConsumerQuery();

} // namespace ConsumerQueries
