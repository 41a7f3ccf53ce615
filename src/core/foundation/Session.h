#pragma once
#include <QString>

// The state that the main window sets and every window reads: who is logged
// in, the card settings, the receipt printer and the sale on the counter.
namespace Session {
extern QString LoginUser;    // the operator written into every operator column
extern QString DeptName;     // the logged-in user's group
extern QString EmployeeName; // the logged-in user's display name
extern bool IsICCard;        // the card reader is in use
extern int CardUID;          // serial bytes that make the member number
extern QString SDID;         // this installation's card-issuer id, 32 hex digits
extern QString PrintName;    // the receipt printer
extern bool ShowWindows;     // the operation guide opens after login
// state of the sale on the counter
extern QString Points;
extern bool CardPW;
extern QString PWStr;
} // namespace Session
