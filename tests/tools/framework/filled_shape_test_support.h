#pragma once

// Shared by the filled shape and filled polygon tests: a 40 x 30 project of
// three frames with an undo history and the standard canvas elements, the
// fill and paint-mode settings, the prepared shape fill tool beside the
// tools the test adds, and a work view at zoom 4, driven through the
// drawing framework with press, move, release and key helpers.

#include <QCoreApplication>
#include <QKeyEvent>

#include <string>

#include "../../support/fake_ui_services.h"
#include "project_tool_test_support.h"
#include "tools/framework/prepared_shape_fill_tool.h"

class FilledShapeToolTest : public ProjectToolTest
{
protected:
    static constexpr uint8_t Ink = 7;
    static constexpr uint8_t Paper = 3;

    void SetUp() override
    {
        beginSetUp();
        if (HasFatalFailure())
            return;
        installStandardCanvasElements();
        createProject(40, 30, 3);
        if (HasFatalFailure())
            return;
        activateProject();
        uiValues().setForegroundDrawingColor(Ink);
        uiValues().setBackgroundDrawingColor(Paper);
        installSharedState(tssInitialized);
        framework().setPaintMode(PMPaint);
        ASSERT_TRUE(CurrentBitmapBrush->createRectangle(1, 1));
        CurrentBitmapBrush->setColors(Ink, 0);
        showViews(false);
        startToolManager([this](TToolCreationTable& table) {
            table.add(tlPreparedShapeFill,
                      [](TDrawingFramework& drawing) { return std::make_unique<TPreparedShapeFillTool>(drawing); });
            addTools(table);
        });
    }

    // The tools under test; the prepared shape fill tool is there already.
    virtual void addTools(TToolCreationTable& /*table*/) {}

    void click(int32_t x, int32_t y, TExtendedMouseButton button = embLeft)
    {
        move(x, y);
        press(x, y, button);
        release(x, y, button);
    }
    void key(uint16_t virtualKey, bool down) { frameworkKey(virtualKey, down); }
    // A key as the window system sees it (the held-key state), not through the framework.
    void heldKey(Qt::Key qtKey, bool down) { holdKey(qtKey, down); }

    // Row y of frame 1 as text: '#' for Ink, '.' for anything else.
    std::string inkRow(int32_t y, int32_t fromX, int32_t toX)
    {
        std::string text;
        for (int32_t x = fromX; x <= toX; ++x)
            text += frame().getPixel(x, y) == Ink ? '#' : '.';
        return text;
    }

    TFakeUiServices ui;
};
