/*
 * Builds the global services and then the project that uses them before each fill test, and takes
 * them down in exactly the reverse order. Tests reach frames, the modification map and the fill
 * settings through short accessors.
 */
#pragma once

// Shared by the fill tests: the global brush, drawing colours, fill and
// paint-mode settings and a 40 x 30 project of three frames (frame 1 active
// and backed up), every pixel 0.

#include <gtest/gtest.h>

#include <memory>

#include "base/boolean_map.h"
#include "core/app_event_queue.h"
#include "core/shared_drawing_state.h"
#include "model/image/frame.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/tool_settings.h"

class FillTestBase : public ::testing::Test
{
protected:
    // The two colours differ from each other and from the initial 0, so a pixel's value tells
    // which colour filled it, if any.
    static constexpr uint8_t Foreground = 7;
    static constexpr uint8_t Background = 3;

    void SetUp() override
    {
        InitializeAppEventQueue();
        InitializeBitmapBrush();
        InitializeToolSettings();
        InstallPaintModeSettings();
        FUiValues.setForegroundDrawingColor(Foreground);
        FUiValues.setBackgroundDrawingColor(Background);
        // The global points into this fixture, so TearDown has to clear it before the member is
        // gone.
        SharedGlobalUIValues = &FUiValues;
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(40, 30, 3));
        project->setActiveFrameIndex(1);
        // Has to follow the choice of the active frame, since it saves whichever frame is active.
        project->backupActiveFrameData();
    }

    void TearDown() override
    {
        project.reset();
        SharedGlobalUIValues = nullptr;
        TearDownPaintModeSettings();
        TearDownToolSettings();
        TearDownBitmapBrush();
        TearDownAppEventQueue();
    }

    TFrame& frame(int32_t index, TFrameContainerType plane = fctIndexedColor)
    {
        return *project->layerStack()->activeLayer()->framePlanes()->getFrame(plane, index);
    }
    TBooleanMap& map() { return *project->modificationMap(); }
    TShapeFillModeSettings& fillSettings() { return *ShapeFillModeSettings(); }

    std::unique_ptr<TProject> project;

private:
    TSharedGlobalUIValues FUiValues;
};
