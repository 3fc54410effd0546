#include <gtest/gtest.h>

#include "core/app_event_queue.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_creation_table.h"
#include "tools/set/tool_registration.h"

// The tool manager finds tools by what they answer, so a tool registered
// under one identifier must answer with that same identifier.
TEST(ToolRegistrationTest, EveryRegisteredToolAnswersWithItsOwnIdentifier)
{
    InitializeAppEventQueue();
    {
        TDrawingFramework framework;
        TToolCreationTable table;
        RegisterCanvasTools(table);
        for (const TToolCreationTable::TEntry& entry : table.entries()) {
            std::unique_ptr<TCanvasTool> tool = entry.create(framework);
            ASSERT_NE(tool, nullptr) << entry.identifier;
            EXPECT_EQ(tool->getId(), entry.identifier);
        }
    }
    TearDownAppEventQueue();
}
