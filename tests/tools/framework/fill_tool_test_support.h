#pragma once

// Shared by the tests of the fill tools: a 40 x 30 project of five frames
// with its history and the standard canvas elements, offscreen work and
// preview views at zoom 4, the drawing colours, the fill and paint-mode
// settings, the named shortcuts, a key-state tracker, and the tool manager
// over the tools a test registers. Cursor helpers click pixel centres.

#include <QCoreApplication>
#include <QKeyEvent>

#include "project_tool_test_support.h"

class FillToolTest : public ProjectToolTest
{
protected:
    static constexpr uint8_t Ink = 7;
    static constexpr uint8_t Paper = 3;

    // Fills the tool table; called once from SetUp.
    virtual void registerTools(TToolCreationTable& table) = 0;

    void SetUp() override
    {
        beginSetUp();
        if (HasFatalFailure())
            return;
        installStandardCanvasElements();
        createProject(40, 30, 5);
        if (HasFatalFailure())
            return;
        activateProject();
        uiValues().setForegroundDrawingColor(Ink);
        uiValues().setBackgroundDrawingColor(Paper);
        installSharedState(tssInitialized);
        framework().setPaintMode(PMPaint);
        showViews(true);
        startToolManager([this](TToolCreationTable& table) { registerTools(table); });
        project->backupActiveFrameData();
    }

    void click(int32_t x, int32_t y, TExtendedMouseButton button = embLeft)
    {
        press(x, y, button);
        release(x, y, button);
    }
    // A key as the window system sends it (the key-state tracker sees it).
    void key(Qt::Key qtKey, bool down) { holdKey(qtKey, down); }
    void pressEscape()
    {
        frameworkKey(27, true);
        frameworkKey(27, false);
    }

    TShapeFillModeSettings& fillSettings() { return *ShapeFillModeSettings(); }
};
