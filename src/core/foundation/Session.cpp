/*
 * Defines the session variables; the reader starts unused and the guide shown.
 */
#include "Session.h"

namespace Session {
QString LoginUser;
QString DeptName;
QString EmployeeName;
bool IsICCard = false;
int CardUID = 4;
QString SDID;
QString PrintName;
bool ShowWindows = true;
QString Points;
bool CardPW = false;
QString PWStr;
} // namespace Session
