/*
 * Collects the settings that move the current brush between two key placements, previews the
 * movement as a wire frame and has FRenderer paint the frames. execute() sets FProject and a clone
 * of the brush while the dialog is open; key frame editing and rendering need both. Changed fields
 * lead to editsChanged(), which reads the controls through settings(), updates the buttons and
 * recomputes the quads that the event filter paints. Timers drive preview and render, and a
 * running render has to end in renderTick() before the dialog closes.
 */
#include "ui/panels/dlg_create_3d_animation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/ui_events.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/brush_3d_position.h"
#include "model/project/project.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/panels/dlg_rotation_position.h"

namespace {

constexpr int BoxSize = 120;

double EditValue(const QLineEdit* edit)
{
    bool ok = false;
    const double value = edit->text().toDouble(&ok);
    return ok ? value : 0;
}

} // namespace

// Initial texts and values are set before the matching connect() calls, so editsChanged() does not
// run while the boxes and buttons it uses are still null.
TDlgCreate3DAnimation::TDlgCreate3DAnimation(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgCreate3DAnimation"));
    setWindowTitle(QStringLiteral("Create Animation"));
    auto* layout = new QVBoxLayout(this);

    auto* frames = new QHBoxLayout();
    const auto spin = [this, frames](const char* name, const QString& caption, int minimum, int maximum, int value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(minimum, maximum);
        box->setValue(value);
        frames->addWidget(new QLabel(caption, this));
        frames->addWidget(box);
        return box;
    };
    spinEditFirstFrame = spin("spinEditFirstFrame", QStringLiteral("First Frame:"), 1, 32000, 1);
    spinEditLastFrame = spin("spinEditLastFrame", QStringLiteral("Last Frame:"), 1, 32000, 1);
    spinEditFocalLength = spin("spinEditFocalLength", QStringLiteral("Focal Length:"), 50, 500, Brush3dFocalLength());
    layout->addLayout(frames);

    auto* grid = new QGridLayout();
    // Rows and Names run in step with edits: index row * 3 + axis. Row 2 with axis 1 is 7,
    // "py2edit", the y of the last position. settings(), execute() and editKeyFrame() rely on this
    // order.
    const char* const Rows[] = {"First Position", "First Rotation", "Last Position", "Last Rotation", "Brush Handle"};
    const char* const Names[] = {"px1edit", "py1edit", "pz1edit", "rx1edit", "ry1edit", "rz1edit",
                                 "px2edit", "py2edit", "pz2edit", "rx2edit", "ry2edit", "rz2edit",
                                 "editBrushHandleX", "editBrushHandleY", "editBrushHandleZ"};
    for (int row = 0; row < 5; ++row) {
        grid->addWidget(new QLabel(QString::fromLatin1(Rows[row]), this), row, 0);
        for (int axis = 0; axis < 3; ++axis) {
            auto* edit = new QLineEdit(QStringLiteral("0"), this);
            edit->setObjectName(QString::fromLatin1(Names[row * 3 + axis]));
            edit->setMaxLength(5);
            grid->addWidget(edit, row, axis + 1);
            edits[size_t(row * 3 + axis)] = edit;
            connect(edit, &QLineEdit::textChanged, this, [this] { editsChanged(); });
        }
    }
    layout->addLayout(grid);

    auto* options = new QHBoxLayout();
    // The three radio buttons share one parent, so Qt keeps them exclusive; settings() tests two
    // of them and takes linear otherwise.
    radioLinear = new QRadioButton(QStringLiteral("Linear"), this);
    radioLinear->setObjectName(QStringLiteral("radioLinear"));
    radioLinear->setChecked(true);
    radioAccelerate = new QRadioButton(QStringLiteral("Accelerate"), this);
    radioAccelerate->setObjectName(QStringLiteral("radioAccelerate"));
    radioDecelerate = new QRadioButton(QStringLiteral("Decelerate"), this);
    radioDecelerate->setObjectName(QStringLiteral("radioDecelerate"));
    checkBoxCycle = new QCheckBox(QStringLiteral("Cycle"), this);
    checkBoxCycle->setObjectName(QStringLiteral("checkBoxCycle"));
    checkBoxClearFrames = new QCheckBox(QStringLiteral("Clear Frames"), this);
    checkBoxClearFrames->setObjectName(QStringLiteral("checkBoxClearFrames"));
    checkBoxPerspectiveRendering = new QCheckBox(QStringLiteral("Perspective Rendering"), this);
    checkBoxPerspectiveRendering->setObjectName(QStringLiteral("checkBoxPerspectiveRendering"));
    for (QWidget* w : std::initializer_list<QWidget*>{radioLinear, radioAccelerate, radioDecelerate, checkBoxCycle,
                                                      checkBoxClearFrames, checkBoxPerspectiveRendering})
        options->addWidget(w);
    layout->addLayout(options);

    auto* processing = new QHBoxLayout();
    comboBoxPreProcessing = new QComboBox(this);
    comboBoxPreProcessing->setObjectName(QStringLiteral("comboBoxPreProcessing"));
    comboBoxPreProcessing->addItems({QStringLiteral("None"), QStringLiteral("Scale3x")});
    comboBoxPostProcessing = new QComboBox(this);
    comboBoxPostProcessing->setObjectName(QStringLiteral("comboBoxPostProcessing"));
    comboBoxPostProcessing->addItems({QStringLiteral("None"), QStringLiteral("Bilinear")});
    processing->addWidget(new QLabel(QStringLiteral("Pre-Processing:"), this));
    processing->addWidget(comboBoxPreProcessing);
    processing->addWidget(new QLabel(QStringLiteral("Post-Processing:"), this));
    processing->addWidget(comboBoxPostProcessing);
    layout->addLayout(processing);

    auto* boxes = new QHBoxLayout();
    const auto box = [this, boxes](const char* name) {
        auto* widget = new QWidget(this);
        widget->setObjectName(QString::fromLatin1(name));
        widget->setFixedSize(BoxSize, BoxSize);
        widget->installEventFilter(this);
        boxes->addWidget(widget);
        return widget;
    };
    StartBox = box("StartBox");
    PreviewBox = box("PreviewBox");
    EndBox = box("EndBox");
    layout->addLayout(boxes);

    auto* buttons = new QHBoxLayout();
    btnPreview = new QPushButton(QStringLiteral("Run Preview"), this);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    btnRender = new QPushButton(QStringLiteral("Render"), this);
    btnRender->setObjectName(QStringLiteral("btnRender"));
    btnRender->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(btnPreview);
    buttons->addWidget(btnRender);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(spinEditFirstFrame, &QSpinBox::valueChanged, this, [this] { editsChanged(); });
    connect(spinEditLastFrame, &QSpinBox::valueChanged, this, [this] { editsChanged(); });
    // The focal length is not part of settings(). It is stored through its own function, and
    // editsChanged() then recomputes the quads and repaints.
    connect(spinEditFocalLength, &QSpinBox::valueChanged, this, [this](int value) {
        SetBrush3dFocalLength(value);
        editsChanged();
    });
    connect(btnPreview, &QPushButton::clicked, this, [this] {
        if (FPreviewTimer.isActive())
            stopPreview();
        else
            startPreview();
    });
    connect(btnRender, &QPushButton::clicked, this, [this] { startRender(); });
    connect(btnCancel, &QPushButton::clicked, this, &TDlgCreate3DAnimation::reject);
    FPreviewTimer.setInterval(40);
    connect(&FPreviewTimer, &QTimer::timeout, this, [this] { previewTick(); });
    // An interval of 0 fires once the waiting events are handled, so keys and repaints get their
    // turn between two rendered frames.
    FRenderTimer.setInterval(0);
    connect(&FRenderTimer, &QTimer::timeout, this, [this] { renderTick(); });
}

TDlgCreate3DAnimation::~TDlgCreate3DAnimation() = default;

T3dAnimationSettings TDlgCreate3DAnimation::settings() const
{
    T3dAnimationSettings s;
    s.firstFrame = spinEditFirstFrame->value();
    s.lastFrame = spinEditLastFrame->value();
    TPoint3* const points[] = {&s.startPosition, &s.startRotation, &s.endPosition, &s.endRotation, &s.handle};
    for (size_t row = 0; row < 5; ++row)
        *points[row] = {EditValue(edits[row * 3]), EditValue(edits[row * 3 + 1]), EditValue(edits[row * 3 + 2])};
    s.movement = radioAccelerate->isChecked() ? mvAccelerate : radioDecelerate->isChecked() ? mvDecelerate : mvLinear;
    s.cycle = checkBoxCycle->isChecked();
    s.clearFrames = checkBoxClearFrames->isChecked();
    s.perspective = checkBoxPerspectiveRendering->isChecked();
    s.scale3x = comboBoxPreProcessing->currentIndex() == 1;
    s.bilinear = comboBoxPostProcessing->currentIndex() == 1;
    return s;
}

// Without a current brush this returns Rejected and shows nothing. The brush is cloned, so preview
// and render use a copy that lives until exec() has returned; the render is started with that
// copy, which is why reject() does not close during a render.
int TDlgCreate3DAnimation::execute(TProject& project)
{
    FProject = &project;
    FBrush = CurrentBitmapBrush != nullptr ? CurrentBitmapBrush->clone() : nullptr;
    if (FBrush == nullptr)
        return Rejected;
    // The handle edits follow the brush's handle; z keeps its value.
    const int32_t w = FBrush->width();
    const int32_t h = FBrush->height();
    // Offsets count from the brush centre with y pointing up, and the integer division drops
    // halves. A 16 x 9 brush with a top left handle gives x = -8, y = 4. A type without a case
    // stays at 0, 0.
    TPoint handle{0, 0};
    switch (FBrush->handle.handleType) {
    case bhtTopLeft: handle = {-(w / 2), h / 2}; break;
    case bhtBottomRight: handle = {w / 2, -(h / 2)}; break;
    case bhtTopRight: handle = {w / 2, h / 2}; break;
    case bhtBottomLeft: handle = {-(w / 2), -(h / 2)}; break;
    case bhtCustom: handle = FBrush->handle.customCenterOffset; break;
    default: break;
    }
    edits[12]->setText(QString::number(handle.x));
    edits[13]->setText(QString::number(handle.y));
    // setText() signals nothing when the text stays the same, but the brush size may differ from
    // the last session, so the quads are recomputed here regardless.
    editsChanged();
    // The focal length has its pop-up slider only while the dialog shows.
    AttachTrackBarDecorator(spinEditFocalLength);
    const int result = exec();
    DetachTrackBarDecorator(spinEditFocalLength);
    FProject = nullptr;
    FBrush.reset();
    return result;
}

// While a render runs the buttons are left alone, since setControlsEnabled() has disabled them.
// Without a brush the quads keep their previous values.
void TDlgCreate3DAnimation::editsChanged()
{
    const T3dAnimationSettings s = settings();
    if (!FRenderer.isRunning()) {
        btnRender->setEnabled(T3dBrushAnimationRenderer::canRender(s));
        // A running preview keeps the button enabled even if the new values do not allow a
        // preview, because the same button stops it.
        btnPreview->setEnabled(FPreviewTimer.isActive() || T3dBrushAnimationRenderer::canPreview(s));
    }
    if (FBrush != nullptr) {
        FStartQuad = T3dBrushAnimationRenderer::placeQuad(FBrush->width(), FBrush->height(), s.handle,
                                                          s.startRotation, s.startPosition);
        FEndQuad = T3dBrushAnimationRenderer::placeQuad(FBrush->width(), FBrush->height(), s.handle, s.endRotation,
                                                        s.endPosition);
    }
    StartBox->update();
    EndBox->update();
}

void TDlgCreate3DAnimation::startPreview()
{
    if (!T3dBrushAnimationRenderer::canPreview(settings()))
        return;
    FPreviewCount = 0;
    FPreviewTimer.start();
    previewTick();
}

// Draws one step and counts on. From frame 1 to 5, n is 4: counts 0 to 4 appear on the button as 1
// to 5, and the tick with count 5 stops the preview. The settings are read again on each tick, so
// edits affect a running preview.
void TDlgCreate3DAnimation::previewTick()
{
    const T3dAnimationSettings s = settings();
    const int32_t n = std::abs(s.lastFrame - s.firstFrame);
    if (FPreviewCount > n || FBrush == nullptr) {
        stopPreview();
        return;
    }
    btnPreview->setText(QString::number(FPreviewCount + 1));
    const double g = T3dBrushAnimationRenderer::previewStep(s.movement, FPreviewCount, n, s.cycle);
    // Turns the step into a share of the way: a step of 1 with n = 4 gives 0.25, which puts a
    // coordinate going from 0 to 20 at 5. With equal key frames n is 0, and f stays 0 instead of
    // dividing by it.
    const double f = n > 0 ? g / n : 0;
    const auto lerp = [f](const TPoint3& a, const TPoint3& b) {
        return TPoint3{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
    };
    FPreviewQuad = T3dBrushAnimationRenderer::placeQuad(FBrush->width(), FBrush->height(), s.handle,
                                                        lerp(s.startRotation, s.endRotation),
                                                        lerp(s.startPosition, s.endPosition));
    FPreviewQuadShown = true;
    PreviewBox->update();
    ++FPreviewCount;
}

// Also called when no preview runs. The timer stops before editsChanged(), which would otherwise
// see an active preview and keep the button enabled whatever the settings are.
void TDlgCreate3DAnimation::stopPreview()
{
    FPreviewTimer.stop();
    btnPreview->setText(QStringLiteral("Preview"));
    FPreviewQuadShown = false;
    PreviewBox->update();
    editsChanged();
}

// Hands the renderer the settings as they are now. The controls are disabled after start() has
// succeeded, so a refused start leaves the dialog usable.
void TDlgCreate3DAnimation::startRender()
{
    if (FProject == nullptr || FBrush == nullptr || FRenderer.isRunning())
        return;
    stopPreview();
    if (!FRenderer.start(*FProject, *FBrush, settings()))
        return;
    setControlsEnabled(false);
    FRenderTimer.start();
}

// Renders one frame per tick while renderNextFrame() returns true. Once it returns false the
// dialog closes as accepted, also after a requested stop. finish() comes before accept(), because
// execute() frees the brush when exec() returns.
void TDlgCreate3DAnimation::renderTick()
{
    if (FRenderer.renderNextFrame())
        return;
    FRenderTimer.stop();
    FRenderer.finish();
    setControlsEnabled(true);
    accept();
}

// Reaches nested children too, such as the line edits inside the spin boxes. The dialog itself
// stays enabled, so Escape still arrives in keyPressEvent() while the controls are off.
void TDlgCreate3DAnimation::setControlsEnabled(bool enabled)
{
    for (QWidget* child : findChildren<QWidget*>())
        if (child != this && !child->inherits("QLabel"))
            child->setEnabled(enabled);
}

void TDlgCreate3DAnimation::keyPressEvent(QKeyEvent* event)
{
    // Escape stops a running preview or render and keeps the dialog open.
    if (event->key() == Qt::Key_Escape && (FRenderer.isRunning() || FPreviewTimer.isActive())) {
        if (FRenderer.isRunning())
            FRenderer.requestStop();
        else
            stopPreview();
        // The key is not passed on: QDialog answers Escape with reject(), which would close the
        // dialog along with the preview.
        event->accept();
        return;
    }
    TBaseDialog::keyPressEvent(event);
}

// Cancel and closing the window both end up here, as QDialog turns a close into reject(). During a
// render it asks for a stop and stays open, because renderTick() still needs the project and the
// brush.
void TDlgCreate3DAnimation::reject()
{
    if (FRenderer.isRunning()) {
        FRenderer.requestStop();
        return;
    }
    stopPreview();
    TBaseDialog::reject();
}

bool TDlgCreate3DAnimation::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && (watched == StartBox || watched == EndBox) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        editKeyFrame(watched == EndBox);
        return true;
    }
    // A widget may be painted just while its paint event is being delivered, which is the case
    // here. Returning true keeps the event from the box itself.
    if (event->type() == QEvent::Paint) {
        if (watched == StartBox)
            paintBox(StartBox, &FStartQuad);
        else if (watched == EndBox)
            paintBox(EndBox, &FEndQuad);
        else if (watched == PreviewBox)
            paintBox(PreviewBox, FPreviewQuadShown ? &FPreviewQuad : nullptr);
        else
            return TBaseDialog::eventFilter(watched, event);
        return true;
    }
    return TBaseDialog::eventFilter(watched, event);
}

void TDlgCreate3DAnimation::paintBox(QWidget* box, const TBrush3dPos* quad)
{
    QPainter painter(box);
    painter.fillRect(box->rect(), Qt::black);
    if (quad != nullptr && FProject != nullptr)
        DrawBrushWireFrame(painter, *quad, box->width(), box->height(), FProject->getWidth(), FProject->getHeight());
}

// Edits the six values of one key placement in a dialog of its own and copies them back on mrOk;
// another result leaves the fields alone. The handle is passed in but not read back.
void TDlgCreate3DAnimation::editKeyFrame(bool lastFrame)
{
    if (FProject == nullptr || FBrush == nullptr || FRenderer.isRunning())
        return;
    const T3dAnimationSettings s = settings();
    const int32_t frame = lastFrame ? s.lastFrame : s.firstFrame;
    // The key frame shows under the wire frame when the project has it.
    if (frame <= FProject->getFrameCount()) {
        // Frames count from 1: in a project of 10 frames, frame 10 can be shown and frame 11
        // cannot. The backup concerns the active frame, so it follows the switch.
        FProject->setActiveFrameIndex(frame);
        FProject->backupActiveFrameData();
        if (TAppEventQueue* queue = AppEventQueue())
            queue->process(std::make_unique<TUiUpdateEvent>(
                TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueAnimationSettings, ueColorPalettes}));
    }
    TDlgRotationPosition dialog(*FProject, FBrush->width(), FBrush->height(), this);
    dialog.FrameNr = frame;
    dialog.brushHandle3d = s.handle;
    QLineEdit* const keyEdits[] = {dialog.editPosX,      dialog.editPosY,      dialog.editPosZ,
                                   dialog.editRotationX, dialog.editRotationY, dialog.editRotationZ};
    // Fields 0 to 5 hold the first placement and 6 to 11 the last, both in the order of keyEdits.
    const size_t first = lastFrame ? 6 : 0;
    for (size_t i = 0; i < 6; ++i)
        keyEdits[i]->setText(edits[first + i]->text());
    if (dialog.exec() != mrOk)
        return;
    for (size_t i = 0; i < 6; ++i) {
        // With signals blocked, the six texts go in without running editsChanged() for each; the
        // call below does it once.
        const QSignalBlocker blocker(edits[first + i]);
        edits[first + i]->setText(keyEdits[i]->text());
    }
    editsChanged();
}
