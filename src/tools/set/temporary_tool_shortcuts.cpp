/*
 * Looks up four tools in the manager and gives each one found its activation key from the shortcut
 * table, the magnifier through its separate setter for relative activation.
 */
#include "tools/set/temporary_tool_shortcuts.h"

#include "tools/framework/named_shortcuts.h"
#include "tools/framework/tool_manager.h"
#include "tools/set/move_layer_tool.h"
#include "tools/set/pipette_tool.h"
#include "tools/set/view_tools.h"

namespace {

// The result is null both when no tool has the identifier and when the tool found is of another
// type, so the callers' single null test covers both cases.
template <typename TTool>
TTool* Find(TToolManager& manager, TToolIdentifier identifier)
{
    return dynamic_cast<TTool*>(manager.findTool(identifier));
}

} // namespace

// Each tool is handled independently, so one that is absent does not keep the others from being
// updated.
void ApplyTemporaryToolShortcuts(TToolManager& manager, const INamedShortcuts& shortcuts)
{
    if (auto* pipette = Find<TPipetteTool>(manager, tlPipette))
        pipette->setTemporaryActivationShortCut(shortcuts.shortCutOf(QStringLiteral("shortCutTemporaryPipette")));
    if (auto* layerMover = Find<TMoveLayerTool>(manager, tlMoveLayer))
        layerMover->setTemporaryActivationShortCut(shortcuts.shortCutOf(QStringLiteral("shortCutTemporaryLayerMover")));
    if (auto* canvasMover = Find<TMoveCanvasTool>(manager, tlMoveCanvas))
        canvasMover->setTemporaryActivationShortCut(shortcuts.shortCutOf(QStringLiteral("shortCutTemporaryCanvasMover")));
    if (auto* magnifier = Find<TMagnifyTool>(manager, tlMagnify))
        magnifier->setTemporaryRelativeActivationShortCut(
            shortcuts.shortCutOf(QStringLiteral("shortCutTemporaryRelativeZoomTool")));
}
