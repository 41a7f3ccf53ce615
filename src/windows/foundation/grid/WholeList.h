// What a window asks before it works on all the rows of its list grid (a
// total, a save, a deletion or an export of them): whether the grid holds the
// whole list.
#pragma once
#include <QString>

class DataGrid;

// True when the grid holds the whole list (a lazy load's count still to come
// is waited for). Otherwise nothing is to be done with the rows: the operator
// reads "对不起, 列表未能完整读取, " followed by `notDone` (what is not done
// and what to do) and, on a line of its own, why the list could not be read,
// in a note over the grid's window; false.
bool wholeOrTell(DataGrid *grid, const QString &notDone);
