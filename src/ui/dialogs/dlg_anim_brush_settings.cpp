/*
 * Edits how an animated brush plays: playback mode, step, current frame, frames to grab and
 * rewinding. The first show runs initialize, which loads the controls from the brush, the
 * application presets and framesToGrab. From then on each change of a number runs validate, and
 * the enabled state of OK is the one record of whether the values are acceptable. accept relies on
 * that state, writes the values back and then notifies the rest of the program through the event
 * queue. The dialog also works without a brush; then only the rewind preset and framesToGrab are
 * written.
 */
#include "ui/dialogs/dlg_anim_brush_settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "core/ui_events.h"
#include "model/image/frame_planes.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project_events.h"

TDlgAnimBrushSettings::TDlgAnimBrushSettings(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgAnimBrushSettings"));
    setWindowTitle(QStringLiteral("AnimBrush Settings"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    layout->addLayout(grid);
    // Builds one labelled number row. The range only limits what can be typed; whether a value may
    // be confirmed is decided in validate.
    const auto spin = [this, grid](const char* name, const QString& caption, int row, int minimum, int maximum) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(minimum, maximum);
        auto* label = new QLabel(caption, this);
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        return box;
    };
    // The frame count has no limits of its own: the validation judges it.
    FrameSpin = spin("FrameSpin", QStringLiteral("Frames to grab"), 0, -999999, 999999);
    // These defaults are set before valueChanged is connected, so validate does not run while
    // OKBtn is still null.
    FrameSpin->setValue(10);
    AnimStepSpin = spin("AnimStepSpin", QStringLiteral("Animation Step"), 1, 0, 255);
    AnimStepSpin->setValue(1);
    CurrentFrameSpin = spin("CurrentFrameSpin", QStringLiteral("Current Frame"), 2, 0, 99999);
    CurrentFrameSpin->setValue(1);

    auto* animate = new QHBoxLayout();
    animate->addWidget(new QLabel(QStringLiteral("Animate"), this));
    // A button group is exclusive by default, so checking one mode releases the previous one.
    auto* group = new QButtonGroup(this);
    const char* const Names[] = {"BackwardBtn", "StopBtn", "ForwardBtn", "PingPongBtn", "btnRandomPlayback"};
    const char* const Captions[] = {"<", "||", ">", "<>", "?"};
    // Position is meaning here: initialize uses the playback mode as an index into this array and
    // accept casts the index back to a mode. Names, captions and the enumeration must therefore
    // keep the same order.
    for (size_t i = 0; i < playbackButtons.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(Names[i]));
        button->setText(QString::fromLatin1(Captions[i]));
        button->setCheckable(true);
        // Speed buttons: clicked, never tabbed to.
        button->setFocusPolicy(Qt::NoFocus);
        group->addButton(button, int(i));
        animate->addWidget(button);
        playbackButtons[i] = button;
    }
    playbackButtons[abpForward]->setChecked(true);
    layout->addLayout(animate);

    CheckBoxRewind = new QCheckBox(QStringLiteral("Rewind after drawing"), this);
    CheckBoxRewind->setObjectName(QStringLiteral("CheckBoxRewind"));
    layout->addWidget(CheckBoxRewind);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("Ok"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(OKBtn);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TDlgAnimBrushSettings::accept);
    connect(Button2, &QPushButton::clicked, this, &TDlgAnimBrushSettings::reject);

    // Every value is checked as it changes, so a step of 0 or a frame beyond
    // the brush can never be confirmed.
    for (QSpinBox* box : {FrameSpin, AnimStepSpin, CurrentFrameSpin})
        connect(box, &QSpinBox::valueChanged, this, [this] { validate(); });
    // The spin box holds an inner line edit that receives the clicks on the text, so both objects
    // are watched.
    FrameSpin->installEventFilter(this);
    if (FrameSpin->findChild<QLineEdit*>() != nullptr)
        FrameSpin->findChild<QLineEdit*>()->installEventFilter(this);
}

// Without a brush the count is 1, so that frame 1 still passes validate and OK stays usable.
int32_t TDlgAnimBrushSettings::brushFrameCount() const
{
    return brush != nullptr ? brush->framePlanes().frameCount() : 1;
}

void TDlgAnimBrushSettings::initialize()
{
    // Set first, so a caller that fills the dialog before showing it does not have its values
    // loaded again by showEvent.
    FInitialized = true;
    // With a single frame there is nothing to choose, so the field is locked and keeps the value
    // it had.
    if (brush != nullptr && brushFrameCount() > 1) {
        CurrentFrameSpin->setEnabled(true);
        CurrentFrameSpin->setValue(brush->currentFrameIndex());
        FrameSpin->setValue(brushFrameCount());
    } else {
        CurrentFrameSpin->setEnabled(false);
    }
    if (brush != nullptr) {
        const int mode = int(brush->playbackMode());
        // A mode outside the button array is ignored, which leaves the button checked so far,
        // initially Forward.
        if (mode >= 0 && mode < int(playbackButtons.size()))
            playbackButtons[size_t(mode)]->setChecked(true);
    }
    CheckBoxRewind->setChecked(AppPresets.rewindAnimbrush);
    FrameSpin->setFocus();
    FrameSpin->setValue(framesToGrab);
    if (brush != nullptr)
        AnimStepSpin->setValue(brush->playbackStep());
    // valueChanged stays silent when a value equals the one already there, such as a step of 1, so
    // the check is also run by hand.
    validate();
}

void TDlgAnimBrushSettings::validate()
{
    const int frames = FrameSpin->value();
    const int step = AnimStepSpin->value();
    const int current = CurrentFrameSpin->value();
    // The current frame counts from 1: with 8 frames, 8 is accepted and 9 disables OK. The frames
    // field lets 0 or -5 be typed, and both are refused here.
    OKBtn->setEnabled(frames >= 1 && frames <= 9999 && step >= 1 && step <= 9999 && current >= 1
                      && current <= brushFrameCount());
}

void TDlgAnimBrushSettings::showEvent(QShowEvent* event)
{
    // Runs for the first show only; a later show of the same object keeps what the controls hold.
    if (!FInitialized)
        initialize();
    TBaseDialog::showEvent(event);
}

bool TDlgAnimBrushSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick
        && (watched == FrameSpin || watched == FrameSpin->findChild<QLineEdit*>())) {
        // Setting the value triggers validate as typing would. Returning true consumes the double
        // click, so the line edit does not also select text.
        FrameSpin->setValue(projectFrameCount);
        return true;
    }
    return TBaseDialog::eventFilter(watched, event);
}

void TDlgAnimBrushSettings::accept()
{
    // Enter presses OK only while it is enabled.
    if (!OKBtn->isEnabled())
        return;
    AppPresets.rewindAnimbrush = CheckBoxRewind->isChecked();
    framesToGrab = FrameSpin->value();
    if (brush != nullptr) {
        brush->setPlaybackStep(AnimStepSpin->value());
        // The group leaves one button checked, and its index is the mode.
        for (size_t i = 0; i < playbackButtons.size(); ++i)
            if (playbackButtons[i]->isChecked())
                brush->setPlaybackMode(static_cast<TAnimBrushPlaybackMode>(i));
        brush->setCurrentFrameIndex(CurrentFrameSpin->value());
    }
    // The events go out after the brush has its new values, so their handlers can read them.
    // Without a queue the values are still stored.
    if (TAppEventQueue* queue = AppEventQueue()) {
        if (brush != nullptr)
            queue->process(std::make_unique<TBrushActiveFrameChangedEvent>(brush));
        queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueBrushPickupSettings}));
    }
    TBaseDialog::accept();
}
