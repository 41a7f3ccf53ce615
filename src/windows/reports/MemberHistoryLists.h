#pragma once
#include "shared/DateRangeList.h"

#include <QList>

// The member history lists: one description each over the history rows that
// the member operations write (card issues and cancellations, deposits,
// counted-times recharges, withdrawals, card replacements, renewals, member
// data changes). Each is opened with DateRangeList::showModal.
namespace MemberHistoryLists {

const DateRangeList::Description &MembershipOpenCardList();
const DateRangeList::Description &MembershipKillCardList();
const DateRangeList::Description &MemberPrepaidList();
const DateRangeList::Description &MemberPrepaidGCList();
const DateRangeList::Description &MemberWithdrawalsList();
const DateRangeList::Description &MemberChangingCardList();
const DateRangeList::Description &MembershipRenewalList();
const DateRangeList::Description &MembershipInfoSetList();

} // namespace MemberHistoryLists
