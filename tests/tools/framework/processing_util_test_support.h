#pragma once

// The fixture of the project-wide command tests: the tool framework fixture
// with a project that has an undo history and a floating selection part
// (8 x 6, one frame, transparent colour 0), undo data in a temporary cache
// folder, and every message box and notification text collected.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_selection_operations.h"
#include "model/selection/floating_selection_utils.h"
#include "platform/private_work_folder.h"
#include "tool_test_support.h"
#include "tools/framework/processing_util.h"

class ProcessingUtilTest : public ToolFrameworkTest
{
protected:
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        ASSERT_TRUE(FCache.isValid());
        SetCacheFolderOverride(FCache.path());
        ToolFrameworkTest::SetUp();
        // The project again, now with an undo history and a floating selection.
        CurrentProject = nullptr;
        project.reset();
        TOperationHistory::installProjectHistoryFactory();
        TFloatingPixelDefinition::installProjectPart();
        project = std::make_unique<TProject>();
        project->setSize(8, 6, 1);
        project->layerStack()->activeLayer()->setTransparentColor(0);
        project->setActiveFrameIndex(1);
        CurrentProject = project.get();

        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TMessagePopupEvent*>(&event) != nullptr ||
                   dynamic_cast<const TNotificationDisplayEvent*>(&event) != nullptr;
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            if (auto* popup = dynamic_cast<TMessagePopupEvent*>(&event))
                messages << popup->text();
            else
                messages << static_cast<TNotificationDisplayEvent&>(event).text();
        };
        AppEventQueue()->addHandler(std::move(handler));
    }

    void TearDown() override
    {
        ToolFrameworkTest::TearDown();
        SetProjectHistoryFactory(nullptr);
        UndoDataFiles::setWriterFactory(nullptr);
        UndoDataFiles::setReaderFactory(nullptr);
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    TOperationHistory& history() { return *TOperationHistory::of(*project); }
    TFloatingPixelDefinition& floating() { return *TFloatingPixelDefinition::of(*project); }

    // Lifts the pixels of a 2 x 2 selection into a floating selection (one undo step).
    void liftSelection()
    {
        project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1)->setPixel(1, 1, 5);
        TPixelSelectionUtil::ensurePixelSelection(*project, false);
        project->pixelSelection()->map()->fill(TRectangle::fromValues(1, 1, 2, 2), true);
        project->pixelSelection()->backup();
        auto step = TFloatingSelectionUtils::createFromSelection(*project, true, true);
        ASSERT_NE(step, nullptr);
        history().append(std::move(step));
        ASSERT_TRUE(floating().isActive());
    }

    QStringList messages;

private:
    QTemporaryDir FCache;
};

