#pragma once

// A project with the floating-pixels overlays, a 40 x 30 canvas, the
// default shortcuts and a tool manager over a recording drawing tool and the
// tools a test adds; plus brush builders.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../../support/frame_test_support.h"
#include "../framework/tool_test_support.h"
#include "core/text_table.h"
#include "model/selection/floating_pixels_overlay.h"

class BrushTransformationToolTest : public ToolFrameworkTest
{
protected:
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        ToolFrameworkTest::SetUp();
        CurrentProject = nullptr;
        project.reset();
        SetProjectOverlayFactory(nullptr);
        TFloatingPixelsOverlay::installOverlayFactory();
        project = std::make_unique<TProject>();
        project->setSize(40, 30, 1);
        CurrentProject = project.get();
        SetNamedShortcuts(&shortcuts);
    }

    void TearDown() override
    {
        FinalizeToolManager();
        ToolFrameworkTest::TearDown();
        SetNamedShortcuts(nullptr);
        SetProjectOverlayFactory(nullptr);
    }

    // The recording drawing tool, active, and the tools of the table.
    void startTools(const std::function<void(TToolCreationTable&)>& addTools)
    {
        TToolCreationTable table;
        table.add(tlPaintContinuous, [this](TDrawingFramework& drawingFramework) {
            auto tool = std::make_unique<TRecordingTool>(drawingFramework, tlPaintContinuous, log);
            tool->brushDrawTool = true;
            return tool;
        });
        addTools(table);
        InitializeToolManager(framework(), table);
        manager().setActiveTool(tlPaintContinuous);
    }

    // A picture brush of the size whose pixel (x, y) is 1 + x + y * width
    // (1 + x for rows wider than 255 would not matter here), handle top-left.
    static void makePictureBrush(int32_t width, int32_t height)
    {
        TFramePlanes planes(false);
        ASSERT_TRUE(planes.setDimensions(TPlaneTypeSet{fctIndexedColor}, width, height, 1));
        std::vector<uint8_t> pixels;
        for (int32_t i = 0; i < width * height; ++i)
            pixels.push_back(static_cast<uint8_t>(1 + i));
        FillFrame(*planes.getFrame(fctIndexedColor, 1), width, height, pixels);
        CurrentBitmapBrush->applyFrames(planes);
        CurrentBitmapBrush->setTransparentColor(0);
        CurrentBitmapBrush->setBrushType(BtPicture);
        CurrentBitmapBrush->handle = TBrushHandle{{0, 0}, bhtTopLeft};
    }
    static TFrame& brushFrame() { return *CurrentBitmapBrush->getFrame(fctIndexedColor, 1); }

    // Hover, press, drag and (unless told) release, at the given positions.
    static void drag(TCanvasTool& tool, const TFloatPoint& from, const TFloatPoint& to, bool release = true)
    {
        tool.cursorMove(from);
        tool.cursorStartDraw(cdaForeground, from);
        tool.cursorMove(to);
        if (release)
            tool.cursorEndDraw(to);
    }

    TDefaultNamedShortcuts shortcuts;
};
