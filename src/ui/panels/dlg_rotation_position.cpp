/*
 * Lets the user place a brush in 3D by typing six numbers or by dragging in a preview. Data runs
 * both ways: updateedits reads the edits into FDeltaPosition3d and FDeltaRotation3d, while dragTo
 * computes one of the two from the mouse and showValues writes both back to the edits. Either way
 * calculateWireFramePosition places the brush afresh and the preview is repainted. Painting and
 * mouse input of the preview run through eventFilter, and FormShow has to set the preview's scale
 * before a drag can be converted.
 */
#include "ui/panels/dlg_rotation_position.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/pixel_types.h"
#include "base/rectangle.h"
#include "canvas/screen_bitmap.h"
#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "model/project/project.h"
#include "model/render/layer_renderer.h"

namespace {

// Depth changes this much faster than the screen axes while dragging.
constexpr int32_t DepthSpeed = 5;

double EditValue(const QLineEdit* edit)
{
    // Empty or half-typed text such as a lone minus sign does not parse and counts as 0, so the
    // preview can follow each keystroke.
    bool ok = false;
    const double value = edit->text().toDouble(&ok);
    return ok ? value : 0;
}

int32_t Trunc(double value)
{
    // Cuts toward zero, 2.7 to 2 and -2.7 to -2, so a drag gives the same amount in either
    // direction. The value must fit in an int32_t.
    return static_cast<int32_t>(std::trunc(value));
}

} // namespace

// Adds a drag, already in project units, to the position held when the button went down. Screen y
// grows downward, so dy is subtracted to make an upward drag raise y: with daXY, a start of (0,
// 10, 0) and a drag of dx 3, dy -4 give (3, 14, 0). With daZ the same dx of 3 moves z by 15,
// through DepthSpeed.
TPoint3 DraggedPosition(TWireFrameDragAxes axes, const TPoint3& start, int32_t dx, int32_t dy)
{
    TPoint3 p = start;
    switch (axes) {
    case daXY: p.x += dx; p.y -= dy; break;
    case daXZ: p.x += dx; p.z -= DepthSpeed * dy; break;
    case daZY: p.z += dx; p.y -= DepthSpeed * dy; break;
    case daX: p.x += dx; break;
    case daY: p.y -= dy; break;
    case daZ: p.z += DepthSpeed * dx; break;
    }
    return p;
}

// Unlike the position, each unit of drag changes a rotation value by exactly one, with no
// DepthSpeed. With daXY, dx 30 and dy -10 add 10 to x and 30 to y. daZY is the one case that takes
// z from dy, since dx already drives y there.
TPoint3 DraggedRotation(TWireFrameDragAxes axes, const TPoint3& start, int32_t dx, int32_t dy)
{
    TPoint3 r = start;
    switch (axes) {
    case daXY: r.x -= dy; r.y += dx; break;
    case daXZ: r.x -= dy; r.z += dx; break;
    case daZY: r.z += dy; r.y += dx; break;
    case daX: r.x -= dy; break;
    case daY: r.y += dx; break;
    case daZ: r.z += dx; break;
    }
    return r;
}

void DrawBrushWireFrame(QPainter& painter, const TBrush3dPos& quad, int32_t boxWidth, int32_t boxHeight,
                        int32_t projectWidth, int32_t projectHeight)
{
    const int32_t focalLength = Brush3dFocalLength();
    if (!quad.isVisible(focalLength))
        return;
    const double sx = double(boxWidth) / std::max(1, projectWidth);
    const double sy = double(boxHeight) / std::max(1, projectHeight);
    const TBrush2dPos p = quad.to2d(focalLength);
    // Moves the origin from the centre of the box to its top left corner and flips y. For a 320 x
    // 200 project in a 640 x 400 box both scales are 2, and the point (10, 20) lands on (20 + 320,
    // -40 + 200) = (340, 160).
    const auto at = [&](const TFloatPoint& q) {
        return QPoint(int(q.Fx * sx + boxWidth / 2.0), int(-q.Fy * sy + boxHeight / 2.0));
    };
    // The top and right edges and the facing direction in white, the rest in cyan.
    painter.setPen(Qt::white);
    painter.drawLine(at(p.topLeft), at(p.topRight));
    painter.drawLine(at(p.topRight), at(p.bottomRight));
    painter.drawLine(at(p.center), at(p.centerFrontDirection));
    painter.setPen(QColor(0, 0xFF, 0xFF));
    painter.drawLine(at(p.bottomRight), at(p.bottomLeft));
    painter.drawLine(at(p.bottomLeft), at(p.topLeft));
    painter.drawLine(at(p.topLeft), at(p.bottomRight));
    painter.drawLine(at(p.topRight), at(p.bottomLeft));
}

TDlgRotationPosition::TDlgRotationPosition(TProject& project, int32_t brushWidth, int32_t brushHeight,
                                           QWidget* parent)
    : TBaseDialog(parent), FProject(project)
{
    setObjectName(QStringLiteral("DlgRotationPosition"));
    setWindowTitle(QStringLiteral("Position/Rotation"));
    FCenteredPreviewBrushPos3d = TBrush3dPos::from(brushWidth, brushHeight);
    auto* layout = new QVBoxLayout(this);
    PaintBox = new QWidget(this);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    // The preview is a plain QWidget; this filter gives it its painting and mouse handling without
    // a subclass.
    PaintBox->installEventFilter(this);
    PaintBox->setMouseTracking(false);
    layout->addWidget(PaintBox, 1, Qt::AlignCenter);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("panelBottom"));
    auto* controls = new QGridLayout(bottom);
    PosCheck = new QRadioButton(QStringLiteral("Position"), bottom);
    PosCheck->setObjectName(QStringLiteral("PosCheck"));
    PosCheck->setChecked(true);
    RotCheck = new QRadioButton(QStringLiteral("Rotation"), bottom);
    RotCheck->setObjectName(QStringLiteral("RotCheck"));
    controls->addWidget(PosCheck, 0, 0);
    controls->addWidget(RotCheck, 1, 0);
    const auto edit = [&](const char* name, int row, int column) {
        auto* e = new QLineEdit(QStringLiteral("0"), bottom);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(5);
        e->installEventFilter(this);
        controls->addWidget(e, row, column);
        // Connected after the edit got its first text: an earlier signal would run updateedits
        // while the pointers to the later edits are not yet set.
        connect(e, &QLineEdit::textChanged, this, [this] { updateedits(); });
        connect(e, &QLineEdit::returnPressed, this, [this] { updateedits(); });
        return e;
    };
    editPosX = edit("editPosX", 0, 1);
    editPosY = edit("editPosY", 0, 2);
    editPosZ = edit("editPosZ", 0, 3);
    editRotationX = edit("editRotationX", 1, 1);
    editRotationY = edit("editRotationY", 1, 2);
    editRotationZ = edit("editRotationZ", 1, 3);

    auto* axes = new QHBoxLayout();
    auto* axisGroup = new QButtonGroup(this);
    const char* const Names[] = {"btnControlXY", "btnControlXZ", "btnControlZY",
                                 "btnControlX",  "btnControlY",  "btnControlZ"};
    const char* const Captions[] = {"XY", "XZ", "ZY", "X", "Y", "Z"};
    // The index of a button is the TWireFrameDragAxes value it stands for, since dragAxes casts it
    // back. Names and Captions have to keep the order of the enum.
    for (size_t i = 0; i < axisButtons.size(); ++i) {
        auto* button = new QToolButton(bottom);
        button->setObjectName(QString::fromLatin1(Names[i]));
        button->setText(QString::fromLatin1(Captions[i]));
        button->setCheckable(true);
        axisGroup->addButton(button, int(i));
        axes->addWidget(button);
        axisButtons[i] = button;
    }
    axisButtons[daXY]->setChecked(true);
    controls->addLayout(axes, 2, 0, 1, 4);
    checkBoxShowFrame = new QCheckBox(QStringLiteral("Show Frame"), bottom);
    checkBoxShowFrame->setObjectName(QStringLiteral("checkBoxShowFrame"));
    controls->addWidget(checkBoxShowFrame, 3, 0, 1, 2);
    OKBtn = new QPushButton(QStringLiteral("Ok"), bottom);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), bottom);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    controls->addWidget(OKBtn, 3, 2);
    controls->addWidget(CancelBtn, 3, 3);
    layout->addWidget(bottom, 0, Qt::AlignHCenter);

    connect(checkBoxShowFrame, &QCheckBox::clicked, this, [this](bool checked) {
        AppPresets.showFrameIn3dAnimationCreator = checked;
        PaintBox->update();
    });
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

TDlgRotationPosition::~TDlgRotationPosition() = default;

void TDlgRotationPosition::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    FormShow();
}

void TDlgRotationPosition::FormShow()
{
    {
        const QSignalBlocker blocker(checkBoxShowFrame);
        checkBoxShowFrame->setChecked(AppPresets.showFrameIn3dAnimationCreator);
    }
    // A key frame the project does not have yet has nothing to show.
    const bool frameExists = FrameNr <= FProject.getFrameCount();
    // click() is used instead of setChecked(false) so that the handler runs and the preset is
    // cleared too. It has to come before setEnabled, since a disabled box ignores click().
    if (!frameExists && checkBoxShowFrame->isChecked())
        checkBoxShowFrame->click();
    checkBoxShowFrame->setEnabled(frameExists);

    // The project at its own size when the screen holds it, else scaled to fit.
    const int32_t width = std::max(1, FProject.getWidth());
    const int32_t height = std::max(1, FProject.getHeight());
    const QWidget* bottom = findChild<QWidget*>(QStringLiteral("panelBottom"));
    const int32_t bottomHeight = bottom->sizeHint().height();
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, width + 16, height + 400);
    QSize box(width, height);
    // For a 1920 x 1080 project, a work area of 1366 x 728 and controls 120 high, the room is 1350
    // x 560. At full width the height would be 759, which is too much, so the height decides and
    // the box becomes 995 x 560. The max calls keep each side at 1 or more, even for extreme
    // shapes.
    if (work.width() < width || work.height() < height + bottomHeight + 48) {
        const double aspect = double(width) / height;
        const int32_t roomWidth = std::max(1, work.width() - 16);
        const int32_t roomHeight = std::max(1, work.height() - bottomHeight - 48);
        if (Trunc(roomWidth / aspect) <= roomHeight)
            box = QSize(roomWidth, std::max(1, Trunc(roomWidth / aspect)));
        else
            box = QSize(std::max(1, Trunc(aspect * roomHeight)), roomHeight);
    }
    PaintBox->setFixedSize(box);
    // Box pixels per project pixel. Neither can be 0, as both sides of the box are at least 1, so
    // dragTo can divide by them.
    FBrushWireFrameScaleX = double(box.width()) / width;
    FBrushWireFrameScaleY = double(box.height()) / height;
    updateedits();
}

void TDlgRotationPosition::updateedits()
{
    FDeltaPosition3d = {EditValue(editPosX), EditValue(editPosY), EditValue(editPosZ)};
    FDeltaRotation3d = {EditValue(editRotationX), EditValue(editRotationY), EditValue(editRotationZ)};
    calculateWireFramePosition();
    PaintBox->update();
}

void TDlgRotationPosition::calculateWireFramePosition()
{
    // Starts from the centred quad each time rather than from the last result, so repeated edits
    // and drags do not pile up.
    FFinalBrushPosition3d = FCenteredPreviewBrushPos3d.place(brushHandle3d, FDeltaRotation3d, FDeltaPosition3d);
}

TWireFrameDragAxes TDlgRotationPosition::dragAxes() const
{
    for (size_t i = 0; i < axisButtons.size(); ++i)
        if (axisButtons[i]->isChecked())
            return TWireFrameDragAxes(i);
    return daXY;
}

void TDlgRotationPosition::dragTo(const QPoint& mouse)
{
    // Measured from the press point and added to the values stored at the press, not to those of
    // the previous move, so the fractions cut off by Trunc do not add up over a long drag. At a
    // scale of 0.5, 30 mouse pixels become 60 project units.
    const int32_t dx = Trunc((mouse.x() - FMouseDragStart.x()) / FBrushWireFrameScaleX);
    const int32_t dy = Trunc((mouse.y() - FMouseDragStart.y()) / FBrushWireFrameScaleY);
    if (RotCheck->isChecked())
        FDeltaRotation3d = DraggedRotation(dragAxes(), FRotationDragStartValue, dx, dy);
    else
        FDeltaPosition3d = DraggedPosition(dragAxes(), FPositionDragStartValue, dx, dy);
    showValues();
    calculateWireFramePosition();
    PaintBox->update();
}

void TDlgRotationPosition::showValues()
{
    const std::pair<QLineEdit*, double> shown[] = {
        {editPosX, FDeltaPosition3d.x},      {editPosY, FDeltaPosition3d.y},      {editPosZ, FDeltaPosition3d.z},
        {editRotationX, FDeltaRotation3d.x}, {editRotationY, FDeltaRotation3d.y}, {editRotationZ, FDeltaRotation3d.z}};
    for (const auto& [edit, value] : shown) {
        // Without the blocker each changed text would run updateedits, which reads all six edits
        // back while some still show the old numbers.
        const QSignalBlocker blocker(edit);
        edit->setText(QString::number(value));
    }
}

void TDlgRotationPosition::renderPreview(QPainter& painter)
{
    const QRect box = PaintBox->rect();
    if (checkBoxShowFrame->isChecked() && FrameNr <= FProject.getFrameCount()) {
        // Composed when first needed and then kept, so the repaints during a drag only draw the
        // finished image. If resize fails the pointer stays null, the box is painted black and the
        // next paint tries again.
        if (FScreenBitmap == nullptr) {
            // Composed onto white, so the frame shows opaque whatever the layers hold.
            auto bitmap = std::make_unique<TScreenBitmap>();
            if (bitmap->resize(FProject.getWidth(), FProject.getHeight(), false)) {
                bitmap->fill(TPixel::fromDword(0xFFFFFFFF));
                TLayerRenderer renderer(&FProject);
                renderer.renderElements = TLayerRenderElements{lrePixels, lreEffects};
                renderer.layerSelection = flsVisible;
                renderer.frameIndex = FProject.getActiveFrameIndex();
                renderer.additive = true;
                renderer.render(*bitmap, FProject.getSizeAsRectangle(), 0, 0);
                FScreenBitmap = std::move(bitmap);
            }
        }
        if (FScreenBitmap != nullptr)
            painter.drawImage(box, FScreenBitmap->image());
        else
            painter.fillRect(box, Qt::black);
    } else {
        painter.fillRect(box, Qt::black);
    }
    DrawBrushWireFrame(painter, FFinalBrushPosition3d, box.width(), box.height(), FProject.getWidth(),
                       FProject.getHeight());
}

bool TDlgRotationPosition::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PaintBox) {
        // Returning true ends the event here, so PaintBox's own handlers do not see it. Other
        // event types go on to the base class.
        switch (event->type()) {
        case QEvent::Paint: {
            QPainter painter(PaintBox);
            renderPreview(painter);
            return true;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                FMouseDragStart = mouse->position().toPoint();
                // Both start values are taken, since dragTo looks at RotCheck on each move to
                // decide which one to use.
                FPositionDragStartValue = FDeltaPosition3d;
                FRotationDragStartValue = FDeltaRotation3d;
            }
            return true;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons().testFlag(Qt::LeftButton))
                dragTo(mouse->position().toPoint());
            return true;
        }
        default: break;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Entering an edit chooses what a drag changes.
        if (watched == editPosX || watched == editPosY || watched == editPosZ)
            PosCheck->setChecked(true);
        else if (watched == editRotationX || watched == editRotationY || watched == editRotationZ)
            RotCheck->setChecked(true);
    }
    // Focus events pass through here too: they are only watched, and the edit still has to handle
    // them itself.
    return TBaseDialog::eventFilter(watched, event);
}
