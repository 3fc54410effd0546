// The Brush menu of the main window on the program's real services: what
// each item does to the global brush, the messages it shows, the handle
// radio group, the items that wait for dialogs of other windows (filled
// here with fakes), and loading and saving the brush as a file.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>

#include <optional>

#include "app/application_services.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "fileformats/animation_file_accessor.h"
#include "fileformats/file_accessor_manager.h"
#include "fileformats/palette_file_accessor.h"
#include "model/color/color_processing.h"
#include "model/color/default_palette.h"
#include "model/imaging/bitmap_statistics.h"
#include "model/project/project_settings.h"
#include "model/history/operation_history.h"
#include "model/paint/color_constraints.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "platform/known_folders.h"
#include "projectio/project_manager.h"
#include "support/fake_ui_services.h"
#include "tools/framework/drawing_framework.h"
#include "ui/common/dialog_presenters.h"
#include "ui/mainwindow/main_form.h"

#include "main_form_test_support.h"

namespace {

// Triggers Brush and Colors menu items on a real main window and checks the global brush, the
// project's palette and the undo history afterwards. A test puts the brush or palette into a known
// state, prepares the answers (chosenFile, the message answers, the dialog slots) and calls
// trigger(), which runs the item and drains the event queue. The answers have to be in place
// before the trigger, since the item asks for them while it runs. Brush events are sorted into
// three counters by record(), so a test can also tell how a change was announced.
class MainFormBrushMenuTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        // Checked first, because file tests write into this directory and a missing one would show
        // up later as a puzzling load or save error.
        ASSERT_TRUE(files.isValid());
        MainFormFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Read after the base SetUp has run. The pointer refers to the program's global brush,
        // which the fixture changes but does not delete.
        brush = CurrentBitmapBrush;
        ASSERT_NE(brush, nullptr);
    }
    // Sets the answers before the form exists, so that a message shown while it is being built
    // would find one too. The two message paths have separate answers: OK for the one through
    // `ui`, Yes for the fixture's own.
    void beforeFormCreated() override
    {
        ui->messageAnswer = mrOk;
        messageAnswer = mrYes;
    }
    // Testing for the common base class lets the different kinds of brush event through; record()
    // then tells them apart.
    bool records(const TAppEvent& event) const override { return dynamic_cast<const TBrushEvent*>(&event) != nullptr; }
    void record(TAppEvent& event) override
    {
        // An event raises at most one counter, that of the first type that matches, and an event
        // matching none of them is ignored.
        if (dynamic_cast<const TBrushRedefinitionEvent*>(&event) != nullptr)
            ++redefinitions;
        else if (dynamic_cast<const TBrushModificationEvent*>(&event) != nullptr)
            ++modifications;
        else if (dynamic_cast<const TBrushActiveFrameChangedEvent*>(&event) != nullptr)
            ++frameChanges;
    }

    // Creates a project, makes it current and drains the event queue, so that the next line of a
    // test can trigger items. Most tests start with it because the brush commands leave the brush
    // alone while no project is open.
    TProject* openProject(int32_t width = 8, int32_t height = 8, int32_t frames = 1)
    {
        TProject* project = ProjectManager()->createNewProject(width, height, frames, false, false);
        form->switchProject(project, false);
        AppEventQueue()->processQueuedEvents();
        return project;
    }
    QAction* item(const char* name) const { return form->menuAction(QString::fromLatin1(name)); }
    // Drains the queue after the action, so that the events it posted have been handled, and
    // counted by record(), before the test looks at the results.
    void trigger(const char* name) const
    {
        item(name)->trigger();
        AppEventQueue()->processQueuedEvents();
    }
    QString path(const char* name) const { return files.filePath(QString::fromLatin1(name)); }
    // Message boxes, whether asked directly or through the bus.
    QStringList shown() const
    {
        // The two lists are simply joined, so the order of the result goes by source and not by
        // time. Tests should look for a text or for emptiness, not for a position.
        QStringList all = messages;
        for (const auto& message : ui->shownMessages)
            all << message.text;
        return all;
    }

    // QTemporaryDir deletes its directory when the fixture is destroyed, so files do not carry
    // over from one test to the next.
    QTemporaryDir files;
    TBitmapBrush* brush = nullptr;
    // GoogleTest makes a new fixture object for each test, so the counters start at zero there.
    // Within a test they add up, and a test with several parts has to reset them or compare with
    // an earlier value.
    int32_t redefinitions = 0;
    int32_t modifications = 0;
    int32_t frameChanges = 0;
};

// Looks the message up by its key, so the checks follow the text table and not a fixed wording.
QString TooLarge()
{
    return GetText(QStringLiteral("STRING_CONST.0214"));
}

// --- Size -------------------------------------------------------------------------------------------

TEST_F(MainFormBrushMenuTest, HalvingAndDoublingFollowTheSizeRules)
{
    openProject();
    struct TCase
    {
        const char* item;
        int32_t width, height;
        int32_t expectedWidth, expectedHeight;
        bool tooLarge;
    };
    // Halving is a whole-number division: a height of 7 becomes 3. Halving both sides is refused
    // when either is 1, so 4 by 1 stays as it is instead of becoming 2 by 1. Doubling 20000 would
    // give 40000, which is refused with a message, and the width stays at 20000.
    const TCase cases[] = {
        {"miHalveBrushSizeX", 1, 6, 1, 6, false},      // nothing to halve
        {"miHalveBrushSizeXAndY", 3, 3, 1, 1, false},  // rounds down
        {"miHalveBrushSizeXAndY", 4, 1, 4, 1, false},  // both must be above 1
        {"miHalveBrushSizeY", 5, 7, 5, 3, false},
        {"miDoubleBrushSizeX", 3, 2, 6, 2, false},
        {"miDoubleBrushSizeY", 3, 2, 3, 4, false},
        {"miDoubleBrushSizeXAndY", 3, 2, 6, 4, false},
        {"miDoubleBrushSizeX", 20000, 1, 20000, 1, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(brush->createRectangle(c.width, c.height));
        // Both message lists are emptied for each case, because shown() joins them and an earlier
        // "too large" would count for this case as well.
        messages.clear();
        ui->shownMessages.clear();
        trigger(c.item);
        EXPECT_EQ(brush->width(), c.expectedWidth);
        EXPECT_EQ(brush->height(), c.expectedHeight);
        // Compared with the flag in both directions: the message has to appear for the refused
        // size and has to be absent for the others, including those with nothing to halve.
        EXPECT_EQ(shown().contains(TooLarge()), c.tooLarge);
    }
}

TEST_F(MainFormBrushMenuTest, DoublingAnOvalDrawsItAgainInsteadOfResamplingAndPicturesAreResampled)
{
    openProject();
    ASSERT_TRUE(brush->createCircle(5, 5));
    trigger("miDoubleBrushSizeXAndY");
    // The reference is an oval drawn directly at 10 by 10 with the same two colours, since pixel
    // values are compared. Resampling the 5 by 5 oval would instead give blocks of 2 by 2 equal
    // pixels.
    TBitmapBrush drawn;
    drawn.setColors(brush->color(), brush->transparentColor());
    ASSERT_TRUE(drawn.createCircle(10, 10));
    // Stops on a wrong width, since the loops below read up to x = 9.
    ASSERT_EQ(brush->width(), 10);
    EXPECT_EQ(brush->brushType(), BtOval);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(brush->getCurrentFrame(fctIndexedColor)->getPixel(x, y),
                      drawn.getCurrentFrame(fctIndexedColor)->getPixel(x, y))
                << x << "," << y;

    // A picture of 2 x 1 becomes 4 x 1 with each pixel twice.
    ASSERT_TRUE(brush->resize(2, 1, 1, TPlaneTypeSet{fctIndexedColor}));
    // The brush type decides how doubling works: BtOval, still set above, is drawn again, while
    // BtPicture has its pixels resampled.
    brush->setBrushType(BtPicture);
    brush->getCurrentFrame(fctIndexedColor)->setPixel(0, 0, 3);
    brush->getCurrentFrame(fctIndexedColor)->setPixel(1, 0, 9);
    // The oval part may already have raised the counter, so only the difference made by this one
    // command is checked.
    const int32_t before = modifications;
    trigger("miDoubleBrushSizeX");
    const TFrame* frame = brush->getCurrentFrame(fctIndexedColor);
    EXPECT_EQ((std::vector<int>{frame->getPixel(0, 0), frame->getPixel(1, 0), frame->getPixel(2, 0), frame->getPixel(3, 0)}),
              (std::vector<int>{3, 3, 9, 9}));
    EXPECT_EQ(modifications, before + 1);
}

TEST_F(MainFormBrushMenuTest, WithoutAProjectTheBrushCommandsLeaveTheBrushAlone)
{
    // No project is opened in this test, and that is the condition under test. The brush itself
    // exists and has a valid size, so a command that went ahead would change it visibly.
    ASSERT_TRUE(brush->createRectangle(3, 2));
    for (const char* name : {"miDoubleBrushSizeX", "miHalveBrushSizeXAndY", "miRotateBrush90CW", "miShrinkBrush",
                             "miAddBrushOutline"})
        trigger(name);
    EXPECT_EQ(brush->width(), 3);
    EXPECT_EQ(brush->height(), 2);
    EXPECT_EQ(modifications, 0);
}

// --- Orientation and frames ---------------------------------------------------------------------------

TEST_F(MainFormBrushMenuTest, RotationAndMirrorTurnThePictureTheNamedWay)
{
    openProject();
    // 2 x 1: pixel values 1 (left) and 2 (right).
    const auto reset = [this] {
        // Built anew before each command, because the one before has left the picture turned to 1
        // by 2 or mirrored.
        ASSERT_TRUE(brush->resize(2, 1, 1, TPlaneTypeSet{fctIndexedColor}));
        brush->setBrushType(BtPicture);
        brush->getCurrentFrame(fctIndexedColor)->setPixel(0, 0, 1);
        brush->getCurrentFrame(fctIndexedColor)->setPixel(1, 0, 2);
    };
    const auto pixel = [this](int32_t x, int32_t y) { return brush->getCurrentFrame(fctIndexedColor)->getPixel(x, y); };
    reset();
    trigger("miRotateBrush90CCW");
    ASSERT_EQ(brush->width(), 1);
    // Counter-clockwise: the right end goes up.
    EXPECT_EQ(pixel(0, 0), 2);
    reset();
    trigger("miRotateBrush90CW");
    ASSERT_EQ(brush->height(), 2);
    // Clockwise, the left end goes up, so the top pixel is 1 where the other rotation gave 2.
    EXPECT_EQ(pixel(0, 0), 1);
    reset();
    trigger("miMirrorBrushHorizontal");
    EXPECT_EQ(pixel(0, 0), 2);
    reset();
    trigger("miMirrorBrushVertical");
    // The picture is one row high, so turning it upside down changes nothing and the left pixel
    // stays 1. A mirror along the wrong axis would put 2 there, as the horizontal one does.
    EXPECT_EQ(pixel(0, 0), 1);
}

TEST_F(MainFormBrushMenuTest, AnimBrushFramesWrapRoundAndAOneFrameBrushStaysPut)
{
    openProject();
    ASSERT_TRUE(brush->resize(2, 2, 4, TPlaneTypeSet{fctIndexedColor}));
    // Frames count from 1, so 4 is the last of the four, and the next step has to wrap to 1 and
    // not go on to 5.
    brush->setCurrentFrameIndex(4);
    trigger("miAnimBrushNextFrame");
    EXPECT_EQ(brush->currentFrameIndex(), 1);
    trigger("miAnimBrushPreviousFrame");
    EXPECT_EQ(brush->currentFrameIndex(), 4);
    trigger("miAnimBrushFirstFrame");
    EXPECT_EQ(brush->currentFrameIndex(), 1);
    trigger("miAnimBrushLastFrame");
    EXPECT_EQ(brush->currentFrameIndex(), 4);
    // The four commands go 4 to 1, 1 to 4, 4 to 1 and 1 to 4. Each one moves, so there is one
    // event for each; the direct call that set the starting frame adds none.
    EXPECT_EQ(frameChanges, 4);

    ASSERT_TRUE(brush->resize(2, 2, 1, TPlaneTypeSet{fctIndexedColor}));
    brush->setCurrentFrameIndex(1);
    // The first part left the counter at 4. With a single frame, next and previous both lead from
    // 1 back to 1, which must not be announced as a change.
    frameChanges = 0;
    trigger("miAnimBrushNextFrame");
    trigger("miAnimBrushPreviousFrame");
    EXPECT_EQ(brush->currentFrameIndex(), 1);
    EXPECT_EQ(frameChanges, 0);
}

TEST_F(MainFormBrushMenuTest, HandleItemsAreOneRadioGroupThatOpensWithTheBrushsHandle)
{
    openProject();
    EXPECT_TRUE(item("miBrushHandleCenter")->isChecked());
    trigger("miBrushHandleTopRight");
    EXPECT_EQ(brush->handle.handleType, bhtTopRight);
    EXPECT_TRUE(item("miBrushHandleTopRight")->isChecked());
    EXPECT_FALSE(item("miBrushHandleCenter")->isChecked());

    // The handle is changed directly on the brush, without the menu, so the check marks are out of
    // date until the menu opens. Emitting aboutToShow stands in for opening it.
    brush->handle.handleType = bhtBottomLeft;
    Q_EMIT form->menu(QStringLiteral("miBrushHandle"))->aboutToShow();
    EXPECT_TRUE(item("miBrushHandleBottomLeft")->isChecked());
    EXPECT_FALSE(item("miBrushHandleTopRight")->isChecked());
}

// --- Colours and borders ---------------------------------------------------------------------------------

TEST_F(MainFormBrushMenuTest, ShadingAPictureWithoutAMultiShadeGradientTellsTheUserAndChangesNothing)
{
    openProject();
    ASSERT_TRUE(brush->resize(2, 2, 1, TPlaneTypeSet{fctIndexedColor}));
    brush->setBrushType(BtPicture);
    brush->getCurrentFrame(fctIndexedColor)->setPixel(0, 0, 7);
    // Relies on a new project having no gradient that fits multi-shading. The pixel of value 7
    // shows that the picture was left alone once the message had been given.
    trigger("miShadeBrushUp");
    EXPECT_TRUE(messages.contains(GetText(QStringLiteral("STRING_CONST.gradient.noGradientForMultiShadeAvailable"))));
    EXPECT_EQ(brush->getCurrentFrame(fctIndexedColor)->getPixel(0, 0), 7);
}

TEST_F(MainFormBrushMenuTest, OutlineGrowsTheBrushAndShrinkTakesItBack)
{
    openProject();
    ASSERT_TRUE(brush->createRectangle(4, 3));
    // The outline adds one pixel on each side, so 4 by 3 becomes 6 by 5, and shrinking takes the
    // same border off again.
    trigger("miAddBrushOutline");
    EXPECT_EQ(brush->width(), 6);
    EXPECT_EQ(brush->height(), 5);
    trigger("miShrinkBrush");
    EXPECT_EQ(brush->width(), 4);
    EXPECT_EQ(brush->height(), 3);
    // Too small to shrink: unchanged.
    ASSERT_TRUE(brush->createRectangle(2, 9));
    // Taking a pixel off each side would leave a width of 2 - 2 = 0, so the command has to refuse
    // even though the height of 9 would allow it.
    trigger("miShrinkBrush");
    EXPECT_EQ(brush->width(), 2);
}

TEST_F(MainFormBrushMenuTest, InColourCycleModeEachOutlineStepsTheFirstColourAlongTheGradient)
{
    TProject* project = openProject();
    TGradient* gradient = project->getGradients()->selectedGradient();
    ASSERT_NE(gradient, nullptr);
    // The paint mode belongs to the shared drawing framework and not to this form, which is why
    // the test sets it back at the end.
    DrawingFramework()->setPaintMode(PMCycle);
    ASSERT_TRUE(brush->createRectangle(2, 2));
    // The gradient's own sequence, stepped on a copy of its state.
    std::vector<int32_t> expected;
    // getCycledNextPaletteIndex moves the gradient on, so the expected colours are drawn from a
    // copy. Asking the project's own gradient would use up the steps that the menu commands are to
    // take.
    TGradient copy(*gradient);
    for (int32_t i = 0; i < 2; ++i)
        expected.push_back(copy.getCycledNextPaletteIndex(true));
    std::vector<int32_t> firstColors;
    for (int32_t i = 0; i < 2; ++i) {
        trigger("miAddBrushOutline");
        firstColors.push_back(SharedGlobalUIValues->foregroundDrawingColor());
        // The new colour has to reach the brush as well as the shared foreground colour, so the
        // two are compared after every step.
        EXPECT_EQ(brush->color(), firstColors.back());
    }
    EXPECT_EQ(firstColors, expected);
    DrawingFramework()->setPaintMode(PMPaint);
}

// --- Dialogs of other windows --------------------------------------------------------------------------

TEST_F(MainFormBrushMenuTest, DialogItemsWaitForTheirSlotsAndTheTransparentColourComesFromTheDialog)
{
    openProject();
    // An item whose dialog slot is empty is disabled. Setting the slots on the existing form has
    // to enable it, with no need to build the form again.
    EXPECT_FALSE(item("miAnimBrushSettings")->isEnabled());
    EXPECT_FALSE(item("miChangeBrushTransparentColor")->isEnabled());

    int32_t settingsShown = 0;
    // -1 is no palette index, so the later check for 3 also proves that the slot was called.
    int32_t offered = -1;
    TMainFormDialogSlots fakes;
    fakes.animBrushSettings = [&settingsShown] { ++settingsShown; };
    fakes.brushTransparentColor = [&offered](int32_t colorIndex, const TFrame&) -> std::optional<int32_t> {
        offered = colorIndex;
        return 42;
    };
    // The slots hold references to locals of this test, so they can be used only while it runs.
    // `fakes` has been moved from and is not read again.
    form->setDialogSlots(std::move(fakes));
    EXPECT_TRUE(item("miAnimBrushSettings")->isEnabled());
    EXPECT_TRUE(item("miChangeBrushTransparentColor")->isEnabled());

    brush->setTransparentColor(3);
    trigger("miChangeBrushTransparentColor");
    trigger("miAnimBrushSettings");
    EXPECT_EQ(offered, 3);
    EXPECT_EQ(brush->transparentColor(), 42);
    EXPECT_EQ(settingsShown, 1);
}

// --- Files -------------------------------------------------------------------------------------------------

// A 4 x 3 true-colour bitmap: red on the left half, blue on the right.
QString WriteTrueColorBitmap(const QString& fileName)
{
    // RGB888 carries no colour table, so loading this file as an indexed brush has to reduce its
    // colours.
    QImage image(4, 3, QImage::Format_RGB888);
    image.fill(Qt::blue);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 2; ++x)
            image.setPixelColor(x, y, Qt::red);
    image.save(fileName, "BMP");
    return fileName;
}

TEST_F(MainFormBrushMenuTest, LoadBrushTakesATrueColourImageAsPicture)
{
    openProject();
    // Starts from an oval of another size, so that width, height and type all have to change for
    // the load to pass.
    ASSERT_TRUE(brush->createCircle(7, 7));
    chosenFile = WriteTrueColorBitmap(path("brush.bmp"));
    trigger("miLoadBrush");
    ASSERT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
    EXPECT_EQ(dialogTitles, QStringList{QStringLiteral("Open Image as Brush")});
    ASSERT_EQ(brush->width(), 4);
    ASSERT_EQ(brush->height(), 3);
    EXPECT_EQ(brush->brushType(), BtPicture);
    const TFrame* frame = brush->getCurrentFrame(fctIndexedColor);
    // The colour reduction chooses the palette entries, so the test does not expect fixed numbers,
    // only that the red left and the blue right stay different.
    EXPECT_NE(frame->getPixel(0, 1), frame->getPixel(3, 1));
    EXPECT_EQ(redefinitions, 1);
}

TEST_F(MainFormBrushMenuTest, AFailedOrCancelledLoadLeavesTheBrushAsItWas)
{
    openProject();
    ASSERT_TRUE(brush->createRectangle(5, 2));

    // A file whose header reads well but whose pixels are cut off.
    chosenFile = WriteTrueColorBitmap(path("brush.bmp"));
    QFile damaged(path("damaged.bmp"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    QFile source(*chosenFile);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The two BMP headers take 14 + 40 = 54 bytes, so these 60 bytes hold both headers and just 6
    // bytes of pixels.
    damaged.write(source.read(60));
    // Closing writes out the buffered bytes; the load below opens the file by name and would
    // otherwise find less in it.
    damaged.close();
    chosenFile = damaged.fileName();
    trigger("miLoadBrush");
    EXPECT_FALSE(shown().isEmpty());
    EXPECT_EQ(brush->width(), 5);

    // The quantisation question cancelled.
    TMainFormDialogSlots fakes;
    int32_t asked = 0;
    fakes.colorQuantization = [&asked](TColorQuantizationPresets&) {
        // Returning false cancels the question. The counter proves that the load got as far as
        // asking, and so did not stop for some earlier reason.
        ++asked;
        return false;
    };
    form->setDialogSlots(std::move(fakes));
    chosenFile = path("brush.bmp");
    trigger("miLoadBrush");
    EXPECT_EQ(asked, 1);

    // Cancelled dialog.
    chosenFile.reset();
    // With chosenFile empty, the file dialog counts as cancelled.
    trigger("miLoadBrush");

    // One set of checks serves all three attempts, since nothing in between sets the brush back.
    // No redefinition event may have been sent either.
    EXPECT_EQ(brush->width(), 5);
    EXPECT_EQ(brush->height(), 2);
    EXPECT_EQ(brush->brushType(), BtRectangle);
    EXPECT_EQ(redefinitions, 0);
}

TEST_F(MainFormBrushMenuTest, ASavedBrushLoadsBackWithItsPixels)
{
    openProject();
    ASSERT_TRUE(brush->resize(3, 2, 1, TPlaneTypeSet{fctIndexedColor}));
    brush->setBrushType(BtPicture);
    brush->getCurrentFrame(fctIndexedColor)->setPixel(2, 1, 6);
    chosenFile = path("saved.bmp");
    trigger("miSaveBrush");
    ASSERT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
    ASSERT_TRUE(QFile::exists(*chosenFile));

    // Replaces the saved brush with one of another size, so that the width of 3 checked below can
    // only come from the file.
    ASSERT_TRUE(brush->createRectangle(9, 9));
    trigger("miLoadBrush");
    ASSERT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
    ASSERT_EQ(brush->width(), 3);
    // The writer may renumber the colours: the one marked pixel stands out.
    const TFrame* frame = brush->getCurrentFrame(fctIndexedColor);
    // Compares each pixel with the one at (0, 0), which was not marked: only (2, 1) may differ,
    // whatever numbers the colours have after loading.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(frame->getPixel(x, y) != frame->getPixel(0, 0), x == 2 && y == 1) << x << "," << y;
}

TEST_F(MainFormBrushMenuTest, ASavedAnimBrushLoadsBackWithItsFrames)
{
    openProject();
    // Saving below needs a writer for GIF. Checking for it first makes a missing writer fail here,
    // with a clear cause, and not later as a failed save.
    bool gifWritable = false;
    for (TAnimationFileAccessor* format : FileAccessorManager()->animationWriteFileAccessors())
        gifWritable = gifWritable || format->getFileExtension() == QStringLiteral("gif");
    ASSERT_TRUE(gifWritable);
    ASSERT_TRUE(brush->resize(3, 2, 3, TPlaneTypeSet{fctIndexedColor}));
    brush->setBrushType(BtPicture);
    // Frame n gets its mark at x = n - 1 in the top row: frame 1 at 0, frame 2 at 1 and frame 3 at
    // 2. Frames that were swapped, repeated or merged while saving or loading would then show.
    for (int32_t frame = 1; frame <= 3; ++frame)
        brush->getFrame(fctIndexedColor, frame)->setPixel(frame - 1, 0, 6);
    chosenFile = path("walk.gif");
    trigger("miSaveAnimBrush");
    ASSERT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();

    ASSERT_TRUE(brush->createCircle(9, 9));
    trigger("miLoadAnimBrush");
    ASSERT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
    EXPECT_EQ(dialogTitles.last(), QStringLiteral("Open Animation as Brush"));
    ASSERT_EQ(brush->getFrameCount(), 3);
    EXPECT_EQ(brush->width(), 3);
    EXPECT_EQ(brush->brushType(), BtPicture);
    // Each frame has its own marked pixel.
    for (int32_t frame = 1; frame <= 3; ++frame) {
        // The pixel at (0, 1) lies in the row without marks, so it gives the background of every
        // frame, whatever number that colour has after loading.
        const TFrame* planes = brush->getFrame(fctIndexedColor, frame);
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(planes->getPixel(x, 0) != planes->getPixel(0, 1), x == frame - 1) << frame << ":" << x;
    }
    // Resizing, drawing the oval and saving have added nothing to this counter; the one event
    // comes from the load.
    EXPECT_EQ(redefinitions, 1);

    // A file cut off in its second frame leaves the brush as it was.
    QFile whole(*chosenFile);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile damaged(path("damaged.gif"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Multiplied before dividing, so whole-number arithmetic loses less than one byte: 100 bytes
    // would keep 60.
    damaged.write(bytes.left(bytes.size() * 3 / 5));
    damaged.close();
    chosenFile = damaged.fileName();
    trigger("miLoadAnimBrush");
    EXPECT_FALSE(shown().isEmpty());
    EXPECT_EQ(brush->getFrameCount(), 3);
    EXPECT_EQ(brush->width(), 3);
    // The first frame could still be read from the cut file, so an unchanged count also shows that
    // the brush is not redefined from part of an animation.
    EXPECT_EQ(redefinitions, 1);
}

// --- Colors menu -------------------------------------------------------------------------------------------

using MainFormColorsMenuTest = MainFormBrushMenuTest;

// Gives a reference to the live colour table of the selected indexed plane, so writing to the
// result changes the project. To keep a state for later, copy the table; to see what a command
// did, call this again, which looks up the selected plane afresh.
TRGBTable8& ActivePalette(TProject& project)
{
    return *project.getSelectedFramePlane(fctIndexedColor)->getRgbTablePtr();
}

TEST_F(MainFormColorsMenuTest, PaletteReplacementsAreOneUndoStepEach)
{
    TProject* project = openProject();
    TOperationHistory* history = TOperationHistory::of(*project);
    // A colour set by hand makes the starting palette recognisable, so that the undo at the end
    // has to bring back this state and not just some standard palette.
    ActivePalette(*project)[5] = TRGBTableEntry{1, 2, 3, 0};
    const TRGBTable8 before = ActivePalette(*project);
    const int32_t steps = history->getCount();

    trigger("miResetColorPaletteToDefault");
    EXPECT_TRUE(ActivePalette(*project) == DefaultPalette);
    EXPECT_EQ(history->getCount(), steps + 1);
    EXPECT_FALSE(history->isCombinedOperationOpen());
    EXPECT_TRUE(project->unsavedChanges());

    TRGBTable8& brushPalette = *brush->getCurrentFrame(fctIndexedColor)->getRgbTablePtr();
    // The project's palette equals the default one at this point. Changing entry 9 of the brush's
    // table gives the next command something new to fetch.
    brushPalette[9] = TRGBTableEntry{7, 8, 9, 0};
    trigger("miGetColorPalettefromBrush");
    EXPECT_TRUE(ActivePalette(*project) == brushPalette);
    EXPECT_EQ(history->getCount(), steps + 2);

    // Two undos for two replacements: the first goes back to the default palette, the second to
    // the palette with the entry set by hand.
    trigger("miUndo");
    trigger("miUndo");
    EXPECT_TRUE(ActivePalette(*project) == before);
}

TEST_F(MainFormColorsMenuTest, CheckForErrorsWithoutConstraintsSaysSoAndMarksNothing)
{
    TProject* project = openProject();
    // The new project has no colour constraints, so there is nothing to check against: the command
    // has to warn and leave the error marking switched off.
    trigger("miToggleColorConstraintsIndication");
    EXPECT_TRUE(shown().contains(GetText(QStringLiteral("STRING_CONST.colorConstraints.warning.noSettings"))));
    EXPECT_FALSE(project->isColorConstraintsErrorDetectionEnabled());
}

TEST_F(MainFormColorsMenuTest, ASavedPaletteLoadsBackThroughTheImageCommandAndOtherFilesAreRefused)
{
    TProject* project = openProject();
    const auto& formats = FileAccessorManager()->paletteFileAccessors();
    ASSERT_FALSE(formats.empty());
    ActivePalette(*project)[3] = TRGBTableEntry{40, 80, 120, 0};
    // The extension of the first palette format on the list is used, so the test does not depend
    // on one particular format.
    chosenFile = path("colors.") + formats.front()->getFileExtension();
    trigger("miSaveColorPalette");
    ASSERT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
    ASSERT_TRUE(QFile::exists(*chosenFile));
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().title, QStringLiteral("Save Color Palette"));

    // Puts the default palette back, so that the marked colour in entry 3 has to come from the
    // file. The steps are counted after this, because the reset is a step of its own.
    trigger("miResetColorPaletteToDefault");
    const int32_t steps = TOperationHistory::of(*project)->getCount();
    trigger("miLoadColorPaletteFromImageFile");
    ASSERT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
    EXPECT_EQ(requests.back().title, QStringLiteral("Load Color Palette"));
    // Red and blue have different values in the marked entry, so a file that swapped the two
    // channels would be noticed.
    EXPECT_EQ(ActivePalette(*project)[3].red, 40);
    EXPECT_EQ(ActivePalette(*project)[3].blue, 120);
    EXPECT_EQ(TOperationHistory::of(*project)->getCount(), steps + 1);

    // Neither an image nor a palette: refused, nothing recorded.
    QFile text(path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a palette\n");
    text.close();
    chosenFile = text.fileName();
    trigger("miLoadColorPaletteFromImageFile");
    EXPECT_TRUE(shown().contains(GetText(QStringLiteral("STRING_CONST.noPaletteData"))));
    EXPECT_EQ(TOperationHistory::of(*project)->getCount(), steps + 1);
}

TEST_F(MainFormColorsMenuTest, DialogItemsWaitForTheirSlotsThenCountConstrainAndReplaceThroughThem)
{
    TProject* project = openProject(4, 2, 1);
    for (const char* name : {"miCountColorsUsed", "miReplaceSwapColors", "miChangeColorChannelBits",
                             "miGenerateColorPalette", "miColorConstraintSettings",
                             "miLoadColorPaletteFromPaletteFile", "miReduceColors", "miRemoveUnusedColorsByCompact"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;

    TFrameRangeRequest asked;
    bool replaced = false;
    TMainFormDialogSlots fakes;
    // Keeps the request for the checks below and answers with frame 1 to 1, handing back the layer
    // choice it was offered.
    fakes.frameRange = [&asked](TProject&, const TFrameRangeRequest& request) -> std::optional<TFrameRangeAnswer> {
        asked = request;
        return TFrameRangeAnswer{1, 1, request.layerSelection};
    };
    // The dialog changes the settings it is given in place, and true stands for OK.
    fakes.colorConstraintSettings = [](TColorConstraintSettings& settings, const TRGBTable8&) {
        settings.limitOverallColors = true;
        settings.overallColors = 4;
        return true;
    };
    // `replaced` is captured by reference, so the loop at the end can switch the answer from
    // cancel to OK without setting the slots again.
    fakes.replaceSwapColors = [&replaced](TProject&) { return replaced; };
    form->setDialogSlots(std::move(fakes));
    EXPECT_TRUE(item("miCountColorsUsed")->isEnabled());

    TFrame* frame = project->getSelectedFramePlane(fctIndexedColor);
    frame->setPixel(0, 0, 5);
    frame->setPixel(1, 0, 9);
    project->backupActiveFrameData();
    trigger("miCountColorsUsed");
    EXPECT_EQ(asked.registryClassifier, QStringLiteral("countColors"));
    EXPECT_EQ(asked.layerSelection, flsCurrent);
    // The 4 by 2 frame has eight pixels: one of value 5, one of value 9 and six that share a third
    // value, which makes 3 colours.
    EXPECT_TRUE(shown().contains(GetText(QStringLiteral("STRING_CONST.01B3")) + QStringLiteral("3")))
        << shown().join(u'\n').toStdString();

    // Cleared first, so that the mark checked below has to come from confirming the constraint
    // settings.
    project->setUnsavedChanges(false);
    trigger("miColorConstraintSettings");
    EXPECT_TRUE(project->colorConstraintSettings()->limitOverallColors);
    EXPECT_EQ(project->colorConstraintSettings()->overallColors, 4);
    EXPECT_TRUE(project->unsavedChanges());

    // Cancelled or confirmed, no combined step stays open.
    TOperationHistory* history = TOperationHistory::of(*project);
    for (const bool confirm : {false, true}) {
        replaced = confirm;
        trigger("miReplaceSwapColors");
        EXPECT_FALSE(history->isCombinedOperationOpen()) << confirm;
    }
}

TEST_F(MainFormColorsMenuTest, ImportColorsFromBrushOffersItsColorsAndUseAndRemapsTheBrushOnlyWhenAsked)
{
    TProject* project = openProject(4, 2, 1);
    EXPECT_FALSE(item("miImportColorsfromBrush")->isEnabled());
    ASSERT_TRUE(brush->createRectangle(4, 2));
    TFrame* brushFrame = brush->getCurrentFrame(fctIndexedColor);
    brush->setTransparentColor(0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            brushFrame->setPixel(x, y, 0);
    // The brush now has two pixels of colour 5, one of colour 9 and five of the transparent colour
    // 0.
    brushFrame->setPixel(0, 0, 5);
    brushFrame->setPixel(1, 0, 5);
    brushFrame->setPixel(2, 0, 9);
    // With 4 bits for red, green and blue, the colours offered to the dialog have to be reduced to
    // what the project can hold.
    project->projectSettings()->setChannels(TChannelBitDepthSettings{4, 4, 4, 8});

    TRGBTable8 offered{};
    TIntArray8 counts{};
    std::optional<TColorImportAnswer> answer;
    TMainFormDialogSlots fakes;
    // `answer` is captured by reference. It is empty for the first trigger, which means cancelled,
    // and is filled in later for the two confirmed imports.
    fakes.importColors = [&](TProject&, const TRGBTable8& colors, const TBitmapStatistics& usage) {
        offered = colors;
        counts = usage.colorCounts();
        return answer;
    };
    form->setDialogSlots(std::move(fakes));

    // Cancelled: the brush stays as it was.
    trigger("miImportColorsfromBrush");
    // A copy, so that reducing the channels here gives the expected colours without touching the
    // brush's own table.
    TRGBTable8 reduced = *brushFrame->getRgbTablePtr();
    TColorProcessing::rebitTableChannels(reduced, TChannelBitDepthSettings{4, 4, 4, 8});
    EXPECT_EQ(offered, reduced);
    EXPECT_EQ(counts[5], 2);
    EXPECT_EQ(counts[9], 1);
    // The five transparent pixels are left out of the usage, so colour 0 counts none.
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(brushFrame->getPixel(0, 0), 5);
    EXPECT_EQ(modifications, 0);

    TColorImportAnswer remap;
    // -1 is put in every entry first, and then only the two colours in use get a target: 5 goes to
    // 7 and 9 goes to 8.
    remap.importToProjectColorMap.fill(-1);
    remap.importToProjectColorMap[5] = 7;
    remap.importToProjectColorMap[9] = 8;
    remap.finalRgbTable = *project->getSelectedFramePlane(fctIndexedColor)->getRgbTablePtr();
    // The order matters: false comes first and has to leave 5 and 9 in place, while true rewrites
    // them to 7 and 8, after which the unchanged case could no longer be checked.
    for (const bool remapSource : {false, true}) {
        remap.remapSource = remapSource;
        answer = remap;
        trigger("miImportColorsfromBrush");
        EXPECT_EQ(brushFrame->getPixel(0, 0), remapSource ? 7 : 5) << remapSource;
        EXPECT_EQ(brushFrame->getPixel(2, 0), remapSource ? 8 : 9) << remapSource;
    }
    // Each confirmed import counts as a modification, even the one that kept the brush's pixels;
    // the cancelled one added none.
    EXPECT_EQ(modifications, 2);
}

TEST_F(MainFormColorsMenuTest, RemapReduceAndRemoveItemsHandTheirChoiceToTheirSlots)
{
    TProject* project = openProject(4, 2, 1);
    struct TRemapCall
    {
        bool resample;
        const TGradient* gradient;
    };
    std::vector<TRemapCall> remaps;
    std::vector<TReduceColorsRequest> reductions;
    std::vector<std::pair<TColorRemovalMethod, TColorRemovalDetection>> removals;
    TMainFormDialogSlots fakes;
    // The three fakes only write down what they are given, so the test checks the choice each menu
    // item passes on and not its effect on colours.
    fakes.remapColors = [&remaps](TProject&, bool resample, const TGradient* gradient) {
        remaps.push_back({resample, gradient});
    };
    fakes.reduceColors = [&reductions](TProject&, const TReduceColorsRequest& request) {
        reductions.push_back(request);
    };
    fakes.removeColors = [&removals](TProject&, TColorRemovalMethod method, TColorRemovalDetection detection) {
        removals.emplace_back(method, detection);
    };
    form->setDialogSlots(std::move(fakes));

    trigger("miRemapFrameRangeColors");
    trigger("miResampleFrameColors");
    trigger("miRemapFramesToGradient");
    const TGradient* gradient = project->getGradients()->selectedGradient();
    // The gradient item reaches the slot only when a gradient is selected, so either three or two
    // calls are right, and the third is examined only if it was made.
    ASSERT_EQ(remaps.size(), gradient != nullptr ? 3U : 2U);
    EXPECT_FALSE(remaps[0].resample);
    EXPECT_EQ(remaps[0].gradient, nullptr);
    EXPECT_TRUE(remaps[1].resample);
    if (gradient != nullptr) {
        EXPECT_FALSE(remaps[2].resample);
        EXPECT_EQ(remaps[2].gradient, gradient);
    }

    trigger("miReduceColors");
    ASSERT_EQ(reductions.size(), 1U);
    EXPECT_EQ(reductions[0].layerSelection, flsAll);
    EXPECT_EQ(reductions[0].firstFrame, 0);
    EXPECT_EQ(reductions[0].lastFrame, 0);
    EXPECT_TRUE(reductions[0].allowLayerSelectionChange && reductions[0].allowFrameRangeChange
                && reductions[0].allowIndividualPalettes);

    project->setUnsavedChanges(false);
    for (const char* name : {"miRemoveDuplicateColorsByBlacken", "miRemoveDuplicateColorsByCompacting",
                             "miRemoveUnusedColorsByBlacken", "miRemoveUnusedColorsByCompact"})
        trigger(name);
    using TRemoval = std::pair<TColorRemovalMethod, TColorRemovalDetection>;
    // The four items pair two methods with two detections. Comparing the whole list in order
    // catches an item wired to a neighbour's choice.
    EXPECT_EQ(removals, (std::vector<TRemoval>{{crmBlacken, crdDuplicates},
                                               {crmCompact, crdDuplicates},
                                               {crmBlacken, crdUnused},
                                               {crmCompact, crdUnused}}));
    // The fake removed nothing, so the mark has to come from the menu command itself.
    EXPECT_TRUE(project->unsavedChanges());

    // Resampling and reducing would break a tile-map project's tiles.
    project->projectType = ptTileMap;
    ASSERT_TRUE(project->initTileMappingEnine(2, 2));
    remaps.clear();
    trigger("miResampleFrameColors");
    trigger("miReduceColors");
    trigger("miRemapFrameRangeColors");
    // Of the three items only the plain remap may get through. `remaps` was emptied before, while
    // `reductions` still holds the one request from earlier, so its size has to stay at 1.
    ASSERT_EQ(remaps.size(), 1U);
    EXPECT_FALSE(remaps[0].resample);
    EXPECT_EQ(reductions.size(), 1U);
}

} // namespace
