/*
 * Lets the user edit the snap grid and symmetry of one project and keeps the controls in step with
 * it. A control's signal writes straight into the object reached through FProject, then the
 * overlays are redrawn and a TUiUpdateEvent tells the rest of the program; the grid panel gathers
 * its changes with a timer, while the symmetry panel announces at once. In the other direction,
 * subscribed events refill the controls without running their change handlers, so loading does not
 * write back. FProject is a plain pointer the panels do not own, and it is null while no project
 * is active. Call initialize() once after construction, because it subscribes and fills the mode
 * list.
 */
#include "ui/panels/snap_grid_symmetry_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <memory>

#include "core/current_project.h"
#include "core/preferences.h"
#include "core/ui_events.h"
#include "model/image/snap_grid.h"
#include "model/image/symmetry.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "tools/framework/drawing_framework.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/panels/tool_options_rules.h"

namespace {

// Does nothing while there is no drawing framework, so the grid handlers can call it without a
// check of their own.
void UpdateOverlaysOfAllViews()
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->updateViews(vumOverlaysOnly);
}

} // namespace

// --- Snap grid ---------------------------------------------------------------------------

TFrameLockGridSettings::TFrameLockGridSettings(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FrameLockGridSettings"), QString(), parent)
{
    QWidget* size = addGroup(QStringLiteral("Panel2"), QStringLiteral("Size"));
    spinEditWidth = makeSpin(size, QStringLiteral("spinEditWidth"), 0, 1024, 16, QStringLiteral("Grid Cell Width"));
    spinEditHeight = makeSpin(size, QStringLiteral("spinEditHeight"), 0, 768, 16, QStringLiteral("Grid Cell Height"));
    FromBrush = new QPushButton(QStringLiteral("From Brush"), size);
    FromBrush->setObjectName(QStringLiteral("FromBrush"));
    FromBrush->setToolTip(QStringLiteral("Get Dimensions from current Brush"));
    addToGroup(size, FromBrush);
    QWidget* alignment = addGroup(QStringLiteral("panelAlignment"), QStringLiteral("Align"));
    ALeft = makeSpin(alignment, QStringLiteral("ALeft"), -1000, 1000, 0, QStringLiteral("Horizontal Grid Alignment"));
    ATop = makeSpin(alignment, QStringLiteral("ATop"), -1000, 1000, 0, QStringLiteral("Vertical Grid Alignment"));
    CheckBoxDotLines = makeCheckBox(
        addGroup(QStringLiteral("Panel4")), QStringLiteral("CheckBoxDotLines"), QStringLiteral("Dot Lines"),
        QStringLiteral("If checked then Lines will be drawn dotted on the next matching Grid Cross Point"));
    checkBoxInbound = makeCheckBox(addGroup(QStringLiteral("Panel5")), QStringLiteral("checkBoxInbound"),
                                   QStringLiteral("Inbound"), QStringLiteral("Snap to inner Grid Cross Points"));
    checkBoxShowGrid =
        makeCheckBox(addGroup(QStringLiteral("panelLast")), QStringLiteral("checkBoxShowGrid"), QStringLiteral("Show Grid"));

    updateTimer.setSingleShot(true);
    updateTimer.setInterval(UpdateDelayMs);
    connect(&updateTimer, &QTimer::timeout, this, &TFrameLockGridSettings::announce);

    // The field may show 0 while typing; the grid never gets below 1.
    connect(spinEditWidth, &QSpinBox::valueChanged, this, [this](int value) {
        // Entering 0 stores a width of 1 but leaves 0 in the field. The field catches up only at a
        // later loadSettingsFromProject(), because the panel ignores its own announcement.
        if (FProject != nullptr)
            FProject->lockGrid()->setWidth(value > 0 ? value : 1);
        gridChanged();
    });
    connect(spinEditHeight, &QSpinBox::valueChanged, this, [this](int value) {
        if (FProject != nullptr)
            FProject->lockGrid()->setHeight(value > 0 ? value : 1);
        gridChanged();
    });
    connect(ALeft, &QSpinBox::valueChanged, this, [this](int value) {
        if (FProject != nullptr)
            FProject->lockGrid()->setAlignLeft(value);
        gridChanged();
    });
    connect(ATop, &QSpinBox::valueChanged, this, [this](int value) {
        if (FProject != nullptr)
            FProject->lockGrid()->setAlignTop(value);
        gridChanged();
    });
    connect(FromBrush, &QPushButton::clicked, this, [this] {
        if (CurrentBitmapBrush == nullptr)
            return;
        // Going through setValue() reuses the two handlers above, so the project is updated as if
        // the sizes had been typed. The spin boxes clamp to their ranges: a brush of 2000 by 900
        // gives 1024 by 768. Both changes end in one announcement, since the second restarts the
        // timer.
        spinEditWidth->setValue(CurrentBitmapBrush->width());
        spinEditHeight->setValue(CurrentBitmapBrush->height());
    });
    // "Dot Lines" and "Inbound" exclude each other.
    connect(CheckBoxDotLines, &QCheckBox::toggled, this, [this](bool checked) {
        if (FProject != nullptr)
            FProject->lockGrid()->dotLines = checked;
        // A checked box disables the other, so this matters for setChecked() calls from code. The
        // nested toggle runs the Inbound handler with false: it stores that, enables this box
        // again and does not come back here, so there is no endless loop.
        if (checked && checkBoxInbound->isChecked())
            checkBoxInbound->setChecked(false);
        checkBoxInbound->setEnabled(!checked);
        gridChanged();
    });
    connect(checkBoxInbound, &QCheckBox::toggled, this, [this](bool checked) {
        if (FProject != nullptr)
            FProject->lockGrid()->setInbound(checked);
        if (checked && CheckBoxDotLines->isChecked())
            CheckBoxDotLines->setChecked(false);
        CheckBoxDotLines->setEnabled(!checked);
        gridChanged();
    });
    connect(checkBoxShowGrid, &QCheckBox::toggled, this, [this](bool checked) {
        if (FProject != nullptr)
            FProject->lockGrid()->showGrid = checked;
        // Only the display changes, so the overlays are redrawn at once and no ueSnapGridSettings
        // event is posted.
        UpdateOverlaysOfAllViews();
    });
}

void TFrameLockGridSettings::initialize()
{
    subscribe(
        [this](const TAppEvent& event) {
            if (const auto* project = dynamic_cast<const TProjectEvent*>(&event))
                return project->elements().contains(peProjectChanged);
            const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event);
            // Skipping events sent by this panel keeps its own announcement from reloading the
            // fields under the user's hands, for example turning a 0 into 1 in the middle of
            // typing.
            return update != nullptr && update->sender() != this && update->elements().contains(ueSnapGridSettings);
        },
        [this](TAppEvent& event) {
            // The filter lets through just two kinds of event. Anything that is not a project
            // event is a grid change made elsewhere, so the project already held is read again.
            if (const auto* project = dynamic_cast<const TProjectEvent*>(&event))
                loadSettingsFromProject(project->project());
            else
                loadSettingsFromProject(FProject);
        });
    // Takes over the pointer and the enabled state only; the fields keep their constructor values
    // until loadSettingsFromProject() runs.
    FProject = CurrentProject;
    setEnabled(FProject != nullptr);
}

void TFrameLockGridSettings::loadSettingsFromProject(TProject* project)
{
    // Stored before the null check, so that after closing a project the handlers no longer write
    // to it. With null the fields keep their last values but are disabled.
    FProject = project;
    setEnabled(project != nullptr);
    if (project == nullptr)
        return;
    const TSnapGrid& grid = *project->lockGrid();
    SetSpinValueWithoutEvent(spinEditWidth, grid.width());
    SetSpinValueWithoutEvent(spinEditHeight, grid.height());
    SetSpinValueWithoutEvent(ATop, grid.alignTop());
    SetSpinValueWithoutEvent(ALeft, grid.alignLeft());
    SetCheckedWithoutEvent(CheckBoxDotLines, grid.dotLines);
    SetCheckedWithoutEvent(checkBoxInbound, grid.inbound());
    SetCheckedWithoutEvent(checkBoxShowGrid, grid.showGrid);
    // The toggle handlers do not run during a load, so the mutual disabling they normally do has
    // to be repeated here.
    checkBoxInbound->setEnabled(!grid.dotLines);
    CheckBoxDotLines->setEnabled(!grid.inbound());
}

void TFrameLockGridSettings::gridChanged()
{
    // Starting a running timer restarts it. Changes at 0, 30 and 60 ms therefore lead to a single
    // announcement at about 110 ms.
    updateTimer.start();
}

void TFrameLockGridSettings::announce()
{
    updateTimer.stop();
    post(std::make_unique<TUiUpdateEvent>(this, TUiUpdateElementsSet{ueSnapGridSettings}));
    UpdateOverlaysOfAllViews();
}

// --- Symmetry ----------------------------------------------------------------------------

TFrameSymmetrySettings::TFrameSymmetrySettings(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FrameSymmetrySettings"), QString(), parent)
{
    QWidget* center = addGroup(QStringLiteral("Panel2"), QStringLiteral("Center"));
    btnPlaceSymmetryCenter = new QPushButton(QStringLiteral("Place"), center);
    btnPlaceSymmetryCenter->setObjectName(QStringLiteral("btnPlaceSymmetryCenter"));
    btnPlaceSymmetryCenter->setToolTip(QStringLiteral("Lets you place the Symmetry Center Point on the Canvas"));
    addToGroup(center, btnPlaceSymmetryCenter);
    editSymmetryX = new QLineEdit(center);
    editSymmetryX->setObjectName(QStringLiteral("editSymmetryX"));
    editSymmetryX->setToolTip(QStringLiteral("Center Point of the symmetric Drawing Area (X-Position)"));
    editSymmetryX->setFixedWidth(56);
    addToGroup(center, editSymmetryX);
    editSymmetryY = new QLineEdit(center);
    editSymmetryY->setObjectName(QStringLiteral("editSymmetryY"));
    editSymmetryY->setToolTip(QStringLiteral("Center Point of the symmetric Drawing Area (Y-Position)"));
    editSymmetryY->setFixedWidth(56);
    addToGroup(center, editSymmetryY);
    QWidget* mode = addGroup(QStringLiteral("Panel3"), QStringLiteral("Symmetry Mode"));
    ComboBoxMode = new QComboBox(mode);
    ComboBoxMode->setObjectName(QStringLiteral("ComboBoxMode"));
    addToGroup(mode, ComboBoxMode);
    QWidget* dots = addGroup(QStringLiteral("panelDots"), QStringLiteral("Dots"));
    NumSymmetryDotsSpin = makeSpin(dots, QStringLiteral("NumSymmetryDotsSpin"), 1, 40, 6,
                                   QStringLiteral("Dots that are used to display the Symmetry Effect"));
    checkBoxShowRulerOnCanvas = makeCheckBox(addGroup(QStringLiteral("Panel1")),
                                             QStringLiteral("checkBoxShowRulerOnCanvas"), QStringLiteral("Show Axis"));

    connect(btnPlaceSymmetryCenter, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so the button does nothing until a callback has
        // been set.
        if (onPlaceSymmetryCenter)
            onPlaceSymmetryCenter();
    });
    // textChanged fires on every keystroke and also on setText(). Typing 128 into an empty field
    // runs centerEdited() three times, for 1, 12 and 128.
    connect(editSymmetryX, &QLineEdit::textChanged, this, [this] { centerEdited(true); });
    connect(editSymmetryY, &QLineEdit::textChanged, this, [this] { centerEdited(false); });
    connect(ComboBoxMode, &QComboBox::currentIndexChanged, this, [this] { modeChanged(true); });
    connect(NumSymmetryDotsSpin, &QSpinBox::valueChanged, this, [this](int value) {
        if (FProject == nullptr)
            return;
        FProject->symmetry()->setNumDots(value);
        announce();
    });
    connect(checkBoxShowRulerOnCanvas, &QCheckBox::toggled, this, [this](bool checked) {
        // This flag belongs to the application presets, not to the project, so it is stored even
        // when no project is open; refreshOverlays() then returns early.
        AppPresets.showSymmetryAxis = checked;
        refreshOverlays();
    });
}

void TFrameSymmetrySettings::initialize()
{
    // Adding the first item moves the index from -1 to 0, which would otherwise run
    // modeChanged(true) as if the user had chosen that type.
    const QSignalBlocker blocker(ComboBoxMode);
    // Each item carries its type as data, which is what the other methods search for and read, so
    // the order of the items is free. A second initialize() would add them all again.
    ComboBoxMode->addItem(QStringLiteral("X Mirror"), stXMirror);
    ComboBoxMode->addItem(QStringLiteral("Y Mirror"), stYMirror);
    ComboBoxMode->addItem(QStringLiteral("X/Y Mirror"), stXYMirror);
    ComboBoxMode->addItem(QStringLiteral("Multi Dot Mirror"), stMultiDotMirror);
    ComboBoxMode->addItem(QStringLiteral("Multi Dot Cycle"), stMultiDotCyclic);
    subscribe(
        [](const TAppEvent& event) {
            // Only a TProjectEvent passes, which is what makes the static_cast in the handler
            // valid. A picked centre takes the same path as a project change, so its coordinates
            // appear in the fields.
            const auto* project = dynamic_cast<const TProjectEvent*>(&event);
            return project != nullptr && (project->elements().contains(peProjectChanged) ||
                                          project->elements().contains(peSymmetryCenterPicked));
        },
        [this](TAppEvent& event) { switchProject(static_cast<TProjectEvent&>(event).project()); });
    FProject = CurrentProject;
    setEnabled(FProject != nullptr);
    AttachTrackBarDecorator(NumSymmetryDotsSpin);
}

void TFrameSymmetrySettings::switchProject(TProject* project)
{
    FProject = project;
    setEnabled(project != nullptr);
    if (project == nullptr)
        return;
    const TSymmetry& symmetry = *project->symmetry();
    SetSpinValueWithoutEvent(NumSymmetryDotsSpin, symmetry.numDots());
    {
        // Without the blockers setText() would run centerEdited(), which parses the formatted text
        // back into the symmetry and announces a change nobody made.
        const QSignalBlocker x(editSymmetryX);
        editSymmetryX->setText(FormatCenterCoordinate(symmetry.center().Fx));
        const QSignalBlocker y(editSymmetryY);
        editSymmetryY->setText(FormatCenterCoordinate(symmetry.center().Fy));
    }
    SetCheckedWithoutEvent(checkBoxShowRulerOnCanvas, AppPresets.showSymmetryAxis);
    // findData() returns -1 for a type that is not in the list, and for every type while the list
    // is still empty, so initialize() has to come first.
    const int index = ComboBoxMode->findData(static_cast<int>(symmetry.symmetryType()));
    // Going from an X Mirror project to a Multi Dot Cycle one moves the index from 0 to 4, so the
    // overlays are redrawn and an event is posted. With an equal index neither happens.
    if (index != ComboBoxMode->currentIndex()) {
        const QSignalBlocker blocker(ComboBoxMode);
        ComboBoxMode->setCurrentIndex(index);
        // Shown, not chosen: the project's type stays as it is.
        modeChanged(false);
    }
    // Also when the list already showed the type: the field follows it.
    updateDotCountField();
}

void TFrameSymmetrySettings::updateDotCountField()
{
    // Reads the type from the list rather than from the project, so it works without a project but
    // must run after the index has been set.
    const auto type = static_cast<TSymmetryType>(ComboBoxMode->currentData().toInt());
    NumSymmetryDotsSpin->setEnabled(type == stMultiDotMirror || type == stMultiDotCyclic);
}

void TFrameSymmetrySettings::centerEdited(bool xAxis)
{
    if (FProject == nullptr)
        return;
    TSymmetry& symmetry = *FProject->symmetry();
    // Works on a copy of the centre and parses only the edited axis. The other coordinate keeps
    // its stored value instead of being read back from its formatted text.
    TFloatPoint center = symmetry.center();
    if (xAxis)
        center.Fx = ParseCenterCoordinate(editSymmetryX->text(), center.Fx);
    else
        center.Fy = ParseCenterCoordinate(editSymmetryY->text(), center.Fy);
    // Has to come before refreshOverlays(), which processes the view update immediately and would
    // otherwise draw the old centre.
    symmetry.setCenter(center);
    refreshOverlays();
    announce();
}

void TFrameSymmetrySettings::modeChanged(bool fromUser)
{
    const auto type = static_cast<TSymmetryType>(ComboBoxMode->currentData().toInt());
    // Done before the null check, so the dot count field follows the list even while no project is
    // open.
    updateDotCountField();
    if (FProject == nullptr)
        return;
    if (fromUser)
        FProject->symmetry()->setSymmetryType(type);
    refreshOverlays();
    announce();
}

void TFrameSymmetrySettings::refreshOverlays()
{
    TDrawingFramework* framework = DrawingFramework();
    if (framework == nullptr || FProject == nullptr)
        return;
    // The project supplies the region, its whole area, which must be added before the pending
    // updates are processed. That is why both the framework and the project are required.
    framework->includeForViewUpdate(vumOverlaysOnly, FProject->getSizeAsRectangle());
    framework->processPendingViewUpdates();
}

void TFrameSymmetrySettings::announce()
{
    // Posted without a delay, once per edit. This panel subscribes to project events only, so its
    // own announcement does not come back to it.
    post(std::make_unique<TUiUpdateEvent>(this, TUiUpdateElementsSet{ueSymmetrySettings}));
}
