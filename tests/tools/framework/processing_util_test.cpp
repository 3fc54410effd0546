/*
 * Checks how a command clears the way before it changes a project: running tools are stopped or
 * finished, a floating selection is fixed or kept, and guards refuse what cannot be done. The
 * tools write their stops and finishes into a log, and the guards' complaints are collected in a
 * message list, so tests compare both against exact entries. The history position before and after
 * a call shows how many undo steps it made. Log and messages build up during a test, so a test
 * clears them where only the next call should count.
 */
#include <gtest/gtest.h>

#include "processing_util_test_support.h"

TEST_F(ProcessingUtilTest, CancelWithATransformationToolActiveSelectsContinuousPaint)
{
    startTools({tlPaintContinuous, tlPipette, tlRotatePixels});
    for (TToolIdentifier id : {tlPipette, tlRotatePixels}) {
        manager().setActiveTool(id);
        log.clear();
        // The last argument keeps a floating selection. Either tool is stopped, but only the
        // rotation tool is replaced by continuous paint; the pipette stays active.
        TProcessingUtil::cancelAnyTooling(nullptr, false, false, true);
        const bool transformation = id == tlRotatePixels;
        EXPECT_EQ(manager().getActiveTool(false)->getId(), transformation ? tlPaintContinuous : id);
        EXPECT_EQ(log.first(), QStringLiteral("%1 stop 1").arg(id));
    }
    // Asked to reset: any tool goes.
    manager().setActiveTool(tlPipette);
    // The third argument asks for the reset, so the pipette, kept a moment ago, now gives way too.
    TProcessingUtil::cancelAnyTooling(nullptr, false, true, true);
    EXPECT_EQ(manager().getActiveTool(false)->getId(), tlPaintContinuous);
}

TEST_F(ProcessingUtilTest, CancelReleasesATemporaryToolBeforeStopping)
{
    startTools({tlPaintContinuous, tlPipette});
    manager().setTemporaryTool(tlPipette, nullptr, false);
    log.clear();
    TProcessingUtil::cancelAnyTooling(project.get(), false, false, false);
    // The temporary pipette, 8, is released first, and only then is the continuous paint tool, 1,
    // beneath it stopped.
    EXPECT_EQ(log, (QStringList{"8 stop 0", "1 stop 1"}));
    EXPECT_FALSE(manager().isTemporaryToolActive());
}

TEST_F(ProcessingUtilTest, CancelFixesTheFloatingSelectionUnlessKept)
{
    startTools({tlPaintContinuous});
    liftSelection();
    TProcessingUtil::cancelAnyTooling(project.get(), false, false, true);
    EXPECT_TRUE(floating().isActive());

    const int32_t before = history().getPosition();
    // Without the keep flag the selection is fixed into the frame as one closed undo step, and its
    // pixel of colour 5 is back at (1, 1).
    TProcessingUtil::cancelAnyTooling(project.get(), false, false, false);
    EXPECT_FALSE(floating().isActive());
    EXPECT_FALSE(history().isCombinedOperationOpen());
    EXPECT_EQ(history().getPosition(), before + 1);
    EXPECT_EQ(project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1)->getPixel(1, 1), 5);
}

TEST_F(ProcessingUtilTest, OpenCombinedStepJoinsTheCallersChangeIntoOneUndo)
{
    startTools({tlPaintContinuous});
    liftSelection();
    const int32_t before = history().getPosition();
    // The second argument leaves the combined step open after the selection is fixed, so that the
    // caller can add to it. Whoever asks for this has to close it.
    TProcessingUtil::cancelAnyTooling(project.get(), true, false, false);
    ASSERT_TRUE(history().isCombinedOperationOpen());
    // The caller's own step, then it closes.
    auto ownStep = TFloatingSelectionUtils::createFromSelection(*project, false, true);
    ASSERT_NE(ownStep, nullptr);
    history().append(std::move(ownStep));
    history().closeCombinedOperation();
    // Fixing the selection and the caller's own step together count as one.
    EXPECT_EQ(history().getPosition(), before + 1);

    // Nothing floating: nothing is opened, and closing changes nothing.
    TFloatingSelectionUtils::fixate(*project, false, false);
    const int32_t settled = history().getPosition();
    TProcessingUtil::cancelAnyTooling(project.get(), true, false, false);
    EXPECT_FALSE(history().isCombinedOperationOpen());
    // A caller can close without asking whether anything was opened.
    history().closeCombinedOperation();
    EXPECT_EQ(history().getPosition(), settled);
}

TEST_F(ProcessingUtilTest, FinishKeepsTheMaskAsSelectionUnlessPasted)
{
    startTools({tlPaintContinuous});
    for (bool pasted : {false, true}) {
        SCOPED_TRACE(pasted);
        // Switched off in each pass, so that the selection kept by the first pass cannot pass for
        // a result of the second.
        project->enablePixelSelection(false);
        liftSelection();
        floating().setCreatedByPaste(pasted);
        TProcessingUtil::finishAnyTooling(project.get(), false);
        EXPECT_FALSE(floating().isActive());
        EXPECT_EQ(project->isPixelSelectionEnabled(), !pasted);
    }
    EXPECT_EQ(log, (QStringList{"1 finish", "1 finish"}));
}

TEST_F(ProcessingUtilTest, PatternGuardsPassSilentlyWithoutPatternDrawing)
{
    // True means the command may go on. With pattern drawing on and nothing selected, both guards
    // return false and give one message each.
    EXPECT_TRUE(TProcessingUtil::ensureSelectionForPatternDrawingOrComplain(project.get()));
    EXPECT_TRUE(TProcessingUtil::denyFunctionAndComplainIfPatternDrawingEnabled(project.get()));
    EXPECT_TRUE(messages.isEmpty());

    ASSERT_TRUE(project->enablePatternDrawing(true));
    EXPECT_FALSE(TProcessingUtil::ensureSelectionForPatternDrawingOrComplain(project.get()));
    EXPECT_FALSE(TProcessingUtil::denyFunctionAndComplainIfPatternDrawingEnabled(project.get()));
    EXPECT_EQ(messages,
              (QStringList{"You are in Pattern Drawing Mode. Please select Pixels first before using this Function.",
                           "This function is currently not supported for when using Pattern Drawing."}));
    TPixelSelectionUtil::ensurePixelSelection(*project, true);
    // A selection satisfies the first guard even though pattern drawing is still on.
    EXPECT_TRUE(TProcessingUtil::ensureSelectionForPatternDrawingOrComplain(project.get()));
}

TEST_F(ProcessingUtilTest, LayersMustBeUnlockedAndVisibleToBeModified)
{
    TProjectLayer* layer = project->layerStack()->activeLayer();
    layer->setSelected(true);
    EXPECT_TRUE(TProcessingUtil::ensureSelectedLayersCanBeModifiedOrComplain(project.get()));
    // Each pass breaks just one condition: first locked but visible, then unlocked but invisible.
    // Either is enough for a refusal.
    for (bool locked : {true, false}) {
        layer->setLocked(locked);
        layer->setVisible(locked);
        messages.clear();
        EXPECT_FALSE(TProcessingUtil::ensureSelectedLayersCanBeModifiedOrComplain(project.get()));
        EXPECT_EQ(messages, QStringList{"The Operation can not be applied because all selected Layers are locked or "
                                        "invisible."});
    }
    // A floating selection can always be modified.
    layer->setVisible(true);
    startTools({tlPaintContinuous});
    liftSelection();
    // Hidden only after the lift: the same state that was refused above now passes, because the
    // selection is afloat.
    layer->setVisible(false);
    EXPECT_TRUE(TProcessingUtil::ensureSelectedLayersCanBeModifiedOrComplain(project.get()));
}
