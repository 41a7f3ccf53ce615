#pragma once
#include "shared/DateRangeList.h"

// The attendance list ("考勤明细"): attendance records by clock-in date
// (KPDate), of everyone or of one staff member by name; the name box lists
// the staff on duty and takes free text. Opened with DateRangeList::showModal.
namespace AttendanceList {

const DateRangeList::Description &description();

// The staff name box after the dates ("员工姓名：" `cbb1`, free text, listing
// the staff on duty), for the lists of staff rows, and the condition it adds
// to their query (SName, when a name is given).
void addNameBox(DateRangeList &list);
void byName(const DateRangeList &list, QStringList &conditions, QVariantList &values);

} // namespace AttendanceList
