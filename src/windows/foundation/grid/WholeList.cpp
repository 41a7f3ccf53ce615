/*
 * Waits for a lazy load's pending row count first, then answers whether the grid holds the whole
 * list; when it does not, a note over its window says why.
 */
#include "WholeList.h"

#include "DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Dialogs.h"

bool wholeOrTell(DataGrid *grid, const QString &notDone)
{
    if (grid->totalsPending())
        grid->countRows();
    if (grid->isWhole())
        return true;
    const QString text = QStringLiteral("对不起, 列表未能完整读取, ") + notDone + QLatin1Char('!');
    const QString why = grid->notWholeReason();
    Dialogs::note(grid->window(), why.isEmpty() ? text : Db::withReason(text, why));
    return false;
}
