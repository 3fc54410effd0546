#pragma once

// Shared by the tests of the brush-outlined shape tools: a 40 x 30 project
// with one frame and an undo history, a 1 x 1 brush of colour Ink, the tool
// manager over the registered tools and offscreen views to drive the mouse on.

#include <set>
#include <utility>

#include "../../support/fake_ui_services.h"
#include "../framework/project_tool_test_support.h"
#include "platform/gui/virtual_keys.h"
#include "tools/set/tool_registration.h"

namespace shape_tool_test {

constexpr uint8_t Ink = 7;

using TPixelSet = std::set<std::pair<int32_t, int32_t>>;

class ShapeToolTest : public ProjectToolTest
{
protected:
    void SetUp() override
    {
        beginSetUp();
        if (HasFatalFailure())
            return;
        createProject(40, 30, 2);
        if (HasFatalFailure())
            return;
        activateProject();
        installSharedState(tssDefaults);
        ASSERT_TRUE(CurrentBitmapBrush->createRectangle(1, 1));
        CurrentBitmapBrush->setColors(Ink, 0);
        showViews(false);
        startToolManager(RegisterCanvasTools);
    }

    void drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        press(x1, y1);
        move(x2, y2);
        release(x2, y2);
    }
    void key(uint16_t virtualKey, bool down) { frameworkKey(virtualKey, down); }
    void tap(uint16_t virtualKey)
    {
        key(virtualKey, true);
        key(virtualKey, false);
    }

    TPixelSet inked(int32_t index = 1)
    {
        TPixelSet pixels;
        TFrame& f = frame(index);
        for (int32_t y = 0; y < f.height(); ++y)
            for (int32_t x = 0; x < f.width(); ++x)
                if (f.getPixel(x, y) == Ink)
                    pixels.insert({x, y});
        return pixels;
    }
    // The outline of a rectangle between two corners (both included).
    static TPixelSet RectangleOutline(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        TPixelSet pixels;
        for (int32_t x = left; x <= right; ++x) {
            pixels.insert({x, top});
            pixels.insert({x, bottom});
        }
        for (int32_t y = top; y <= bottom; ++y) {
            pixels.insert({left, y});
            pixels.insert({right, y});
        }
        return pixels;
    }

    TFakeUiServices ui;
};

} // namespace shape_tool_test
