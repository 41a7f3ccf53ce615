// Built by the layers' test as a unit of the core would be: it includes a
// window's header, which the core's include path does not reach, so it must
// not build.
#include "foundation/Database.h"
#include "foundation/Dialogs.h"

void coreUnitTellsTheOperator()
{
    Dialogs::warning(nullptr, QStringLiteral("不应编译"));
}
