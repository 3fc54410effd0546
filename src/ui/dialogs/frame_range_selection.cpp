/*
 * Builds the frame range panel and moves values between its public fields and its controls.
 * initialize() limits the spin boxes to the project's frames, fills in the preset or an automatic
 * choice and enables what may be changed. The three buttons then only alter the spin boxes, and
 * finalize() writes the result back to firstFrame and lastFrame. The layer choice is kept apart,
 * in the combo box driver and FLayerSelection.
 */
#include "ui/dialogs/frame_range_selection.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "model/project/project.h"
#include "ui/common/dialog_util.h"
#include "ui/dialogs/frame_range_rules.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// Upper limit of the spin boxes until initialize() narrows it to the project's frame count.
constexpr int MaxFrames = 9999;

QSpinBox* FrameSpin(QWidget* parent, const char* name, const QString& hint)
{
    QSpinBox* spin = SheetSpinEdit(parent, name, MaxFrames);
    spin->setMinimum(1);
    spin->setValue(1);
    spin->setToolTip(hint);
    return spin;
}

// Without a project this is a time line of one frame, so the panel shows 1 to 1 with its range
// controls disabled.
TFrameRangeTimeLine TimeLineOf(const TProject* project)
{
    return project != nullptr ? TFrameRangeTimeLine::of(*project) : TFrameRangeTimeLine{};
}

} // namespace

TFrameRangeAndLayerSelection::TFrameRangeAndLayerSelection(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameRangeAndLayerSelection"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    Label1 = NamedLabel(this, "Label1", QStringLiteral("Frame Range"));
    layout->addWidget(Label1, 0, 0, 1, 3);
    FirstFrameSpin = FrameSpin(this, "FirstFrameSpin", QStringLiteral("First Frame of Range"));
    LastFrameSpin = FrameSpin(this, "LastFrameSpin", QStringLiteral("Last Frame of Range"));
    layout->addWidget(FirstFrameSpin, 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("-"), this), 1, 1);
    layout->addWidget(LastFrameSpin, 1, 2);
    btnAll = NamedButton(this, "btnAll", QStringLiteral("All"));
    btnRange = NamedButton(this, "btnRange", QStringLiteral("Selection"));
    btnCurrent = NamedButton(this, "btnCurrent", QStringLiteral("Current"));
    layout->addWidget(btnAll, 2, 0);
    layout->addWidget(btnRange, 2, 1);
    layout->addWidget(btnCurrent, 2, 2);
    comboboxLayerSelection = new QComboBox(this);
    comboboxLayerSelection->setObjectName(QStringLiteral("comboboxLayerSelection"));
    layout->addWidget(comboboxLayerSelection, 3, 0, 1, 3);
    FLayerComboboxDriver = std::make_unique<TLayerComboboxDriver>(comboboxLayerSelection, false);
    FLayerComboboxDriver->setSelection(flsAll);

    connect(btnAll, &QPushButton::clicked, this, [this] { btnAllClick(); });
    connect(btnRange, &QPushButton::clicked, this, [this] { btnRangeClick(); });
    connect(btnCurrent, &QPushButton::clicked, this, [this] { btnCurrentClick(); });
    // activated is emitted for a choice by the user, not when code sets the index.
    connect(comboboxLayerSelection, &QComboBox::activated, this, [this] { comboboxLayerSelectionChange(); });
}

// Defined here because the header only declares TLayerComboboxDriver, and unique_ptr needs the
// complete type to delete it.
TFrameRangeAndLayerSelection::~TFrameRangeAndLayerSelection() = default;

void TFrameRangeAndLayerSelection::initialize()
{
    const TFrameRangeTimeLine timeLine = TimeLineOf(project);
    // The maximum has to be set before the values, because a spin box clamps to its limits: a
    // preset last frame of 12 in a project of 8 frames shows 8.
    FirstFrameSpin->setMaximum(timeLine.frameCount);
    LastFrameSpin->setMaximum(timeLine.frameCount);
    if (firstFrame >= 1)
        FirstFrameSpin->setValue(firstFrame);
    if (lastFrame >= 1)
        LastFrameSpin->setValue(lastFrame);
    // Comes after the preset, so an automatic choice replaces it; when the function returns false,
    // the preset stays in the spin boxes.
    TFrameSpan chosen;
    if (autoSelectRange && ChooseAutomaticFrameSpan(timeLine, firstFrame, lastFrame, preferCurrentFrame, chosen))
        showSpan(chosen.first, chosen.last);
    // Hidden, the combo box leaves no room in the layout: the panel shrinks.
    comboboxLayerSelection->setVisible(displayLayerSelection);
    FLayerComboboxDriver->setSelection(FLayerSelection);
    FLayerComboboxDriver->setAllowChange(allowLayerSelectionChange);
    // A project with one frame leaves nothing to choose, whatever the owner allows.
    const bool rangeChangeable = allowFrameRangeSelectionChange && timeLine.frameCount != 1;
    for (QWidget* control : {static_cast<QWidget*>(FirstFrameSpin), static_cast<QWidget*>(LastFrameSpin),
                             static_cast<QWidget*>(btnAll), static_cast<QWidget*>(btnRange),
                             static_cast<QWidget*>(btnCurrent)})
        control->setEnabled(rangeChangeable);
}

// The spin boxes do not limit each other, so the first may be above the last; FinalFrameSpan()
// turns such a pair round. The fields that held the preset are overwritten.
void TFrameRangeAndLayerSelection::finalize()
{
    const TFrameSpan span = FinalFrameSpan(FirstFrameSpin->value(), LastFrameSpin->value());
    firstFrame = span.first;
    lastFrame = span.last;
}

TFrameLayerSelection TFrameRangeAndLayerSelection::getLayerSelection() const
{
    return FLayerComboboxDriver->selection();
}

// Reads the project anew on each click, as the other two buttons do, but the spin boxes still
// clamp to the frame count found by initialize().
void TFrameRangeAndLayerSelection::btnAllClick()
{
    const TFrameSpan span = AllFramesSpan(TimeLineOf(project));
    showSpan(span.first, span.last);
}

void TFrameRangeAndLayerSelection::btnRangeClick()
{
    const TFrameSpan span = SelectionFrameSpan(TimeLineOf(project));
    showSpan(span.first, span.last);
}

void TFrameRangeAndLayerSelection::btnCurrentClick()
{
    const TFrameSpan span = CurrentFrameSpan(TimeLineOf(project));
    showSpan(span.first, span.last);
}

void TFrameRangeAndLayerSelection::comboboxLayerSelectionChange()
{
    FLayerSelection = FLayerComboboxDriver->selection();
}

// Leaves firstFrame and lastFrame alone, so a dialog that is cancelled without finalize() keeps
// its preset.
void TFrameRangeAndLayerSelection::showSpan(int32_t first, int32_t last)
{
    FirstFrameSpin->setValue(first);
    LastFrameSpin->setValue(last);
}
