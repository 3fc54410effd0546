/*
 * Checks that the shortcuts stored by name reach the right tools. Four named shortcuts are given
 * distinct values, ApplyTemporaryToolShortcuts hands them to the tools of the global manager, and
 * each tool is then asked for its own. The event queue is set up first and torn down last, around
 * the framework and the manager.
 */
#include <gtest/gtest.h>

#include "core/app_event_queue.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/tool_creation_table.h"
#include "tools/framework/tool_manager.h"
#include "tools/set/move_layer_tool.h"
#include "tools/set/pipette_tool.h"
#include "tools/set/temporary_tool_shortcuts.h"
#include "tools/set/tool_registration.h"
#include "tools/set/view_tools.h"

// Each tool that can be called in temporarily takes the key of its own command.
TEST(TemporaryToolShortcutsTest, EachToolTakesTheKeyOfItsCommand)
{
    InitializeAppEventQueue();
    {
        TDrawingFramework framework;
        TToolCreationTable table;
        RegisterCanvasTools(table);
        InitializeToolManager(framework, table);
        TDefaultNamedShortcuts shortcuts;
        shortcuts.setShortCut(QStringLiteral("shortCutTemporaryPipette"), 16401);     // Ctrl alone
        shortcuts.setShortCut(QStringLiteral("shortCutTemporaryLayerMover"), 32786);  // Alt alone
        shortcuts.setShortCut(QStringLiteral("shortCutTemporaryCanvasMover"), 32);    // Space
        shortcuts.setShortCut(QStringLiteral("shortCutTemporaryRelativeZoomTool"), ShortCut(32, {ssCtrl}));
        // Comes after InitializeToolManager, because the shortcuts are set on the tools that the
        // manager holds.
        ApplyTemporaryToolShortcuts(*ToolManager(), shortcuts);

        TToolManager& manager = *ToolManager();
        EXPECT_EQ(dynamic_cast<TPipetteTool*>(manager.findTool(tlPipette))->temporaryActivationShortCut(), 16401);
        EXPECT_EQ(dynamic_cast<TMoveLayerTool*>(manager.findTool(tlMoveLayer))->temporaryActivationShortCut(), 32786);
        EXPECT_EQ(dynamic_cast<TMoveCanvasTool*>(manager.findTool(tlMoveCanvas))->temporaryActivationShortCut(), 32);
        // The magnifier's key is read through its relative zoom shortcut, not through the plain
        // temporary one the other three use.
        EXPECT_EQ(dynamic_cast<TMagnifyTool*>(manager.findTool(tlMagnify))->temporaryRelativeActivationShortCut(),
                  ShortCut(32, {ssCtrl}));
        // The manager was initialised with the local framework, so it is finalised before the
        // scope ends and destroys that framework.
        FinalizeToolManager();
    }
    TearDownAppEventQueue();
}
