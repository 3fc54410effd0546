// Undoing the steps over whole frames and over several frames through the
// standard undo: what the user interface is told to refresh, and which frame
// becomes active; and recording a whole frame through the short form.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "model/history/frame_operation.h"
#include "model/history/multi_frame_operation.h"
#include "model/selection/operation_util.h"
#include "selection_test_support.h"
#include "support/frame_test_support.h"

namespace
{

// Checks what undoing recorded frame steps does to pixels, palettes, the active frame and the
// refresh requests sent to the interface. Each test makes a project, records a step, changes or
// has changed the frame, and then runs the standard undo, reading the results from the project and
// from the events the base fixture collects. A shared helper builds steps over several frames,
// while whole-frame steps are recorded directly or through the utility call, which is also run
// against a writer that fails.
class FrameStepRefreshTest : public SelectionTestBase
{
protected:
    // A multi-frame modification of the frames, each painted at (1, 1) to (3, 2).
    static std::unique_ptr<TMultiFrameOperation> modification(TProject& project, std::initializer_list<int32_t> frames,
                                                             bool switchToFrame)
    {
        TProjectLayer& layer = activeLayer(project);
        auto step = std::make_unique<TMultiFrameOperation>(&history(project), QString(), mfotModification, true);
        step->setSwitchToFrameWanted(switchToFrame);
        step->beginStorage();
        for (int32_t frame : frames) {
            // The backup has to come before the fill: the step is stored only after painting, so
            // the old pixels must already be held elsewhere for undo to bring them back.
            project.backupFrameData(&layer, frame);
            const TRectangle area = TRectangle::fromValues(1, 1, 3, 2);
            frameOf(layer, frame).fill(area, 6);
            step->store(layer.id(), frame, area, project.layerStack()->enabledPlanes());
        }
        step->endStorage();
        return step;
    }
};

TEST_F(FrameStepRefreshTest, EachWholeOrMultiFrameStepRefreshesWhatItChanged)
{
    const TUiUpdateElementsSet pixelsAndPalettes{ueActiveFramePixelDisplay, ueColorPalettes};
    struct TCase
    {
        const char* what;
        // A function rather than a finished step, because a step is constructed with the history
        // of its project, and each case gets a new project inside the loop.
        std::function<std::unique_ptr<TProcessedOperation>(TProject&)> record;
        TUiUpdateElementsSet elements;
        std::vector<TRectangle> renders;
        int32_t activeFrame;
    };
    // Every case starts on frame 2, which no step touches. Only the single-frame step that wants
    // the switch ends on frame 7; with frames 3 and 7 the same wish leaves frame 2 active. The
    // staying case expects just the painted rectangle to be rendered instead of a full pixel
    // refresh.
    const TCase cases[] = {
        {"one frame, switching to it",
         [](TProject& p) { return modification(p, {7}, true); },
         {ueActiveFramePixelDisplay, ueAnimationSettings, ueColorPalettes},
         {},
         7},
        {"one frame, staying",
         [](TProject& p) { return modification(p, {7}, false); },
         {ueColorPalettes},
         {TRectangle::fromValues(1, 1, 3, 2)},
         2},
        {"two frames", [](TProject& p) { return modification(p, {3, 7}, true); }, pixelsAndPalettes, {}, 2},
        {"a whole frame",
         [](TProject& p) {
             auto step = std::make_unique<TFrameOperation>(&history(p), QString(), 4, activeLayer(p).id());
             // Unlike the multi-frame helper, this step is stored before painting, so it takes the
             // frame while it is still all zeros.
             step->store();
             frameOf(activeLayer(p), 4).fill(9);
             return step;
         },
         pixelsAndPalettes,
         {},
         2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TProject& project = makeProject(10, 8, 7);
        project.setActiveFrameIndex(2);
        history(project).append(c.record(project));
        // Drops the events caused by setting up and recording, so that the comparisons below see
        // only those of the undo.
        clearEvents();
        TOperationUtil::executeStandardUndo(&project);
        // Stops the test here if nothing was sent, since front() on an empty vector is undefined.
        ASSERT_EQ(uiUpdates.size(), 1u);
        EXPECT_EQ(uiUpdates.front(), c.elements);
        EXPECT_EQ(renders, c.renders);
        EXPECT_EQ(project.getActiveFrameIndex(), c.activeFrame);
        // Looks at all seven frames, so a step that restored its own frame but wrote into another
        // would be noticed; 10 by 8 pixels gives the 80 zeros.
        for (int32_t f = 1; f <= 7; ++f)
            EXPECT_EQ(CountOf(frameOf(activeLayer(project), f), 0), 80) << "frame " << f;
    }
}

TEST_F(FrameStepRefreshTest, SavingAFrameRecordsTheActiveLayerOrRefusesWhenItCannotWrite)
{
    TProject& project = makeProject(10, 8, 2);
    TFrame& frame = frameOf(activeLayer(project), 2);
    // Entry 3 is 1, 2, 3 when the frame is saved and 7, 7, 7 afterwards, so undo must return the
    // palette as well as the pixels.
    frame.setPalette(TableWithEntry(3, 1, 2, 3), fpsBackupCurrent);
    ASSERT_TRUE(TOperationUtil::saveFrameData(project, QString(), 2, false));
    frame.fill(4);
    frame.setPalette(TableWithEntry(3, 7, 7, 7), fpsOnlyWriteCurrent);
    ASSERT_EQ(history(project).getCount(), 2);
    TOperationUtil::executeStandardUndo(&project);
    EXPECT_EQ(CountOf(frame, 0), 80);
    EXPECT_EQ((*frame.getRgbTablePtr())[3], (TRGBTableEntry{1, 2, 3, 0}));

    UndoDataFiles::setWriterFactory([](int32_t blockSize) -> std::unique_ptr<TFileWriter> {
        struct TFull : TCompressedFileWriter
        {
            using TCompressedFileWriter::TCompressedFileWriter;
            // Fails from the first write, so the save cannot store any data and must report the
            // error text given below.
            bool write(const void*, int32_t) override { return false; }
            // Whole rows handed over in one piece take the same way.
            bool writeAndFlush(const void* data, int32_t size) override { return write(data, size) && flush(); }
            QString getLatestErrorMessage() override { return QStringLiteral("disk full"); }
        };
        return std::make_unique<TFull>(blockSize);
    });
    EXPECT_FALSE(TOperationUtil::saveFrameData(project, activeLayer(project).id(), 1, false));
    EXPECT_EQ(history(project).getCount(), 2) << "the undone step stays for redo";
    EXPECT_EQ(notifications, std::vector<QString>{QStringLiteral("disk full")});
}

} // namespace
