// Built by the layers' test as a unit of the core would be: it needs only
// the core's own headers, so it builds.
#include "foundation/Database.h"

bool coreUnitBuilds()
{
    return Db::isOpen();
}
