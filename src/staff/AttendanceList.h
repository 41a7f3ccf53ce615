#pragma once
#include "reports/DateRangeList.h"

// The attendance list ("考勤明细"): attendance records by clock-in date
// (KPDate), of everyone or of one staff member by name; the name box lists
// the staff on duty and takes free text. Opened with DateRangeList::showModal.
namespace AttendanceList {

const DateRangeList::Description &description();

} // namespace AttendanceList
