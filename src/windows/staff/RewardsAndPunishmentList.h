#pragma once
#include "shared/DateRangeList.h"

// The rewards and punishments of a date range ("奖罚明细"), of everyone or of
// one staff member by name, with "删  除(&D)" to delete the selected row after
// a question. Opened with DateRangeList::showModal.
namespace RewardsAndPunishmentList {

const DateRangeList::Description &description();

// Deletes the selected row of the list after the question; nothing without one.
void btn3Click(DateRangeList &list);

} // namespace RewardsAndPunishmentList
