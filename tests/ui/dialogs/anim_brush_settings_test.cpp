// The animated-brush settings: what the dialog shows for one- and
// many-frame brushes, which values keep OK disabled, and what OK and Cancel
// leave behind.

#include "ui/dialogs/dlg_anim_brush_settings.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project_events.h"

namespace {

// Gives each test a text table and an event queue whose handler notes, in order, the two kinds of
// event that OK is expected to send.
class AnimBrushSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        // The handler takes each event offered and sorts out in the process callback which ones to
        // note; others leave no trace.
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent&) { return true; };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            if (dynamic_cast<TBrushActiveFrameChangedEvent*>(&event) != nullptr)
                events.push_back("frame");
            if (auto* update = dynamic_cast<TUiUpdateEvent*>(&event); update && update->elements().contains(ueBrushPickupSettings))
                events.push_back("pickup");
        };
        // The queue now owns the handler, whose callback holds a pointer to this fixture. TearDown
        // therefore removes the queue while the fixture still exists.
        AppEventQueue()->addHandler(std::move(handler));
        // The presets are global, and a test that accepts the dialog sets this flag, so each test
        // starts from false.
        AppPresets.rewindAnimbrush = false;
    }
    void TearDown() override
    {
        TearDownAppEventQueue();
        TearDownTextResources();
    }

    // Makes a 4 x 4 brush with an indexed colour plane. The caller owns it and must keep it alive
    // as long as the dialog that points to it.
    std::unique_ptr<TBitmapBrush> brushOfFrames(int32_t frames)
    {
        auto brush = std::make_unique<TBitmapBrush>();
        EXPECT_TRUE(brush->resize(4, 4, frames, TPlaneTypeSet{fctIndexedColor}));
        return brush;
    }

    std::vector<const char*> events;
};

TEST_F(AnimBrushSettingsTest, OneFrameBrushKeepsFrameOneAndOkWritesEverything)
{
    auto brush = brushOfFrames(1);
    TDlgAnimBrushSettings dialog;
    // The brush and the frame count have to be set before initialize(), which fills the controls
    // from them.
    dialog.brush = brush.get();
    dialog.framesToGrab = 12;
    dialog.initialize();
    // With one frame there is nothing to choose, so the field is locked at 1; frames count from 1.
    EXPECT_FALSE(dialog.CurrentFrameSpin->isEnabled());
    EXPECT_EQ(dialog.CurrentFrameSpin->value(), 1);
    EXPECT_EQ(dialog.FrameSpin->value(), 12);
    EXPECT_TRUE(dialog.playbackButtons[abpForward]->isChecked());
    EXPECT_TRUE(dialog.OKBtn->isEnabled());

    dialog.playbackButtons[abpPingPong]->click();
    dialog.AnimStepSpin->setValue(3);
    dialog.FrameSpin->setValue(20);
    dialog.CheckBoxRewind->setChecked(true);
    // Nothing is written until this click. It then fills three places: the brush, the dialog's
    // framesToGrab and the global presets.
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(brush->playbackMode(), abpPingPong);
    EXPECT_EQ(brush->playbackStep(), 3);
    EXPECT_EQ(brush->currentFrameIndex(), 1);
    EXPECT_EQ(dialog.framesToGrab, 20);
    EXPECT_TRUE(AppPresets.rewindAnimbrush);
    EXPECT_EQ(events, (std::vector<const char*>{"frame", "pickup"}));
}

TEST_F(AnimBrushSettingsTest, EveryOutOfRangeValueDisablesOk)
{
    auto brush = brushOfFrames(3);
    brush->setCurrentFrameIndex(2);
    TDlgAnimBrushSettings dialog;
    dialog.brush = brush.get();
    dialog.initialize();
    EXPECT_TRUE(dialog.CurrentFrameSpin->isEnabled());
    EXPECT_EQ(dialog.CurrentFrameSpin->value(), 2);

    struct Case { QSpinBox* spin; int value; bool ok; };
    // The cases build on each other: after its bad values each field gets a good one, so a
    // disabled OK can only come from the field being tested. The current frame ends at the brush's
    // 3 frames, so 4 is refused. QSpinBox clamps setValue to its range, so the fields' ranges must
    // be wider than what OK accepts.
    const Case cases[] = {
        {dialog.AnimStepSpin, 0, false}, {dialog.AnimStepSpin, 1, true},
        {dialog.FrameSpin, 0, false},     {dialog.FrameSpin, 10000, false}, {dialog.FrameSpin, 9999, true},
        {dialog.CurrentFrameSpin, 4, false}, {dialog.CurrentFrameSpin, 0, false}, {dialog.CurrentFrameSpin, 3, true},
    };
    for (const Case& c : cases) {
        c.spin->setValue(c.value);
        EXPECT_EQ(dialog.OKBtn->isEnabled(), c.ok) << c.spin->objectName().toStdString() << " " << c.value;
    }
    dialog.AnimStepSpin->setValue(0);
    // Calls accept() directly, which does not go through the button. The dialog must check the
    // values itself and leave the brush's step at 1.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted) << "Enter does not pass a disabled OK";
    EXPECT_EQ(brush->playbackStep(), 1);
}

TEST_F(AnimBrushSettingsTest, CancelChangesNothing)
{
    auto brush = brushOfFrames(3);
    TDlgAnimBrushSettings dialog;
    dialog.brush = brush.get();
    dialog.framesToGrab = 5;
    dialog.initialize();
    // The values entered here are all ones that OK would take, so only cancelling keeps them out
    // of the brush and the presets.
    dialog.AnimStepSpin->setValue(4);
    dialog.CurrentFrameSpin->setValue(3);
    dialog.playbackButtons[abpRandom]->click();
    dialog.CheckBoxRewind->setChecked(true);
    dialog.Button2->click();
    EXPECT_EQ(brush->playbackStep(), 1);
    EXPECT_EQ(brush->currentFrameIndex(), 1);
    EXPECT_EQ(brush->playbackMode(), abpForward);
    EXPECT_EQ(dialog.framesToGrab, 5);
    EXPECT_FALSE(AppPresets.rewindAnimbrush);
    EXPECT_TRUE(events.empty());
}

} // namespace
