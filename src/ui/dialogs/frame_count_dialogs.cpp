/*
 * Asks for a frame count, for a number of frames to insert and for a playback speed. The two
 * counting dialogs read the project when they are shown and repeat their range check whenever the
 * number changes, which enables or disables OK. The speed dialog keeps an fps field and a
 * millisecond field in step, blocking the signals of the field it fills in so that the two
 * handlers do not answer each other. The millisecond field is the one that is stored; the fps
 * field is another view of it.
 */
#include "ui/dialogs/frame_count_dialogs.h"

#include <QFrame>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "core/message_dialog_types.h"
#include "model/commands/frame_delay_change.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/project/project_settings.h"
#include "ui/dialogs/frame_range_selection.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// The shortest delay matches the highest speed: 1000 / 100 fps = 10 ms. The other ends do not
// match: 1 fps is 1000 ms, and longer delays up to 64000 ms still show as 1 fps. MaxMs must stay
// within 65535, because the delay is stored as a uint16_t.
constexpr int32_t MinFps = 1;
constexpr int32_t MaxFps = 100;
constexpr int32_t MinMs = 10;
constexpr int32_t MaxMs = 64000;

// The fields have no limits of their own: OK follows the value.
QSpinBox* UnlimitedFrameSpin(QWidget* parent, const QString& hint)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QStringLiteral("FrameSpin"));
    // QSpinBox defaults to 0 to 99 and would clip a larger number before the range check could see
    // it.
    spin->setRange(-999999, 999999);
    spin->setToolTip(hint);
    return spin;
}

} // namespace

// Whole-number division, so there and back is not exact: 60 fps gives 16 ms, and 16 ms gives 62
// fps. Above 1000 ms the result is 0, which the dialog raises to MinFps.
int32_t FpsFromMs(int32_t ms)
{
    return ms <= 0 ? 1000 : 1000 / ms;
}

int32_t MsFromFps(int32_t fps)
{
    return fps <= 0 ? 0 : 1000 / fps;
}

// --- Number of frames --------------------------------------------------------------------------

TDlgFrameCount::TDlgFrameCount(QWidget* parent) : TBaseDialog(parent), FRangeHint(this)
{
    setObjectName(QStringLiteral("DlgFrameCount"));
    setWindowTitle(QStringLiteral("Frames"));
    auto* layout = new QVBoxLayout(this);
    FrameSpin = UnlimitedFrameSpin(this, QStringLiteral("Number of Animation Frames"));
    layout->addWidget(new QLabel(QStringLiteral("Number of Frames:"), this));
    layout->addWidget(FrameSpin);
    layout->addWidget(FRangeHint.label());
    layout->addWidget(Bevel(this));
    OKBtn = NamedButton(this, "OKBtn", QStringLiteral("OK"));
    OKBtn->setDefault(true);
    BitBtn2 = NamedButton(this, "BitBtn2", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(OKBtn, BitBtn2));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(FrameSpin, &QSpinBox::valueChanged, this, [this] { FrameSpinChange(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (OKBtn->isEnabled())
            done(mrOk);
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

// The count is read here and not in the constructor, because the caller sets the project only
// after construction.
void TDlgFrameCount::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    if (project != nullptr)
        FrameSpin->setValue(project->getFrameCount());
    // setValue() emits nothing when the number stays the same, so the check is run once by hand to
    // give OK and the hint their first state.
    FrameSpinChange();
    FrameSpin->selectAll();
}

void TDlgFrameCount::FrameSpinChange()
{
    OKBtn->setEnabled(FRangeHint.check({{QString(), FrameSpin->value(), 1, MaxProjectFrames}}));
}

// --- Insert frames -----------------------------------------------------------------------------

TDlgInsertFrames::TDlgInsertFrames(QWidget* parent) : TBaseDialog(parent), FRangeHint(this)
{
    setObjectName(QStringLiteral("DlgInsertFrames"));
    setWindowTitle(QStringLiteral("Insert Frames"));
    auto* layout = new QVBoxLayout(this);
    FrameSpin = UnlimitedFrameSpin(this, QStringLiteral("Number of Frames to insert"));
    // Set only here, not on show, so a dialog that is shown again keeps the number last entered.
    FrameSpin->setValue(1);
    CheckBoxCopy = NamedCheckBox(this, "CheckBoxCopy", QStringLiteral("Create Copies"), QString());
    layout->addWidget(new QLabel(QStringLiteral("Number of Frames to insert:"), this));
    layout->addWidget(FrameSpin);
    layout->addWidget(FRangeHint.label());
    layout->addWidget(CheckBoxCopy);
    layout->addWidget(Bevel(this));
    OKBtn = NamedButton(this, "OKBtn", QStringLiteral("OK"));
    OKBtn->setDefault(true);
    BitBtn2 = NamedButton(this, "BitBtn2", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(OKBtn, BitBtn2));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(FrameSpin, &QSpinBox::valueChanged, this, [this] { FrameSpinChange(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (!OKBtn->isEnabled())
            return;
        // Taken over only on OK; after Cancel copyPrevious keeps its earlier value.
        copyPrevious = CheckBoxCopy->isChecked();
        done(mrOk);
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

void TDlgInsertFrames::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    FrameSpinChange();
    FrameSpin->selectAll();
}

// The upper limit is what is left up to MaxProjectFrames: a project with 9990 frames takes at most
// 9 more. A full project leaves room for 0, so no number passes and OK stays disabled. Without a
// project the whole maximum counts as room.
void TDlgInsertFrames::FrameSpinChange()
{
    const int32_t room = MaxProjectFrames - (project != nullptr ? project->getFrameCount() : 0);
    OKBtn->setEnabled(FRangeHint.check({{QString(), FrameSpin->value(), 1, room}}));
}

// --- Speed and delay ---------------------------------------------------------------------------

TDlgAnimationSpeed::TDlgAnimationSpeed(TProject* project, QWidget* parent) : TBaseDialog(parent), project(project)
{
    setObjectName(QStringLiteral("DlgAnimationSpeed"));
    setWindowTitle(QStringLiteral("Speed / Delay"));
    setWindowFlag(Qt::Tool);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    radioFps = NamedRadioButton(this, "radioFps", QStringLiteral("Frames/s (fps)"), QString());
    radioMs = NamedRadioButton(this, "radioMs", QStringLiteral("Milliseconds (ms)"), QString());
    spinEditFps = new QSpinBox(this);
    spinEditFps->setObjectName(QStringLiteral("spinEditFps"));
    spinEditFps->setRange(MinFps, MaxFps);
    // The two start values agree (1000 / 10 = 100) and are set before the signals are connected,
    // so neither radio button gets checked by them.
    spinEditFps->setValue(10);
    SpinEditMs = new QSpinBox(this);
    SpinEditMs->setObjectName(QStringLiteral("SpinEditMs"));
    SpinEditMs->setRange(MinMs, MaxMs);
    SpinEditMs->setValue(100);
    grid->addWidget(radioFps, 0, 0);
    grid->addWidget(spinEditFps, 0, 1);
    grid->addWidget(radioMs, 1, 0);
    grid->addWidget(SpinEditMs, 1, 1);
    layout->addLayout(grid);
    frameRangeAndLayerSelection = new TFrameRangeAndLayerSelection(this);
    // A delay belongs to a whole frame, so there are no layers to choose here. The flags are set
    // before FormShow() initializes the selection.
    frameRangeAndLayerSelection->displayLayerSelection = false;
    frameRangeAndLayerSelection->allowLayerSelectionChange = false;
    frameRangeAndLayerSelection->project = project;
    layout->addWidget(frameRangeAndLayerSelection);
    layout->addWidget(Bevel(this));
    btnOk = NamedButton(this, "btnOk", QStringLiteral("OK"));
    btnOk->setDefault(true);
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(btnOk, btnCancel));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Editing a field also selects its unit. The other field is updated with its signals blocked;
    // otherwise its handler would check the other radio button and overwrite what was typed,
    // turning 60 fps into 16 ms and then into 62 fps.
    connect(spinEditFps, &QSpinBox::valueChanged, this, [this] {
        updateMsFromFps();
        radioFps->setChecked(true);
    });
    connect(SpinEditMs, &QSpinBox::valueChanged, this, [this] {
        updateFpsFromMs();
        radioMs->setChecked(true);
    });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

void TDlgAnimationSpeed::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    FormShow();
}

// Loads the dialog from the project on each show: the unit from the project settings, the delay
// from the active frame. Only the field of the chosen unit is filled from the delay; the other one
// is derived from it.
void TDlgAnimationSpeed::FormShow()
{
    if (project == nullptr)
        return;
    const bool useFps = project->projectSettings() != nullptr && project->projectSettings()->useFps();
    frameRangeAndLayerSelection->project = project;
    frameRangeAndLayerSelection->preferCurrentFrame = !useFps;
    frameRangeAndLayerSelection->initialize();
    int32_t delay = project->delays[static_cast<size_t>(project->getActiveFrameIndex())];
    // A delay of 0 would divide by zero below. As 1 it ends at the limits: 100 fps, or 10 ms.
    if (delay == 0)
        delay = 1;
    if (useFps) {
        radioFps->setChecked(true);
        {
            // The handler is kept out while the field is filled, and the other field is updated by
            // the direct call after this block. That call is needed anyway, since an unchanged
            // value would emit no signal.
            const QSignalBlocker blocker(spinEditFps);
            spinEditFps->setValue(std::clamp(1000 / delay, MinFps, MaxFps));
        }
        updateMsFromFps();
    } else {
        radioMs->setChecked(true);
        {
            const QSignalBlocker blocker(SpinEditMs);
            SpinEditMs->setValue(std::clamp(delay, MinMs, MaxMs));
        }
        updateFpsFromMs();
    }
    QSpinBox* shown = useFps ? spinEditFps : SpinEditMs;
    shown->setFocus();
    shown->selectAll();
}

void TDlgAnimationSpeed::updateFpsFromMs()
{
    const QSignalBlocker blocker(spinEditFps);
    // The clamp matters for long delays: 64000 ms converts to 0 fps and shows as 1.
    spinEditFps->setValue(std::clamp(FpsFromMs(SpinEditMs->value()), MinFps, MaxFps));
}

void TDlgAnimationSpeed::updateMsFromFps()
{
    if (spinEditFps->value() <= 0)
        return;
    const QSignalBlocker blocker(SpinEditMs);
    SpinEditMs->setValue(std::clamp(MsFromFps(spinEditFps->value()), MinMs, MaxMs));
}

// Without a project or its history nothing is written and the dialog ends as cancelled. Otherwise
// the chosen unit is kept in the project settings, where FormShow() finds it next time, and the
// delay goes to the frames of the range.
void TDlgAnimationSpeed::btnOkClick()
{
    TOperationHistory* history = project != nullptr ? TOperationHistory::of(*project) : nullptr;
    if (history == nullptr) {
        done(mrCancel);
        return;
    }
    TFrameRangeAndLayerSelection& range = *frameRangeAndLayerSelection;
    // Must run before firstFrame and lastFrame are read below.
    range.finalize();
    if (project->projectSettings() != nullptr)
        project->projectSettings()->setUseFps(radioFps->isChecked());
    // The millisecond field holds the delay in either unit, because each fps change has already
    // updated it: 25 fps is stored as 40.
    const auto delay = static_cast<uint16_t>(std::clamp(SpinEditMs->value(), MinMs, MaxMs));
    TIntegerArray frames;
    // The range is cut to the frames that exist, numbered from 1: 3 to 20 in a project of 8 frames
    // gives 3 to 8. A range wholly outside gives an empty list.
    const int32_t last = std::min(range.lastFrame, project->getFrameCount());
    for (int32_t frame = std::max(1, range.firstFrame); frame <= last; ++frame)
        frames.push_back(frame);
    SetFrameDelays(*project, frames, delay);
    done(mrOk);
}
