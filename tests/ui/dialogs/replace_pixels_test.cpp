// The replace pixels dialog: which indexes a replace takes, the live preview
// on the active frame, OK as one undo step over the frames, and every other
// way of closing leaving no trace of the preview.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/message_dialog_types.h"
#include "core/shared_drawing_state.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "support/layer_tree_fixture.h"
#include "ui/common/dialog_presenters.h"
#include "ui/dialogs/dlg_replace_pixels.h"
#include "ui/dialogs/replace_pixels_preview.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Entries 1 and 2 are reds one step apart, 3 is blue, 5 green, the rest black.
TRGBTable8 TestPalette()
{
    TRGBTable8 palette{};
    palette[1] = TRGBTableEntry{200, 0, 0, 0};
    palette[2] = TRGBTableEntry{201, 0, 0, 0};
    palette[3] = TRGBTableEntry{0, 0, 200, 0};
    palette[5] = TRGBTableEntry{0, 200, 0, 0};
    return palette;
}

// The indexes come out in ascending order, so the result can be compared directly with a written
// list.
Bytes FlaggedIndexes(const TByteArray8& flags)
{
    Bytes indexes;
    for (int i = 0; i < 256; ++i)
        if (flags[static_cast<size_t>(i)] != 0)
            indexes.push_back(static_cast<uint8_t>(i));
    return indexes;
}

// Takes a copy row by row, so in the striped 8 x 8 frames entries 0-15 are index 1, 16-31 index 2
// and 32-63 index 3. The copy does not follow later changes, which lets it serve as the state
// before a preview.
Bytes PixelsOf(const TFrame& frame)
{
    Bytes pixels;
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x)
            pixels.push_back(frame.getPixel(x, y));
    return pixels;
}

// The ways of leaving the dialog other than OK.
enum class TClose { CancelButton, Escape, CloseButton };

// Makes index 1 the foreground and index 5 the background drawing colour, which the dialog takes
// up as target and source. Messages are collected in a list instead of being shown, so a warning
// cannot stop a test.
class ReplacePixelsTest : public LayerTreeFixture
{
protected:
    void SetUp() override
    {
        LayerTreeFixture::SetUp();
        // The global pointer refers to a member of this fixture, so TearDown has to clear it
        // before the fixture is destroyed. The same goes for the presenter below, which captures
        // this.
        SharedGlobalUIValues = &FDrawing;
        FDrawing.setForegroundDrawingColor(1);
        FDrawing.setBackgroundDrawingColor(5);
        SetMessagePresenter([this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
            messages.append(text);
            return int32_t{mrOk};
        });
    }
    void TearDown() override
    {
        SetMessagePresenter({});
        SharedGlobalUIValues = nullptr;
        LayerTreeFixture::TearDown();
    }

    // Three frames of 8 x 8; rows 0-1 of index 1, rows 2-3 of 2, the rest 3.
    TProject& makeStripes()
    {
        TProject& project = makeProject(3);
        TProjectLayer* layer = project.layerStack()->layer(0);
        // -1 means no transparent colour, so no index is held back from a replace.
        layer->setTransparentColor(-1);
        for (int32_t j = 1; j <= 3; ++j) {
            // Frames are numbered from 1.
            TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, j);
            frame->setPalette(TestPalette(), fpsOverrideBackup);
            for (int32_t y = 0; y < 8; ++y)
                frame->fillArea(y < 2 ? 1 : (y < 4 ? 2 : 3), 0, y, 7, y);
        }
        // Frame 1 is made active before the active frame's data is backed up, and both come after
        // the painting, so that the backup is taken of the finished stripes.
        project.setActiveFrameIndex(1);
        project.backupActiveFrameData();
        return project;
    }
    static TFrame& frameOf(TProject& project, int32_t index)
    {
        return *project.layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, index);
    }
    // Shows the dialog without exec, so control returns to the test. The modality is set before
    // show because Qt does not apply it to a window already visible.
    static void showModal(TDlgReplacePixels& dialog)
    {
        dialog.setModal(true);
        dialog.show();
    }

    QStringList messages;

private:
    TSharedGlobalUIValues FDrawing;
};

// The transparent colour is kept out only when tolerance would bring it in; as the target itself
// it is still replaced. With tolerance 5 target 1 also takes index 2, whose red differs by one,
// but with 2 as the transparent colour the set stays at 1 alone.
TEST(ReplaceTargetSetTest, ToleranceWidensTheSetButNeverTakesTheTransparentColour)
{
    struct Case
    {
        uint8_t target;
        int32_t tolerance;
        int32_t transparent;
        Bytes expected;
    };
    const Case cases[] = {
        {1, 0, -1, {1}},    // tolerance 0: exactly the one index
        {1, 5, -1, {1, 2}}, // the neighbouring red joins
        {1, 5, 2, {1}},     // unless it is the transparent colour
        {2, 0, 2, {2}},     // the transparent colour as the target itself
        {3, 5, -1, {3}},    // nothing else lies near the blue
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FlaggedIndexes(BuildReplaceTargetSet(TestPalette(), c.target, c.tolerance, c.transparent)),
                  c.expected)
            << int(c.target) << " tolerance " << c.tolerance << " transparent " << c.transparent;
    }
}

TEST_F(ReplacePixelsTest, OkWithToleranceZeroReplacesOneIndexInOneUndoStep)
{
    TProject& project = makeStripes();
    const Bytes before = PixelsOf(frameOf(project, 1));
    // Counted after the stripes are made, so that the difference at the end belongs to the dialog
    // alone.
    const int32_t steps = historyOf(project).getCount();
    TDlgReplacePixels dialog;
    dialog.project = &project;
    showModal(dialog);
    EXPECT_EQ(dialog.labelTargetColorIndex->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.labelSourceColorIndex->text(), QStringLiteral("5"));
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), int(mrOk));

    const Bytes after = PixelsOf(frameOf(project, 1));
    // Tolerance 0 must leave the almost equal red of index 2 alone: only pixels that were 1 become
    // 5, and the others keep their value.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i] == 1 ? 5 : before[i]) << i;
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(historyOf(project).getCount(), steps + 1);
    historyOf(project).undo();
    EXPECT_EQ(PixelsOf(frameOf(project, 1)), before);
}

TEST_F(ReplacePixelsTest, PreviewFollowsTheControlsFromTheOriginalPixelsAndUntickingRestoresThem)
{
    TProject& project = makeStripes();
    const Bytes before = PixelsOf(frameOf(project, 1));
    TDlgReplacePixels dialog;
    dialog.project = &project;
    showModal(dialog);
    // Reads the frame anew at each call, so it can be polled while the preview is being drawn.
    const auto countOf = [&](uint8_t index) {
        const Bytes now = PixelsOf(frameOf(project, 1));
        return std::count(now.begin(), now.end(), index);
    };
    dialog.checkBoxPreview->setChecked(true);
    // The preview may come after the control's signal has returned, so the test runs the event
    // loop until the pixels change, for at most two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return countOf(1) == 0; }, 2000));
    // Two rows of eight pixels changed from 1 to 5, and the two rows of index 2 are untouched.
    EXPECT_EQ(countOf(5), 16);
    EXPECT_EQ(countOf(2), 16);

    dialog.spinEditTolerance->setValue(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return countOf(2) == 0; }, 2000));
    // Both reds are now replaced, 16 + 16 pixels. The count includes the rows that were already 5
    // in the first preview.
    EXPECT_EQ(countOf(5), 32);
    // A swap starts again from the original pixels: the blue rows stay.
    dialog.spinEditTolerance->setValue(0);
    dialog.radioButtonSwapColors->setChecked(true);
    // A swap exchanges two single indexes, so the tolerance is not offered for it.
    EXPECT_TRUE(dialog.spinEditTolerance->isHidden());
    // The frame held no 5 at first, so a swap from the original pixels gives 16 of them and brings
    // the 16 pixels of index 2 back. Working from the last preview, with its 32 fives, would give
    // other counts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return countOf(2) == 16 && countOf(5) == 16; }, 2000));
    EXPECT_EQ(countOf(3), 32);

    dialog.checkBoxPreview->setChecked(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return PixelsOf(frameOf(project, 1)) == before; }, 2000));
    dialog.btnCancel->click();
}

TEST_F(ReplacePixelsTest, EveryWayOfClosingButOkAfterAPreviewLeavesPixelsAndHistoryEqual)
{
    TProject& project = makeStripes();
    for (TClose how : {TClose::CancelButton, TClose::Escape, TClose::CloseButton}) {
        // The project is shared by all three rounds, so pixels and step count are taken again at
        // the start of each.
        const Bytes before = PixelsOf(frameOf(project, 1));
        const int32_t steps = historyOf(project).getCount();
        TDlgReplacePixels dialog;
        dialog.project = &project;
        showModal(dialog);
        // Qt signals a toggle only when the state changes, so the box has to be unticked at this
        // point for the preview to start.
        dialog.checkBoxPreview->setChecked(true);
        // Waits until the preview has really changed the frame; closing before that would prove
        // nothing about restoring it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return PixelsOf(frameOf(project, 1)) != before; }, 2000)) << int(how);
        switch (how) {
        case TClose::CancelButton: dialog.btnCancel->click(); break;
        case TClose::Escape: QTest::keyClick(&dialog, Qt::Key_Escape); break;
        case TClose::CloseButton: dialog.close(); break;
        }
        EXPECT_FALSE(dialog.isVisible()) << int(how);
        EXPECT_EQ(PixelsOf(frameOf(project, 1)), before) << int(how);
        EXPECT_EQ(historyOf(project).getCount(), steps) << int(how);
        // The preview box is remembered for the next round.
        dialog.checkBoxPreview->setChecked(false);
    }
}

TEST_F(ReplacePixelsTest, OkAfterAPreviewRecordsTheFramesAsTheyWereBeforeIt)
{
    TProject& project = makeStripes();
    const Bytes before = PixelsOf(frameOf(project, 1));
    TDlgReplacePixels dialog;
    dialog.project = &project;
    showModal(dialog);
    dialog.checkBoxPreview->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return PixelsOf(frameOf(project, 1)) != before; }, 2000));
    // OK must leave the same pixels as the preview showed, but the undo step has to hold the state
    // before it. Had the step been recorded from the previewed frame, undo would bring back these
    // pixels instead of the stripes.
    const Bytes previewed = PixelsOf(frameOf(project, 1));
    dialog.btnOk->click();
    EXPECT_EQ(PixelsOf(frameOf(project, 1)), previewed);
    historyOf(project).undo();
    EXPECT_EQ(PixelsOf(frameOf(project, 1)), before);
}

TEST_F(ReplacePixelsTest, ATileMapProjectHidesBothLimitsAndReplacesInEveryFrame)
{
    TProject& project = makeStripes();
    // The type is set before the dialog is shown, since it decides which boxes are visible.
    project.projectType = ptTileMap;
    TDlgReplacePixels dialog;
    dialog.project = &project;
    showModal(dialog);
    // The hidden box is still ticked, so the dialog has to disregard its state for a tile map and
    // not merely hide it.
    ASSERT_TRUE(dialog.checkBoxSelectedLayersAndFramesOnly->isChecked());
    EXPECT_TRUE(dialog.checkBoxSelectedLayersAndFramesOnly->isHidden());
    EXPECT_TRUE(dialog.checkBoxcheckBoxLimitToPixelSelection->isHidden());
    dialog.btnOk->click();
    // Limited to the selected frames only the active frame 1 would change.
    for (int32_t j = 1; j <= 3; ++j)
        EXPECT_EQ(frameOf(project, j).getPixel(0, 0), 5) << j;
}

TEST_F(ReplacePixelsTest, ATargetFoundNowhereWarnsAndStillClosesWithoutAStep)
{
    TProject& project = makeStripes();
    const int32_t steps = historyOf(project).getCount();
    TDlgReplacePixels dialog;
    dialog.project = &project;
    showModal(dialog);
    // Index 9 occurs in none of the frames. It is assigned after show, so that it replaces the
    // target taken from the foreground colour.
    dialog.targetIndex = 9;
    dialog.btnOk->click();
    EXPECT_FALSE(dialog.isVisible());
    // Stops here when there is no message, because the next line reads the first one.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Selected Target Color(s) not found")));
    EXPECT_EQ(historyOf(project).getCount(), steps);
}

} // namespace
