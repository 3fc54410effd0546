/*
 * Gives a Qt window Escape handling, stored placement, on-screen correction and edges that snap to
 * other windows. Rectangles here are outer ones: getPosition reads the frame geometry, and
 * setPosition takes the frame margins off again before resizing the widget. A drag runs through
 * enterSizeMove, then moving or sizing for each step, then exitSizeMove, and each step is worked
 * out from the area and cursor saved at the start. loadPosition reads back the names that
 * savePosition writes, then pulls the window into reach. All forms share one main window pointer,
 * used for centring and exempt from that pull.
 */
#include "ui/common/base_form.h"

#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "platform/gui/key_state.h"
#include "platform/gui/window_manager_hints.h"
#include "ui/common/dialog_control_values.h"
#include "ui/common/form_translation.h"
#include "ui/common/screen_fitting.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QRect>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t SnapDistance = 10;
constexpr int ResizeRedrawDelayMs = 200;
// Parts of a window that stay inside the desktop or parent.
constexpr int64_t VisibleHeight = 32;
constexpr int64_t VisibleWidth = 64;

// The guarded pointer turns null when the main window is destroyed, so mainForm() then returns
// null instead of a dangling pointer.
QPointer<QWidget>& MainFormRef()
{
    static QPointer<QWidget> mainForm;
    return mainForm;
}

QEvent::Type AutomaticCloseEventType()
{
    // Registered once and kept: each registration yields a new number, so a second one would make
    // handleFormEvent miss the events that postAutomaticClose sends.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool Near(int32_t a, int32_t b)
{
    // Widened to 64 bits because the difference of two int32_t values can overflow. The limit is
    // inclusive: 100 and 110 are near, 100 and 111 are not.
    return std::llabs(static_cast<int64_t>(a) - b) <= SnapDistance;
}

bool InRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

bool Overlap(int32_t a1, int32_t a2, int32_t b1, int32_t b2)
{
    // The last test covers a range that encloses the other: for 0..100 against 20..30 neither end
    // of the first lies in the second, yet they overlap. Ranges that share just an end point count
    // as overlapping.
    return InRange(a1, b1, b2) || InRange(a2, b1, b2) || (a1 <= b1 && a2 >= b2);
}

bool HorizontalOverlap(const TRectangle& a, const TRectangle& b)
{
    return Overlap(a.left, a.getRight(), b.left, b.getRight());
}

bool VerticalOverlap(const TRectangle& a, const TRectangle& b)
{
    return Overlap(a.top, a.getBottom(), b.top, b.getBottom());
}

QString DialogsKey()
{
    return GetRegistryRootKey() + QStringLiteral("\\Dialogs");
}

} // namespace

TBaseForm::TBaseForm(QWidget& window) : FWindow(window)
{
    ResizeRedrawTimer.setInterval(ResizeRedrawDelayMs);
    ResizeRedrawTimer.setSingleShot(true);
    // The window is the context object, so the connection goes away with it.
    QObject::connect(&ResizeRedrawTimer, &QTimer::timeout, &FWindow, [this] { ensureScreenRange(); });
}

TBaseForm::~TBaseForm() = default;

void TBaseForm::setMainForm(QWidget* mainForm)
{
    MainFormRef() = mainForm;
}

QWidget* TBaseForm::mainForm()
{
    return MainFormRef().data();
}

void TBaseForm::FormCreate()
{
    TranslateForm(&FWindow);
    FLastCloseWasAutomatic = false;
}

void TBaseForm::FormClose()
{
    if (FCloseEventHandler)
        FCloseEventHandler(&FWindow);
}

void TBaseForm::FormKeyUp(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && FWindow.isModal() && FWindow.isVisible()) {
        event->accept();
        closeWithCancel();
        return;
    }
    // Ignoring the event makes handleFormEvent return false, which hands the release on to the
    // window's Qt class.
    event->ignore();
}

void TBaseForm::closeWithCancel()
{
    FWindow.close();
}

bool TBaseForm::handleFormEvent(QEvent* event)
{
    if (event->type() == AutomaticCloseEventType()) {
        closeAutomatically();
        return true;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape)
        return false;
    // Escape acts on release, and only for modal windows.
    if (event->type() == QEvent::KeyPress) {
        // The press is taken in non-modal windows too. Otherwise QDialog would reject the dialog
        // on the press itself, before the release is seen.
        key->accept();
        return true;
    }
    FormKeyUp(key);
    return key->isAccepted();
}

void TBaseForm::closeAutomatically()
{
    // Set before closing, so that a close handler can already read lastCloseWasAutomatic().
    FLastCloseWasAutomatic = true;
    FWindow.close();
}

void TBaseForm::postAutomaticClose(TBaseForm* form)
{
    // Qt owns the posted event and delivers it from the event loop, so the window closes after the
    // caller has returned. The form must not be null; if its window is destroyed first, Qt
    // discards the event.
    QCoreApplication::postEvent(&form->FWindow, new QEvent(AutomaticCloseEventType()));
}

void TBaseForm::loadFromRegistry(const QString& classifier)
{
    TRegIniFile reg(DialogsKey());
    LoadDialogControlValues(&FWindow, &reg, classifier);
}

void TBaseForm::storeToRegistry(const QString& classifier)
{
    TRegIniFile reg(DialogsKey());
    StoreDialogControlValues(&FWindow, &reg, classifier);
}

bool TBaseForm::isResizable() const
{
    // A window whose minimum and maximum sizes are equal is fixed. A frameless one counts as
    // resizable whatever its limits.
    return FWindow.windowFlags().testFlag(Qt::FramelessWindowHint) || FWindow.minimumSize() != FWindow.maximumSize();
}

void TBaseForm::loadPosition()
{
    {
        const TRegIniFile reg(DialogsKey());
        // Entries are named after the object name, such as "dlg.X.top" for a window called X, so
        // windows with equal object names share one placement.
        const QString name = QStringLiteral("dlg.") + FWindow.objectName();
        // Starting from the current rectangle lets a fixed-size window keep its size, as only its
        // corner is read below.
        TRectangle area = getPosition();
        const TPoint defaultPosition = getDefaultPosition();
        area.top = reg.ReadInteger(QString(), name + QStringLiteral(".top"), defaultPosition.y);
        area.left = reg.ReadInteger(QString(), name + QStringLiteral(".left"), defaultPosition.x);
        if (isResizable()) {
            const TPoint defaultSize = getDefaultSize();
            area.width = reg.ReadInteger(QString(), name + QStringLiteral(".width"), defaultSize.x);
            area.height = reg.ReadInteger(QString(), name + QStringLiteral(".height"), defaultSize.y);
        }
        setPosition(area);
    }
    // The stored place may lie on a screen that is no longer attached, so it is corrected after
    // being applied.
    ensureScreenRange();
}

void TBaseForm::savePosition()
{
    TRegIniFile reg(DialogsKey());
    const QString name = QStringLiteral("dlg.") + FWindow.objectName();
    const TRectangle area = getPosition();
    reg.WriteInteger(QString(), name + QStringLiteral(".left"), area.left);
    reg.WriteInteger(QString(), name + QStringLiteral(".top"), area.top);
    // The same test as in loadPosition, so a size is stored only where it would be read back.
    if (isResizable()) {
        reg.WriteInteger(QString(), name + QStringLiteral(".width"), area.width);
        reg.WriteInteger(QString(), name + QStringLiteral(".height"), area.height);
    }
}

TPoint TBaseForm::getDefaultPosition() const
{
    const TRectangle own = getPosition();
    QRect reference;
    if (const QWidget* main = mainForm())
        reference = main->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        reference = screen->availableGeometry(); // no main window yet: centre on the screen
    // Puts the centre of the window on the centre of the reference. For a 400 x 300 window and a
    // reference of 1920 x 1080 at 0,0 this gives 960 - 200 = 760 and 540 - 150 = 390. With neither
    // a main window nor a screen the reference is empty and the window is centred on the origin.
    return TPoint{reference.x() + reference.width() / 2 - own.width / 2,
                  reference.y() + reference.height() / 2 - own.height / 2};
}

TPoint TBaseForm::getDefaultSize() const
{
    const TRectangle own = getPosition();
    return TPoint{own.width, own.height};
}

TRectangle TBaseForm::getPosition() const
{
    const QRect frame = FWindow.frameGeometry();
    return TRectangle::fromValues(frame.x(), frame.y(), frame.width(), frame.height());
}

QMargins TBaseForm::knownFrameMargins() const
{
    const QRect frame = FWindow.frameGeometry();
    const QRect inner = FWindow.geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

QMargins TBaseForm::frameMargins() const
{
    const QMargins known = knownFrameMargins();
    const QWindow* handle = FWindow.windowHandle();
    // The known margins are final if they are not zero, if the window can have no frame (a child
    // or a frameless window), if there is no native window to ask about, or if it is already
    // exposed, where zero really means no frame.
    if (!known.isNull() || !FWindow.isWindow() || FWindow.windowFlags().testFlag(Qt::FramelessWindowHint)
        || handle == nullptr || handle->isExposed())
        return known;
    // Not on the screen yet: Qt learns of the frame only once it is drawn.
    return ExpectedFrameMargins(*handle);
}

QMargins TBaseForm::normalFrameMargins() const
{
    // Only setPosition updates these margins, so they stay zero for a window it has never placed.
    if (FWindow.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return FPlacedFrameMargins;
    return frameMargins();
}

void TBaseForm::setPosition(const TRectangle& position)
{
    // Returns before the placement is counted, so an ignored rectangle does not look like a
    // deliberate placement.
    if (position.isEmpty())
        return;
    notePlacement();
    const QMargins frame = frameMargins();
    FPlacedFrameMargins = frame;
    const QWindow* handle = FWindow.windowHandle();
    // Once Qt knows the frame, move() already refers to the frame's corner. Only a frame Qt has
    // not seen yet has to be allowed for separately.
    const QMargins unseenFrame = knownFrameMargins().isNull() ? frame : QMargins();
    FWindow.move(FrameCornerMoveTarget(QPoint(position.left, position.top), unseenFrame,
                                       handle == nullptr || WindowManagerPlacesFrameCorner(*handle)));
    // resize() takes the size without the frame: an outer width of 400 with borders of 4 on both
    // sides becomes 392. The lower bound of 1 holds when the frame alone uses up the rectangle.
    FWindow.resize(std::max(1, position.width - frame.left() - frame.right()),
                   std::max(1, position.height - frame.top() - frame.bottom()));
}

void TBaseForm::ensureScreenRange()
{
    if (&FWindow == mainForm())
        return;
    QRect area;
    if (!FWindow.isWindow() && FWindow.parentWidget()) {
        // A child's position is relative to its parent, so the parent's own rectangle, starting at
        // 0,0, is the matching area.
        area = FWindow.parentWidget()->rect();
    } else {
        // All screens are joined into one area, so a window that straddles two of them is left
        // where it is.
        for (const QScreen* screen : QGuiApplication::screens())
            area = area.united(screen->geometry());
    }
    // The sums below are done in 64 bits so that extreme stored coordinates cannot overflow them.
    const int64_t areaLeft = area.x();
    const int64_t areaTop = area.y();
    const int64_t areaRight = areaLeft + area.width();
    const int64_t areaBottom = areaTop + area.height();
    const TRectangle own = getPosition();
    // The top edge may not rise above the area, while the sides may hang out. In an area of 1920 x
    // 1080 at 0,0 a window 400 wide keeps its top within 0..1048 and its left within -336..1856,
    // so at least 64 of its columns remain inside.
    int64_t top = std::max<int64_t>(own.top, areaTop);
    if (top > areaBottom - VisibleHeight)
        top = areaBottom - VisibleHeight;
    int64_t left = own.left;
    if (left < areaLeft - own.width + VisibleWidth)
        left = areaLeft - own.width + VisibleWidth;
    if (left >= areaRight - VisibleWidth)
        left = areaRight - VisibleWidth;
    // Moves the widget directly instead of through setPosition: the size is kept and the
    // correction does not count as a placement.
    if (left != own.left || top != own.top)
        FWindow.move(static_cast<int>(left), static_cast<int>(top));
}

void TBaseForm::fitIntoAvailableArea()
{
    if (!FWindow.isWindow())
        return;
    const QRect available = AvailableScreenArea(FWindow);
    const TRectangle own = getPosition();
    const TRectangle fitted = FitRectangleIntoArea(
        own, TRectangle::fromValues(available.x(), available.y(), available.width(), available.height()));
    // A window that already fits is not placed again, which leaves its placement count unchanged.
    if (!fitted.equals(own))
        setPosition(fitted);
}

void TBaseForm::beginUpdate()
{
    // Only the outermost call freezes the window, and only a visible one; nested calls just raise
    // the count.
    if (FLockRefreshCount == 0 && FWindow.isVisible())
        FWindow.setUpdatesEnabled(false);
    ++FLockRefreshCount;
}

void TBaseForm::endUpdate()
{
    // An endUpdate without a matching beginUpdate does nothing, so the count cannot become
    // negative.
    if (FLockRefreshCount == 0)
        return;
    --FLockRefreshCount;
    if (FLockRefreshCount != 0)
        return;
    // Also when the window was hidden meanwhile, so it does not stay frozen.
    if (!FWindow.updatesEnabled())
        FWindow.setUpdatesEnabled(true);
    if (FWindow.isVisible())
        FWindow.repaint();
}

void TBaseForm::forceRealignment()
{
    const int originalWidth = FWindow.width();
    // Resizing to the current size would have no effect, so the width goes down by one and back to
    // make the layout run.
    FWindow.resize(originalWidth - 1, FWindow.height());
    FWindow.resize(originalWidth, FWindow.height());
}

bool TBaseForm::mouseOverWindow() const
{
    return FWindow.rect().contains(FWindow.mapFromGlobal(QCursor::pos()));
}

void TBaseForm::setFullyTransparent(bool flag)
{
    if (flag) {
        // A mask outside the window: nothing of it is drawn or receives the mouse.
        FWindow.setMask(QRegion(-1, -1, 1, 1));
        FFullyTransparent = true;
    } else {
        // Clears only a mask set here, so a window with a shape of its own keeps it when the flag
        // was not on.
        if (FFullyTransparent)
            FWindow.clearMask();
        FFullyTransparent = false;
    }
}

TRectangle TBaseForm::getSnapToArea(TFormSide formSide) const
{
    if (!FWindow.isVisible())
        return TRectangle::emptyRectangle();
    // For a window at 100,100 of 200 x 50 the strips lie at y = 99, x = 99, y = 150 and x = 300.
    // The top and left strips are one pixel before the window, the other two start right after it;
    // the +1 terms in the snapping code make up for that.
    const TRectangle t = getPosition();
    switch (formSide) {
    case fsTop: return TRectangle::fromValues(t.left, t.top - 1, t.width, 1);
    case fsLeft: return TRectangle::fromValues(t.left - 1, t.top, 1, t.height);
    case fsBottom: return TRectangle::fromValues(t.left, t.top + t.height, t.width, 1);
    case fsRight: return TRectangle::fromValues(t.left + t.width, t.top, 1, t.height);
    }
    return TRectangle::emptyRectangle();
}

TRectangle TBaseForm::getSnapPosOnMove(const TRectangle& initialArea, TFormSides sideLimit) const
{
    TRectangle area = initialArea;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // TBaseForm is not a QWidget, so the cast crosses from the widget to its form part and
        // yields null for windows without one.
        const auto* form = dynamic_cast<const TBaseForm*>(widget);
        // The result for one target is the input for the next, so a window can take its horizontal
        // place from one target and its vertical place from another.
        if (form && form != this && form->FSnapTarget)
            area = getSnapPosOnMove(area, form, sideLimit);
    }
    return area;
}

TRectangle TBaseForm::getSnapPosOnMove(const TRectangle& initialArea, const TBaseForm* targetForm,
                                       TFormSides sideLimit) const
{
    TRectangle w = initialArea;
    if (!targetForm || !targetForm->FSnapTarget || targetForm == this)
        return w;
    const TRectangle t = targetForm->getPosition();
    // Side by side (left/right) or stacked (top/bottom) with the target.
    const auto sideBySide = [&] { return Near(w.left, t.getRight()) || Near(w.getRight(), t.left); };
    const auto stacked = [&] { return Near(w.top, t.getBottom()) || Near(w.getBottom(), t.top); };
    for (const TFormSide side : {fsTop, fsLeft, fsBottom, fsRight}) {
        if (!(sideLimit & sideBit(side)))
            continue;
        const TRectangle s = targetForm->getSnapToArea(side);
        if (s.isEmpty())
            continue;
        switch (side) {
        case fsTop:
            // Docks above the target: with its top at 100 the strip is at 99, and a window 50 high
            // gets top 99 - 50 + 1 = 50, ending right where the target begins.
            if (Near(s.top, w.getBottom()) && HorizontalOverlap(w, s))
                w.top = s.top - w.height + 1;
            // Lines up the two top edges, which only makes sense for a window standing next to the
            // target.
            if (Near(s.top, w.top) && sideBySide())
                w.top = s.top + 1;
            break;
        case fsLeft:
            if (Near(s.left, w.getRight()) && VerticalOverlap(w, s))
                w.left = s.left - w.width + 1;
            if (Near(s.left, w.left) && stacked())
                w.left = s.left + 1;
            break;
        case fsBottom:
            // The strip starts right below the target, so its top is taken without a correction.
            if (Near(s.top, w.top) && HorizontalOverlap(w, s))
                w.top = s.top;
            // Lines up the bottom edges: with the strip at 150, a window 30 high gets top 120.
            if (Near(s.top, w.getBottom()) && sideBySide())
                w.top = s.top - w.height;
            break;
        case fsRight:
            if (Near(s.left, w.left) && VerticalOverlap(w, s))
                w.left = s.left;
            if (Near(s.left, w.getRight()) && stacked())
                w.left = s.left - w.width;
            break;
        }
    }
    return w;
}

TRectangle TBaseForm::getSnapPosOnSizing(const TRectangle& initialArea, TFormSides sizingEdges) const
{
    TRectangle area = initialArea;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const auto* form = dynamic_cast<const TBaseForm*>(widget);
        if (form && form != this && form->FSnapTarget)
            area = getSnapPosOnSizing(area, form, sizingEdges);
    }
    return area;
}

TRectangle TBaseForm::getSnapPosOnSizing(const TRectangle& initialArea, const TBaseForm* targetForm,
                                         TFormSides sizingEdges) const
{
    TRectangle r = initialArea;
    // The unchanged input gives the opposite edge a fixed reference while r is being adjusted.
    const TRectangle& i = initialArea;
    if (!targetForm || !targetForm->FSnapTarget || targetForm == this)
        return r;
    TFormSides free = sizingEdges;
    // Each dragged edge snaps at most once per target.
    const auto take = [&free](TFormSide edge) { return (free & sideBit(edge)) != 0; };
    const auto release = [&free](TFormSide edge) { free = static_cast<TFormSides>(free & ~sideBit(edge)); };
    for (const TFormSide side : {fsLeft, fsTop, fsRight, fsBottom}) {
        const TRectangle s = targetForm->getSnapToArea(side);
        if (s.isEmpty())
            continue;
        // Stacked with the strip (vertical sides) or beside it (horizontal sides).
        const bool stacked = Near(r.getBottom(), s.top) || Near(r.top, s.getBottom());
        const bool sideBySide = Near(r.left, s.getRight()) || Near(r.getRight(), s.left);
        switch (side) {
        case fsLeft:
            // The dragged right edge stops at the target's left: with the target at 500 the strip
            // is at 499, and a window starting at 200 becomes 499 - 200 + 1 = 300 wide.
            if (take(fsRight) && Near(s.left, r.getRight()) && VerticalOverlap(r, s)) {
                r.width = s.left - i.left + 1;
                release(fsRight);
            }
            if (take(fsLeft) && Near(s.left, r.left) && (Near(r.getBottom(), s.top) || Near(r.top, s.getBottom()))) {
                // The width must change before left is overwritten, as it needs the old value.
                // With r.left at 505 and the strip at 499 the width grows by 5 and left becomes
                // 500, so the right edge stays put.
                r.width += r.left - (s.left + 1);
                r.left = s.left + 1;
                release(fsLeft);
            }
            break;
        case fsTop:
            if (take(fsBottom) && Near(s.top, r.getBottom()) && HorizontalOverlap(r, s)) {
                r.height = s.top - i.top + 1;
                release(fsBottom);
            }
            if (take(fsTop) && Near(s.top, r.top) && (Near(r.left, s.getRight()) || Near(r.getRight(), s.left))) {
                // As for the left edge, the height takes up the shift first, which keeps the
                // bottom edge in place.
                r.height += r.top - (s.top + 1);
                r.top = s.top + 1;
                release(fsTop);
            }
            break;
        case fsRight:
            if (take(fsLeft) && Near(s.left, r.left) && VerticalOverlap(r, s)) {
                r.width = i.getRight() - s.left + 1;
                r.left = s.left;
                release(fsLeft);
            }
            // Lines up the right edges: with the strip at 800, a window starting at 200 becomes
            // 600 wide.
            if (take(fsRight) && Near(s.left, r.getRight()) && stacked) {
                r.width = s.left - i.left;
                release(fsRight);
            }
            break;
        case fsBottom:
            if (take(fsTop) && Near(s.top, r.top) && HorizontalOverlap(r, s)) {
                r.height = i.getBottom() - s.top + 1;
                r.top = s.top;
                release(fsTop);
            }
            if (take(fsBottom) && Near(s.top, r.getBottom()) && sideBySide) {
                r.height = s.top - i.top;
                release(fsBottom);
            }
            break;
        }
    }
    return r;
}

void TBaseForm::adjustClientHeight()
{
    FWindow.resize(FWindow.width(), GetChildrenBottom(&FWindow));
}

void TBaseForm::enterSizeMove(const QPoint& cursor)
{
    // Counted when the drag starts, so even a drag that ends where it began is a placement.
    notePlacement();
    FSizeMoveStartArea = getPosition();
    FCursorPosOnMoveStart = cursor;
}

void TBaseForm::moving(const QPoint& cursor, TRectangle& proposed)
{
    // With snapping off or Ctrl held, the caller's proposed rectangle stays as it was passed in.
    if (!FAllowSnapping || IsControlHeld())
        return;
    // Built from the start of the drag and not from the last proposal: a snapped window would
    // otherwise stick, while here it comes free once the cursor has carried it more than 10 pixels
    // off. From a left of 100, a cursor going from 500 to 530 gives 130.
    TRectangle area = FSizeMoveStartArea;
    area.left += cursor.x() - FCursorPosOnMoveStart.x();
    area.top += cursor.y() - FCursorPosOnMoveStart.y();
    proposed = getSnapPosOnMove(area, AllSides);
}

void TBaseForm::sizing(const QPoint& cursor, TFormSides draggedEdges, TRectangle& proposed)
{
    if (!FAllowSnapping || IsControlHeld())
        return;
    const int32_t dx = cursor.x() - FCursorPosOnMoveStart.x();
    const int32_t dy = cursor.y() - FCursorPosOnMoveStart.y();
    TRectangle area = FSizeMoveStartArea;
    // Dragging the left or top edge changes both position and size, so the opposite edge stands
    // still: a dx of 20 adds 20 to left and takes 20 from the width.
    if (draggedEdges & sideBit(fsLeft)) {
        area.left += dx;
        area.width -= dx;
    }
    if (draggedEdges & sideBit(fsRight))
        area.width += dx;
    if (draggedEdges & sideBit(fsTop)) {
        area.top += dy;
        area.height -= dy;
    }
    if (draggedEdges & sideBit(fsBottom))
        area.height += dy;
    area = getSnapPosOnSizing(area, draggedEdges);
    // The size limits come after snapping, so they win over a snapped edge. Zero is Qt's default
    // for no minimum and QWIDGETSIZE_MAX the one for no maximum.
    if (FWindow.minimumWidth() != 0 && area.width < FWindow.minimumWidth())
        area.width = FWindow.minimumWidth();
    if (FWindow.minimumHeight() != 0 && area.height < FWindow.minimumHeight())
        area.height = FWindow.minimumHeight();
    if (FWindow.maximumWidth() != QWIDGETSIZE_MAX && area.width > FWindow.maximumWidth())
        area.width = FWindow.maximumWidth();
    if (FWindow.maximumHeight() != QWIDGETSIZE_MAX && area.height > FWindow.maximumHeight())
        area.height = FWindow.maximumHeight();
    proposed = area;
}

void TBaseForm::exitSizeMove()
{
    // Starting a running timer restarts it, so after several drags in quick succession
    // ensureScreenRange runs once, 200 ms after the last one.
    ResizeRedrawTimer.start();
}
