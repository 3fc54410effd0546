// The Mode menu of the main window on the program's real services: the
// choice of paint mode with its switch back, the check marks, the refusals,
// and the upper panel's paint-mode controls (a recording fake here).

#include <gtest/gtest.h>

#include <QAction>
#include <QTemporaryDir>

#include <optional>

#include "app/application_services.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "platform/known_folders.h"
#include "projectio/project_manager.h"
#include "support/fake_ui_services.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/paint_mode_settings.h"
#include "ui/common/dialog_presenters.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/upper_panel_controls.h"

#include "main_form_test_support.h"

namespace {

// What the main window last asked of the upper panel.
class TRecordingPanelControls final : public TUpperPanelControls
{
public:
    void showPaintModeScale(bool visible) override { scaleVisible = visible; }
    void setPaintModeScaleWithoutEvent(int32_t value) override { scale = value; }
    void showMixPaintWhenAlpha(bool visible) override { mixVisible = visible; }
    void setMixPaintWhenAlphaWithoutEvent(bool checked) override { mixChecked = checked; }
    void showOpacityControls(bool visible) override { opacityVisible = visible; }
    int32_t drawingOpacity() const override { return opacity; }
    void setDrawingOpacity(int32_t value) override { opacity = value; }
    void toggleUseOpacity() override { ++useOpacityToggles; }
    void flipGradient() override {}
    void swapFirstAndSecondColor() override {}
    void selectTransparencyAsSecondColor() override {}
    void clickBrushTipItem(const QString& itemName) override { tipItems << itemName; }
    void applyBrushTipButton() override {}

    // Each optional stays empty until the form makes the matching call. An empty optional equals
    // neither true nor false, so a comparison such as EXPECT_EQ(panel.scaleVisible, false) also
    // fails when the form never told the panel anything.
    std::optional<bool> scaleVisible;
    std::optional<int32_t> scale;
    std::optional<bool> mixVisible;
    std::optional<bool> mixChecked;
    std::optional<bool> opacityVisible;
    int32_t opacity = 50;
    int32_t useOpacityToggles = 0;
    QStringList tipItems;
};

// The fixture drives the form in two ways: trigger() goes through the menu item,
// form->setPaintMode() goes past it. The result is read from the drawing framework through mode(),
// so a check mark and the mode in effect are tested apart from each other.
class MainFormPaintModeTest : public MainFormFixture
{
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be asked for here before going on.
        if (HasFatalFailure())
            return;
        // The commands, not the views, are under test: nothing renders.
        DrawingFramework()->setIgnoreViewUpdates(true);
    }
    void beforeFormCreated() override
    {
        messageAnswer = mrOk;
        // The switch back on a repeated choice depends on this preference. It is on at the start
        // of each test here, which means that choosing the current mode twice is not neutral.
        Preferences.paintModeSelectionToggles = true;
    }

    TProject* openProject(bool alpha = false)
    {
        TProject* project = ProjectManager()->createNewProject(8, 8, 1, alpha, false);
        form->switchProject(project, false);
        // The queue is emptied by hand, so that work the switch left in it is done before a test
        // looks at the form.
        AppEventQueue()->processQueuedEvents();
        return project;
    }
    QAction* item(const char* name) const { return form->menuAction(QString::fromLatin1(name)); }
    void trigger(const char* name) const
    {
        item(name)->trigger();
        AppEventQueue()->processQueuedEvents();
    }
    static TPaintMode mode() { return DrawingFramework()->paintMode(); }
};

} // namespace

// The modes run Paint, Erase, Paint, Erase: a repeated choice goes back to the mode before it, and
// the check mark has to move along each time.
TEST_F(MainFormPaintModeTest, ASecondEraseReturnsToPaintAndAThirdErasesAgain)
{
    openProject();
    EXPECT_TRUE(item("miPaintModePaint")->isChecked());
    trigger("miPaintModePaint");
    trigger("miPaintModeErase");
    EXPECT_EQ(mode(), PMErase);
    EXPECT_TRUE(item("miPaintModeErase")->isChecked());
    trigger("miPaintModeErase");
    EXPECT_EQ(mode(), PMPaint);
    EXPECT_TRUE(item("miPaintModePaint")->isChecked());
    EXPECT_FALSE(item("miPaintModeErase")->isChecked());
    trigger("miPaintModeErase");
    EXPECT_EQ(mode(), PMErase);

    // Without the preference the chosen mode stays.
    Preferences.paintModeSelectionToggles = false;
    // This is the same repeated choice that led back to Paint above; now it has to leave Erase in
    // effect and checked.
    trigger("miPaintModeErase");
    EXPECT_EQ(mode(), PMErase);
    EXPECT_TRUE(item("miPaintModeErase")->isChecked());
}

TEST_F(MainFormPaintModeTest, AModeWithoutAnItemLeavesNoneChecked)
{
    openProject();
    // Gives Shade a check mark first, so that the loop at the end shows it was taken away and not
    // merely never set.
    trigger("miPaintModeShade");
    // Shade was reached from a mode the menu does not offer: switching back unchecks all.
    DrawingFramework()->setPaintMode(PMFullErase);
    // The first call goes from PMFullErase to Shade and the second repeats Shade, which leads back
    // to PMFullErase. With the first call alone Shade would stay in effect.
    form->setPaintMode(PMShade);
    form->setPaintMode(PMShade);
    EXPECT_EQ(mode(), PMFullErase);
    for (const char* name : {"miPaintModePaint", "miPaintModeShade", "miPaintModeErase"})
        EXPECT_FALSE(item(name)->isChecked()) << name;
}

TEST_F(MainFormPaintModeTest, TheValueBoxShowsAndStoresTheValueOfItsModeOnly)
{
    openProject();
    TRecordingPanelControls panel;
    // The form keeps using this panel until another is set, and the panel is local to the test. It
    // has to be detached with nullptr before the test ends, because the form belongs to the
    // fixture and outlives the test body.
    form->setUpperPanelControls(&panel);
    TPaintModeSettings& settings = *PaintModeSettings();
    // Two different values, so that showing or storing the value of the wrong mode is noticed: the
    // box must show 17, and the later 40 must leave the 5 alone.
    settings.Brighten = 17;
    settings.Translucent = 5;
    trigger("miPaintModeBrighten");
    EXPECT_EQ(panel.scaleVisible, true);
    EXPECT_EQ(panel.scale, 17);

    form->spinEditPaintModeScaleChange(40);
    EXPECT_EQ(settings.Brighten, 40);
    EXPECT_EQ(settings.Translucent, 5);

    trigger("miPaintModePaint");
    EXPECT_EQ(panel.scaleVisible, false);
    // Outside the four value modes the box stores nothing.
    form->spinEditPaintModeScaleChange(90);
    EXPECT_EQ(settings.Brighten, 40);
    EXPECT_EQ(settings.Translucent, 5);
    form->setUpperPanelControls(nullptr);
}

TEST_F(MainFormPaintModeTest, MixShowsOnlyForPaintOnAProjectWithAlpha)
{
    TRecordingPanelControls panel;
    form->setUpperPanelControls(&panel);
    openProject(false);
    form->setPaintMode(PMPaint);
    EXPECT_EQ(panel.mixVisible, false);

    openProject(true);
    // Erase on a project with alpha shows that alpha alone is not enough; the first half showed
    // the same for Paint alone. Going through Erase also makes the next choice of Paint a real
    // change and not a repeat, which would switch back.
    form->setPaintMode(PMErase);
    EXPECT_EQ(panel.mixVisible, false);
    form->setPaintMode(PMPaint);
    EXPECT_EQ(panel.mixVisible, true);

    // Starts from false, so that the true found afterwards can only come from the click.
    PaintModeSettings()->mixPaintOnAlpha = false;
    form->checkBoxMixPaintWhenAlphaClick(true);
    EXPECT_TRUE(PaintModeSettings()->mixPaintOnAlpha);
    form->setUpperPanelControls(nullptr);
}

TEST_F(MainFormPaintModeTest, MultiShadeWithoutAMultiShadeGradientKeepsTheModeAndItsCheck)
{
    TProject* project = openProject();
    // One gradient left with multi shade enabled could be enough for the mode to be accepted, so
    // it is turned off in all of them.
    for (const auto& gradient : project->getGradients()->gradients())
        gradient->multiShadeEnabled = false;
    // Shade, not the Paint a project starts with, is the mode to keep: a fall back to the default
    // would show.
    trigger("miPaintModeShade");
    trigger("miPaintModeMultiShade");
    EXPECT_TRUE(messages.contains(GetText(QStringLiteral("STRING_CONST.gradient.noGradientForMultiShadeAvailable"))));
    EXPECT_EQ(mode(), PMShade);
    EXPECT_TRUE(item("miPaintModeShade")->isChecked());
    // Qt changes the check of a checkable action as it is triggered, before the form can refuse
    // the mode. The form therefore has to put the marks back itself.
    EXPECT_FALSE(item("miPaintModeMultiShade")->isChecked());
}

TEST_F(MainFormPaintModeTest, ColorCycleStartsTheFirstColourAndTheBrushAtTheGradientsFirstSlot)
{
    TProject* project = openProject();
    TGradient* gradient = project->getGradients()->selectedGradient();
    ASSERT_NE(gradient, nullptr);
    // resetCycleIndex() is called on a copy, so that asking for the expected colour does not reset
    // the project's own gradient ahead of the command under test.
    TGradient copy(*gradient);
    const int32_t first = copy.resetCycleIndex();
    // The drawing colour must differ from the expected one beforehand: if the first slot is 3 it
    // starts at 4, for any other slot, say 7, at 3. Otherwise the check below could pass with
    // nothing changed.
    SharedGlobalUIValues->setForegroundDrawingColor(first == 3 ? 4 : 3);
    trigger("miPaintModeColorCycle");
    EXPECT_EQ(mode(), PMCycle);
    EXPECT_EQ(SharedGlobalUIValues->foregroundDrawingColor(), first);
    EXPECT_EQ(CurrentBitmapBrush->color(), first);
}
