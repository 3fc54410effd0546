#include "tools/set/tool_registration.h"

#include "tools/framework/tool_creation_table.h"

void RegisterCanvasTools(TToolCreationTable& /*table*/)
{
    // The drawing tools register here as they are built.
}
