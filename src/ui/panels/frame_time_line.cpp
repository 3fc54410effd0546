/*
 * Draws a strip of numbered frame boxes for the project's time line and turns mouse, scroll bar
 * and menu input into changes of active frame, selection, frame order and playback range.
 * paintTimeLine lays the strip out and renders it into FImage, and paintEvent merely copies that
 * image, so code that changes what the strip shows has to call paintTimeLine; a bare update()
 * would show the old picture. The first shown frame, the selection and the last followed frame
 * live in the project's time line, not in the widget. The project arrives through
 * updateFromProject, and initialize has to run once the strip sits in its window, because the
 * scroll bar is created there.
 */
#include "ui/panels/frame_time_line.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

#include "canvas/input_utils.h"
#include "core/app_event_queue.h"
#include "core/keyboard_shortcuts.h"
#include "core/preferences.h"
#include "core/ui_events.h"
#include "model/color/color_processing.h"
#include "model/history/frame_structure_operations.h"
#include "model/history/operation_history.h"
#include "model/history/processed_operation.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_parts.h"
#include "model/project/time_line.h"
#include "tools/framework/processing_util.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/dialogs/time_line_dialogs.h"
#include "ui/panels/frame_number_glyphs.h"

namespace {

// The bars' colours.
const QColor PlayedFrameColor(0, 192, 0);
const QColor MainKeyFrameColor(255, 0, 0);
const QColor PlaybackRangeColor(0, 192, 0);
const QColor AudioStartColor(75, 7, 247);
const QColor FloatingSelectionColor(240, 240, 0);
const QColor DragTargetColor(0, 128, 0);

// A drag or a scrub needs more than this many pixels.
constexpr int DragThreshold = 5;
constexpr int ScrollBarHeight = 20;

// Posted after a drag or a reversal, which change the frames themselves; changes of the playback
// range post ueAnimationSettings alone.
const TUiUpdateElementsSet FrameRefresh{ueActiveFramePixelDisplay, ueAnimationSettings, ueColorPalettes};

// Key-frame colours are kept as 0x00BBGGRR.
QColor ColorOfValue(uint32_t bgr)
{
    // The lowest byte is red: 0x0000C0FF gives red 255, green 192 and blue 0.
    return {static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF)};
}

// The queue takes ownership of the event. Without a queue the request is dropped silently.
void PostUpdate(TUiUpdateElementsSet elements)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->enqueue(std::make_unique<TUiUpdateEvent>(elements));
}

// One row of the popup menu. A row whose name is null stands for a separator, so loops over the
// table test the name before they read anything else.
struct TActionEntry
{
    // Becomes the action's object name, which action() searches for.
    const char* name;
    const char* caption;
    // Shown as the action's tool tip; an empty text is passed on as it is.
    const char* hint;
    // The main-window command whose key the action shows.
    const char* command;
};

// The order here is the order in the menu. The names have to match the strings given to action()
// elsewhere, as its callers use the result without testing it for null.
const TActionEntry ActionEntries[] = {
    {"ActionDelete", "Delete Frame(s)", "", "miDeleteFrame"},
    {"ActionInsertFrameCopy", "Insert Frame Copy", "Insert a copy of the current Frame right after it",
     "miInsertFrame"},
    {"ActionInsertEmptyFrame", "Insert empty Frame", "", "miInsertEmptyFrame"},
    {nullptr, nullptr, nullptr, nullptr},
    {"ActionSelectAllFrames", "Select all", "", "shortCutSelectAllFrames"},
    {"ActionSelectNone", "Select none", "", "shortCutSelectNoFrames"},
    {nullptr, nullptr, nullptr, nullptr},
    {"ActionSetAsPlaybackLimit", "Set as Playback Limit", "Define selected Frame Range as Playback Limit",
     "shortCutSetAsPlaybackLimit"},
    {"ActionResetPlaybackLimit", "Reset Playback Limit", "Reset Playback Limit to include all Frames",
     "shortCutResetPlaybackLimit"},
    {"miLimitNavigation", "Limit Navigation", "Limits the previous/next Frame functions to the Playback Limit or Frame Selection",
     nullptr},
    {"miAutoRewind", "Auto rewind", "Rewind to Playback Start Frame after manual Stop. Shift + ESC always rewinds",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {"ActionReverse", "Reverse Frames", "Reverse Order of selected Frames in all Layers", "shortCutReverseFrames"},
    {nullptr, nullptr, nullptr, nullptr},
    {"ActionToggleKeyFrame", "Toggle Key Frame", "Define or undefine a Key Frame", "miToggleKeyFrame"},
    {"ActionKeyFrameProperties", "Key Frame Settings...", "", "shortCutKeyFrameProperties"},
    {nullptr, nullptr, nullptr, nullptr},
    {"actionEditAudio", "Audio Track...", "", "shortCutAudioTrackSettings"},
};

} // namespace

// The actions are created before the event handler is installed, because that handler calls
// updateShortcuts, which looks up the actions by name.
TFrameTimeLine::TFrameTimeLine(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameTimeLine"));
    // Without tracking, moves would arrive only while a button is held, and updateHint could not
    // follow a hovering pointer.
    setMouseTracking(true);
    setMinimumHeight(TTimeLineLayout::BaseHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // paintEvent covers the widget with FImage, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FFont = QFont(QStringLiteral("Tahoma"), 8, QFont::Bold);
    createActions();
    installEventHandler();
}

TFrameTimeLine::~TFrameTimeLine()
{
    // The handler's callbacks hold this pointer, so it has to leave the queue before the strip is
    // gone. FEventHandler is set only when a queue existed at construction.
    if (FEventHandler != nullptr)
        if (TAppEventQueue* queue = AppEventQueue())
            queue->removeHandler(FEventHandler);
    // The scroll bar belongs to the window, which may outlive the strip.
    if (FScrollbar != nullptr) {
        // The filter and the connections go first, so that deleting the bar calls nothing in a
        // strip that is itself being destroyed. If the window deleted the bar earlier, the
        // destroyed handler has already set FScrollbar to null and this block is skipped.
        FScrollbar->removeEventFilter(this);
        FScrollbar->disconnect(this);
        delete FScrollbar;
    }
}

QSize TFrameTimeLine::sizeHint() const
{
    return {200, TTimeLineLayout::BaseHeight};
}

// Builds the menu from the table, then attaches behaviour by name. Most handlers test FProject
// themselves or call a method that does, since the menu exists without a project too.
void TFrameTimeLine::createActions()
{
    FPopupMenu = new QMenu(this);
    FPopupMenu->setObjectName(QStringLiteral("popupMenu"));
    for (const TActionEntry& entry : ActionEntries) {
        if (entry.name == nullptr) {
            FPopupMenu->addSeparator();
            continue;
        }
        QAction* item = FPopupMenu->addAction(QString::fromLatin1(entry.caption));
        item->setObjectName(QString::fromLatin1(entry.name));
        item->setToolTip(QString::fromLatin1(entry.hint));
        // The keys act through the main window; here they only show.
        item->setShortcutContext(Qt::WidgetShortcut);
    }
    // The strip is the connection's context object, so the connection ends with the strip.
    const auto on = [this](const char* name, auto handler) {
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    on("ActionDelete", [this] {
        if (FProject != nullptr)
            TProcessingUtil::DeleteSelectedFrames(*FProject);
    });
    on("ActionInsertFrameCopy", [this] {
        if (FProject != nullptr)
            TProcessingUtil::InsertFramesAfterActive(*FProject, 1, true);
    });
    on("ActionInsertEmptyFrame", [this] {
        if (FProject != nullptr)
            TProcessingUtil::InsertFramesAfterActive(*FProject, 1, false);
    });
    on("ActionSelectAllFrames", [this] { selectAllFrames(); });
    on("ActionSelectNone", [this] { selectNoFrames(); });
    on("ActionSetAsPlaybackLimit", [this] { setAsPlaybackLimit(); });
    on("ActionResetPlaybackLimit", [this] { resetPlaybackLimit(); });
    on("ActionReverse", [this] { reverseFrames(); });
    on("ActionToggleKeyFrame", [this] {
        if (FProject != nullptr) {
            FProject->timeLine()->toggleKeyFrames();
            paintTimeLine();
        }
    });
    on("ActionKeyFrameProperties", [this] { editKeyFrame(); });
    on("actionEditAudio", [this] { editAudio(); });
    QAction* limit = action(QStringLiteral("miLimitNavigation"));
    QAction* rewind = action(QStringLiteral("miAutoRewind"));
    limit->setCheckable(true);
    rewind->setCheckable(true);
    // The two checkable items write straight to the application presets; popupMenuPopup does the
    // reverse and loads the presets into the items before the menu shows.
    connect(limit, &QAction::toggled, this, [](bool on) { AppPresets.limitFrameNavigation = on; });
    connect(rewind, &QAction::toggled, this, [](bool on) { AppPresets.autoRewindAfterPlaybackStop = on; });
    connect(FPopupMenu, &QMenu::aboutToShow, this, [this] { popupMenuPopup(); });
}

// Searches the menu's children by object name and returns null when none matches.
QAction* TFrameTimeLine::action(const QString& objectName) const
{
    return FPopupMenu->findChild<QAction*>(objectName);
}

// Subscribes to two kinds of event: shortcut changes and project events. Without a queue nothing
// is subscribed, and keys are then read only when updateShortcuts is called directly, as
// initialize does.
void TFrameTimeLine::installEventHandler()
{
    TAppEventQueue* queue = AppEventQueue();
    if (queue == nullptr)
        return;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        return dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&event) != nullptr
               || dynamic_cast<const TProjectEvent*>(&event) != nullptr;
    };
    handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
        if (const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event)) {
            // Events of other projects are ignored, and from its own project the strip reacts only
            // to a changed floating selection, whose bar drawBars paints.
            if (projectEvent->project() == FProject && FProject != nullptr
                && projectEvent->elements().contains(peFloatingSelectionStateChanged))
                paintTimeLine();
            return;
        }
        // The filter above admits just two event types, so what is not a project event is a
        // shortcut change.
        updateShortcuts();
    };
    // Ownership moves to the queue; the pointer kept here serves to remove the handler in the
    // destructor.
    FEventHandler = queue->addHandler(std::move(handler));
}

// May be called again: the window is looked up and the keys are read anew, but an existing scroll
// bar is kept.
void TFrameTimeLine::initialize()
{
    FRootForm = window();
    if (FScrollbar == nullptr) {
        // The bar is a child of the window rather than of the strip, because it lies below the
        // strip's lower edge, where a child of the strip would be cut off.
        FScrollbar = new QScrollBar(Qt::Horizontal, FRootForm);
        FScrollbar->setObjectName(QStringLiteral("TimeLineScrollBar"));
        FScrollbar->hide();
        // The bar's own leave event reaches the strip through this filter; see eventFilter.
        FScrollbar->installEventFilter(this);
        connect(FScrollbar, &QScrollBar::valueChanged, this, [this](int value) { scrollBarChange(value); });
        // The window may delete the bar first. Resetting the pointer then keeps the null tests
        // elsewhere valid and prevents a second delete.
        connect(FScrollbar, &QObject::destroyed, this, [this] { FScrollbar = nullptr; });
    }
    updateShortcuts();
}

// Copies the current keys from the shortcut table onto the menu items. A command that is not
// found, reported as a negative index, clears the item's key, so a removed shortcut does not
// linger in the menu.
void TFrameTimeLine::updateShortcuts()
{
    const TKeyboardShortcuts* table = KeyboardShortcuts();
    for (const TActionEntry& entry : ActionEntries) {
        if (entry.name == nullptr || entry.command == nullptr)
            continue;
        const TKeyboardShortcut found =
            table != nullptr ? table->findByName(QString::fromLatin1(entry.command)) : TKeyboardShortcut{};
        action(QString::fromLatin1(entry.name))
            ->setShortcut(found.index >= 0 ? KeySequenceFromShortCut(found.shortCut) : QKeySequence());
    }
}

// Also accepts null, which hides the scroll bar and leaves an empty background. For a different
// project FBoxesLaidOut goes back to -1, so calculateLayout treats the next layout as a first one
// and does not take a difference in box count for a resize, which would shift the scroll position
// stored in that project.
void TFrameTimeLine::updateFromProject(TProject* project)
{
    if (project != FProject)
        FBoxesLaidOut = -1;
    FProject = project;
    if (project == nullptr)
        hideScrollbar();
    paintTimeLine();
}

// --- Layout and painting ------------------------------------------------------------------------

void TFrameTimeLine::calculateLayout()
{
    // Needs a project with a time line and an FImage that already has its final size;
    // paintTimeLine sees to both.
    TTimeLine& timeLine = *FProject->timeLine();
    const int32_t frameCount = FProject->getFrameCount();
    // Frames deleted meanwhile may have left the first shown frame beyond the end.
    if (timeLine.displayStartPosition() > frameCount || timeLine.displayStartPosition() < 1)
        timeLine.setDisplayStartPosition(std::clamp(timeLine.displayStartPosition(), 1, std::max(1, frameCount)));
    // The first pass yields maxFrameCount, which the two scrolling steps below need. Both may move
    // the first shown frame, hence the second pass after them.
    FLayout.calculate(FImage.width(), FImage.height(), frameCount, timeLine.displayStartPosition());
    const QFontMetrics metrics(FFont);
    // Centres the text and shifts it down by 3. With a box height of 20 and a text height of 13
    // the top is 7 / 2 + 3 = 6; an ascent of 11 then puts the baseline at 17.
    FFrameNumberTextTop = (FLayout.frameBoxHeight - metrics.height()) / 2 + 3;
    FFrameNumberBaseline = FFrameNumberTextTop + metrics.ascent();
    // Read again on each layout, so a changed palette shows with the next painting.
    FBackgroundColor = palette().color(QPalette::Window);
    FBorderColor = palette().color(QPalette::Dark);
    // A negative value marks the first layout of a project. Later on, only a changed number of
    // boxes triggers the fitting, so an ordinary repaint leaves the user's scroll position alone.
    if (FBoxesLaidOut >= 0 && FLayout.maxFrameCount != FBoxesLaidOut)
        fitShownFramesToWidth();
    FBoxesLaidOut = FLayout.maxFrameCount;
    keepActiveFrameVisible();
    FLayout.calculate(FImage.width(), FImage.height(), frameCount, timeLine.displayStartPosition());
    if (FScrollbar != nullptr) {
        placeScrollbar();
        // Unblocked, a changed value would reach scrollBarChange, which paints, and so lays out,
        // once more from inside this layout.
        const QSignalBlocker blocker(FScrollbar);
        FScrollbar->setValue(timeLine.displayStartPosition());
    }
}

void TFrameTimeLine::fitShownFramesToWidth()
{
    // The window's first arrangement may give the strip a passing width: what
    // it shows follows the width it ends up with. No room stays empty after
    // the last frame while earlier ones are hidden, and the active frame is
    // brought into view again, also where it was the last one followed.
    TTimeLine& timeLine = *FProject->timeLine();
    // With 100 frames and room for 30 the last useful start is 71, so a start of 80 goes back to
    // 71. With fewer frames than boxes the result is 1.
    const int32_t startShowingTheLast = std::max(1, FProject->getFrameCount() - FLayout.maxFrameCount + 1);
    if (timeLine.displayStartPosition() > startShowingTheLast)
        timeLine.setDisplayStartPosition(startShowingTheLast);
    // Makes the keepActiveFrameVisible call that follows see a change, even though the active
    // frame is the same.
    timeLine.setLastAutoRangeResetFrame(-1);
}

void TFrameTimeLine::keepActiveFrameVisible()
{
    TTimeLine& timeLine = *FProject->timeLine();
    const int32_t active = FProject->getActiveFrameIndex();
    // The view follows the active frame only when it changed; otherwise the
    // user may have scrolled it away on purpose.
    if (active == timeLine.lastAutoRangeResetFrame())
        return;
    // Scrolls just far enough. With frames 5 to 14 in view, active frame 3 makes 3 the first one
    // shown, and active frame 20 gives 20 - 10 + 1 = 11, so that 20 comes last.
    const int32_t first = timeLine.displayStartPosition();
    if (active < first)
        timeLine.setDisplayStartPosition(active);
    else if (active >= first + FLayout.maxFrameCount - 1)
        timeLine.setDisplayStartPosition(std::max(1, active - FLayout.maxFrameCount + 1));
    // Recorded even when nothing had to move; from here on the user can scroll freely until
    // another frame becomes active.
    timeLine.setLastAutoRangeResetFrame(active);
}

void TFrameTimeLine::paintTimeLine()
{
    // At least one pixel each way, because a null image could neither be painted on nor be asked
    // for its first pixel below.
    if (FImage.size() != size())
        FImage = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    if (FProject == nullptr || FProject->timeLine() == nullptr) {
        FImage.fill(palette().color(QPalette::Window));
        update();
        return;
    }
    calculateLayout();
    QPainter painter(&FImage);
    FImage.fill(FBackgroundColor);
    // From here on the background is the colour as drawn.
    FBackgroundColor = QColor(FImage.pixel(0, 0));
    const int32_t b = TTimeLineLayout::BorderThickness;
    const int32_t left = TTimeLineLayout::LeftPadding;
    const int32_t top = FLayout.topPadding;
    const int32_t stripWidth = FLayout.numFrameBoxes * FLayout.boxAdvance();
    // The top and bottom lines span all the places in the strip; drawFrameBorder later redraws
    // them for the shown frames.
    painter.fillRect(left, top, stripWidth, b, FBorderColor);
    painter.fillRect(left, top + FLayout.frameBoxHeight - b, stripWidth, b, FBorderColor);
    painter.fillRect(left, top, b, FLayout.frameBoxHeight, FBorderColor);
    painter.setFont(FFont);
    // Made for the first strip with frames: without a project no number is drawn.
    if (FNumberGlyphs == nullptr)
        FNumberGlyphs = std::make_unique<TFrameNumberGlyphs>(FFont);
    for (int32_t frame = FLayout.firstShownFrame; frame <= FLayout.lastShownFrame(); ++frame)
        drawFrameBox(painter, frame);
    FNumberGlyphs->flush(painter);
    // The borders come last: they cover a number's edges where it reaches into them.
    for (int32_t frame = FLayout.firstShownFrame; frame <= FLayout.lastShownFrame(); ++frame)
        drawFrameBorder(painter, frame);
    // These overlap the borders and therefore follow them. Each also covers the ones before it:
    // the active frame's outline lies over the bars, the drag marker over everything.
    drawBars(painter);
    drawActiveFrame(painter);
    drawDragTarget(painter);
    painter.end();
    update();
}

// Settles the box colour, then gets the number in by one of three ways: a kept picture of the
// whole box, a glyph run queued for the flush in paintTimeLine, or plain text when the font lacks
// digit glyphs or the number is too wide. The painter must already carry FFont, which the plain
// text relies on.
void TFrameTimeLine::drawFrameBox(QPainter& painter, int32_t frame)
{
    if (!FLayout.isShown(frame))
        return;
    const TTimeLine& timeLine = *FProject->timeLine();
    const QRect box = FLayout.frameBoxRect(frame);
    const int32_t b = TTimeLineLayout::BorderThickness;
    const QRect inner(box.left() + b, box.top() + b, box.width() - 2 * b, box.height() - 2 * b);
    QColor boxColor = FBackgroundColor;
    bool filled = false;
    // The frame being played wins over key frame and selection: neither their colours nor the main
    // key frame's mark above the box is drawn for it.
    if (frame == FProject->playbackFrame()) {
        boxColor = PlayedFrameColor;
    } else {
        const TTimeLineKeyFrame* keyFrame = timeLine.getEntry(frame);
        if (keyFrame != nullptr) {
            boxColor = ColorOfValue(keyFrame->color);
            // The mark fills the padding above the box, outside the area that a box picture
            // covers.
            if (keyFrame->isMain)
                painter.fillRect(box.left() + b, 0, box.width() - 2 * b, FLayout.topPadding, MainKeyFrameColor);
        }
        if (timeLine.selection().isSelected(frame)) {
            if (keyFrame != nullptr) {
                // The key colour stays as a strip at the bottom.
                painter.fillRect(inner, boxColor);
                // Leaves the lowest 7 rows of the box, border included. With a height of 20 and a
                // border of 1 the selection colour fills rows 1 to 12, the key colour stays in
                // rows 13 to 18, and row 19 is border.
                painter.fillRect(box.left() + b, box.top() + b, box.width() - 2 * b, box.height() - b - 7,
                                 selectedFrameColor());
                // A box in two colours cannot come from numberBox, which knows a single
                // background, so its number is queued instead.
                filled = true;
            } else {
                boxColor = selectedFrameColor();
            }
        }
    }
    // White digits on dark boxes, black ones from a brightness of 128 upwards.
    const bool darkBox = TColorProcessing::getPerceivedBrightness(boxColor.red(), boxColor.green(), boxColor.blue()) < 128;
    const QColor pen = darkBox ? QColor(Qt::white) : QColor(Qt::black);
    const bool fromGlyphs = FNumberGlyphs->isValid();
    const int32_t textWidth = fromGlyphs ? static_cast<int32_t>(std::lround(FNumberGlyphs->width(frame)))
                                         : painter.fontMetrics().horizontalAdvance(QString::number(frame));
    // Centred: a 14 pixel number in a 24 pixel box starts 5 pixels in. For a number wider than the
    // box the offset turns negative, so that both ends are cut alike.
    const int32_t textLeft = box.left() + (FLayout.frameBoxWidth - textWidth) / 2;
    // A number no wider than the box is trimmed by the borders drawn over it;
    // only a wider one needs the clip (costly per box).
    const bool clipped = textWidth > FLayout.frameBoxWidth;
    // The baseline is passed relative to the inner area. Size, position and both colours belong to
    // the picture's key, so a changed colour finds or makes another picture and nothing has to be
    // discarded here.
    if (fromGlyphs && !clipped && !filled) {
        // A plain box with its number, kept from earlier paints.
        painter.drawImage(inner.topLeft(),
                          FNumberGlyphs->numberBox(frame, inner.size(),
                                                   QPoint(textLeft - inner.left(), FFrameNumberBaseline - inner.top()),
                                                   boxColor, pen));
        return;
    }
    if (!filled)
        painter.fillRect(inner, boxColor);
    if (fromGlyphs && !clipped) {
        // Drawn with the other numbers once every box is filled.
        FNumberGlyphs->add(frame, QPointF(textLeft, FFrameNumberBaseline), pen);
        return;
    }
    if (clipped)
        painter.setClipRect(inner);
    painter.setPen(pen);
    painter.drawText(textLeft, FFrameNumberBaseline, QString::number(frame));
    // Left on, the clip would cut off whatever is painted after this box.
    if (clipped)
        painter.setClipping(false);
}

// The right and bottom lines add 1 because QRect's right() and bottom() name the last pixel
// inside: a box with top 4 and height 20 has its bottom at 23, and a border of 1 is drawn at 23.
void TFrameTimeLine::drawFrameBorder(QPainter& painter, int32_t frame)
{
    const QRect box = FLayout.frameBoxRect(frame);
    const int32_t b = TTimeLineLayout::BorderThickness;
    painter.fillRect(box.left(), box.top(), box.width(), b, FBorderColor);
    painter.fillRect(box.left(), box.bottom() - b + 1, box.width(), b, FBorderColor);
    painter.fillRect(box.left(), box.top(), b, box.height(), FBorderColor);
    painter.fillRect(box.right() - b + 1, box.top(), b, box.height(), FBorderColor);
}

// The bars share one row that starts on the boxes' lower border. Later ones cover earlier ones:
// playback range, then floating selection, then audio start.
void TFrameTimeLine::drawBars(QPainter& painter)
{
    TTimeLine& timeLine = *FProject->timeLine();
    const int32_t b = TTimeLineLayout::BorderThickness;
    const int32_t y = FLayout.topPadding + FLayout.frameBoxHeight - b;
    const int32_t height = TTimeLineLayout::PersistentSelectionHeight;
    if (timeLine.playbackEndFrame() >= FLayout.firstShownFrame) {
        // The range is cut to the frames in view. For a range of 5 to 40 with 10 to 29 shown, the
        // bar runs over 20 boxes, plus one border width to reach across the closing line. If the
        // range lies outside the view, e ends up below s and nothing is drawn.
        const int32_t s = std::max(FLayout.firstShownFrame, timeLine.getPlaybackRangeStart());
        const int32_t e = std::min(timeLine.getPlaybackRangeEnd(), FLayout.lastShownFrame());
        if (e >= s)
            painter.fillRect(FLayout.frameBoxRect(s).left(), y, b + (e - s + 1) * FLayout.boxAdvance(), height,
                             PlaybackRangeColor);
    }
    const IProjectFloatingSelection* floating = FProject->floatingSelection();
    // Tested frame by frame, so the parts that are scrolled out or lie past the last frame are
    // skipped.
    if (floating != nullptr && floating->isActive())
        for (int32_t frame = floating->firstProjectFrame(); frame <= floating->lastProjectFrame(); ++frame)
            if (FLayout.isShown(frame) && frame <= FLayout.frameCount)
                painter.fillRect(FLayout.frameBoxRect(frame).left(), y, FLayout.frameBoxWidth, height,
                                 FloatingSelectionColor);
    const TAudioSettings& audio = timeLine.audio();
    // Drawn at about half height, so a bar beneath stays visible: of 6 rows it covers 6 / 2 + 1 =
    // 4.
    if (audio.hasAudioFile() && FLayout.isShown(audio.startFrame))
        painter.fillRect(FLayout.frameBoxRect(audio.startFrame).left(), y, FLayout.frameBoxWidth, height / 2 + 1,
                         AudioStartColor);
}

void TFrameTimeLine::drawActiveFrame(QPainter& painter)
{
    const int32_t active = FProject->getActiveFrameIndex();
    if (!FLayout.isShown(active) || active > FLayout.frameCount)
        return;
    const QRect box = FLayout.frameBoxRect(active);
    const int32_t t = TTimeLineLayout::ActiveFrameBorderThickness;
    const QColor color = activeFrameColor();
    // The outline reaches 2 pixels beyond the box on each side. For a top of 4, a height of 20 and
    // a thickness of 3 it covers rows 2 to 25, with its lower line in rows 23 to 25.
    painter.fillRect(box.left() - 2, box.top() - 2, box.width() + 4, t, color);
    painter.fillRect(box.left() - 2, box.top() - 2, t, box.height() + 4, color);
    painter.fillRect(box.left() - 2, box.top() + box.height() - t + 2, box.width() + 4, t, color);
    painter.fillRect(box.left() + box.width() - t + 2, box.top() - 2, t, box.height() + 4, color);
    // Dashes 3 pixels high, repeated each 6 pixels along both sides, so gap and dash are equally
    // long.
    for (int32_t offset = -1; offset < box.height(); offset += 6) {
        painter.fillRect(box.left() - 1, box.top() + offset, 4, 3, activeFrameDashColor());
        painter.fillRect(box.left() + box.width() - 3, box.top() + offset, 4, 3, activeFrameDashColor());
    }
}

void TFrameTimeLine::drawDragTarget(QPainter& painter)
{
    if (!FDraggingInProgress)
        return;
    const QRect target = FLayout.frameBoxRect(FDraggingTargetFrame);
    const int32_t b = TTimeLineLayout::BorderThickness;
    // Moving towards later frames puts the marker at the target's right edge; moving back or
    // copying puts it at the left edge. With frame 3 grabbed and frame 7 as target, a move marks
    // the right side of 7 and a copy its left side.
    const bool afterTarget = FDragMode == dmMove && FLatestFrameClicked < FDraggingTargetFrame;
    const int32_t x = afterTarget ? target.left() + target.width() - b - 2 : target.left() - 1;
    painter.fillRect(x, 0, b + 2, FLayout.overallHeight, DragTargetColor);
}

void TFrameTimeLine::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.drawImage(0, 0, FImage);
}

// Repaints at once, because FImage still has the old size and the number of boxes depends on the
// width.
void TFrameTimeLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    paintTimeLine();
}

// --- Mouse --------------------------------------------------------------------------------------

void TFrameTimeLine::requestFrameChange(int32_t frame)
{
    if (FProject == nullptr)
        return;
    // For the frame that is already active no change is requested, but the selection may just have
    // changed, so the strip is repainted. For another frame nothing is painted here; that is left
    // to whoever handles the callback.
    if (frame == FProject->getActiveFrameIndex())
        paintTimeLine();
    else if (frameChangeRequestedCallback)
        frameChangeRequestedCallback(frame);
}

// Only the left button alters the selection, while each button makes the clicked frame active. The
// positions and frames stored here are what the move and release handlers compare against.
void TFrameTimeLine::mousePressEvent(QMouseEvent* event)
{
    if (FProject == nullptr)
        return;
    // Keys go to the main window again, not to a field that had them.
    if (QWidget* root = window(); root->focusWidget() != nullptr)
        root->setFocus();
    const QPoint position = event->position().toPoint();
    const int32_t frame = FLayout.frameAtPosition(position.x(), false);
    FLatestFrameClicked = frame;
    FLatestMouseClickPos = position;
    FNavigationDone = false;
    // Has to be read before requestFrameChange below, which may change the active frame;
    // mouseReleaseEvent uses it to tell a click on the active frame from one that activated it.
    FActiveFrameBeforeMouseDown = FProject->getActiveFrameIndex();
    TItemSelection& selection = FProject->timeLine()->selection();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool shiftOrCtrl = modifiers.testAnyFlags(Qt::ShiftModifier | Qt::ControlModifier);
    if (event->button() == Qt::LeftButton) {
        if (shiftOrCtrl) {
            // An empty selection first takes in the active frame, so the extension starts from
            // there: with frame 4 active, a Ctrl click on 7 selects 4 before 7 is processed.
            if (selection.isEmpty() && frame != FActiveFrameBeforeMouseDown)
                selection.select(FActiveFrameBeforeMouseDown, true);
            selection.processSelectAction(ShiftStateOf(modifiers, event->buttons()), frame);
        } else if (!selection.isEmpty() && frame != FActiveFrameBeforeMouseDown && !selection.isSelected(frame)) {
            selection.clear();
        }
    }
    // Also done for the right button, so the menu that opens on release finds the clicked frame
    // active.
    requestFrameChange(frame);
}

// With a button held, a move is either a drag of the selected frames or a scrub along the strip;
// without one it only updates hint and cursor. In both held cases the active frame follows the
// pointer.
void TFrameTimeLine::mouseMoveEvent(QMouseEvent* event)
{
    if (FProject == nullptr)
        return;
    const QPoint position = event->position().toPoint();
    const bool held = event->buttons().testAnyFlags(Qt::LeftButton | Qt::RightButton);
    if (held && FLatestFrameClicked > 0) {
        TItemSelection& selection = FProject->timeLine()->selection();
        // Only the horizontal distance from the press counts: 5 pixels are still a click, 6 are
        // not.
        const bool moved = std::abs(position.x() - FLatestMouseClickPos.x()) > DragThreshold;
        // A drag needs a selection, or Alt, which selects the grabbed frame on the spot. Once
        // started it stays a drag, even if the pointer returns to where it began.
        if (!FDraggingInProgress && moved
            && (!selection.isEmpty() || event->modifiers().testFlag(Qt::AltModifier))) {
            FDraggingInProgress = true;
            if (selection.isEmpty())
                selection.select(FLatestFrameClicked, true);
        }
        if (FDraggingInProgress) {
            // Evaluated anew with each move, so pressing or releasing Ctrl during a drag switches
            // between copying and moving, and the target is looked up to match.
            const bool copy =
                event->modifiers().testFlag(Qt::ControlModifier) || event->buttons().testFlag(Qt::RightButton);
            FDragMode = copy ? dmCopy : dmMove;
            FDraggingTargetFrame = FLayout.frameAtPosition(position.x(), copy);
        } else if (moved) {
            // Marks a scrub, so that the release at its end does not toggle the selection.
            FNavigationDone = true;
        }
        requestFrameChange(FLayout.frameAtPosition(position.x(), false));
    }
    updateHint(position);
    // Scrolling comes before painting so that the marker is drawn with the new first frame.
    if (FDraggingInProgress) {
        scrollWhileDragging(position.x());
        paintTimeLine();
    }
    updateCursor();
}

void TFrameTimeLine::mouseReleaseEvent(QMouseEvent* event)
{
    if (FProject == nullptr)
        return;
    // The release of whichever button ends the drag. Returning here also keeps the menu from
    // opening after a drag with the right button.
    if (FDraggingInProgress) {
        finishDragging();
        FDraggingInProgress = false;
        updateCursor();
        paintTimeLine();
        return;
    }
    TItemSelection& selection = FProject->timeLine()->selection();
    const bool shiftOrCtrl = event->modifiers().testAnyFlags(Qt::ShiftModifier | Qt::ControlModifier);
    // The frame must have been active before the press, so a first click only activates a frame
    // and a second one selects it. A selection of several frames is left as it is.
    if (event->button() == Qt::LeftButton && !shiftOrCtrl && !FNavigationDone
        && FLatestFrameClicked == FActiveFrameBeforeMouseDown && selection.getNumSelected() <= 1) {
        // A click on the active frame selects or deselects it.
        selection.toggle(FLatestFrameClicked);
        paintTimeLine();
    }
    if (event->button() == Qt::RightButton)
        FPopupMenu->popup(event->globalPosition().toPoint());
}

// Joins the key frame's title and the audio file's name, the latter on the frame where the audio
// starts, with a line break between them if both apply.
void TFrameTimeLine::updateHint(const QPoint& position)
{
    TTimeLine& timeLine = *FProject->timeLine();
    const int32_t frame = FLayout.frameAtPosition(position.x(), false);
    QString hint;
    if (const TTimeLineKeyFrame* keyFrame = timeLine.getEntry(frame))
        hint = keyFrame->title;
    const TAudioSettings& audio = timeLine.audio();
    if (audio.hasAudioFile() && audio.startFrame == frame) {
        if (!hint.isEmpty())
            hint += QStringLiteral("\r\n");
        hint += QFileInfo(audio.filePath).fileName();
    }
    // Most moves stay within one frame; an unchanged text leaves the hint on screen untouched.
    if (hint == toolTip())
        return;
    setToolTip(hint);
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(mapToGlobal(position), hint, this);
}

void TFrameTimeLine::updateCursor()
{
    const Qt::CursorShape shape =
        !FDraggingInProgress ? Qt::ArrowCursor : (FDragMode == dmCopy ? Qt::DragCopyCursor : Qt::DragMoveCursor);
    // FCursor remembers the last shape, so the cursor is set only when it differs.
    if (shape == FCursor)
        return;
    FCursor = shape;
    setCursor(shape);
}

void TFrameTimeLine::scrollWhileDragging(int32_t x)
{
    if (FScrollbar == nullptr)
        return;
    const int32_t first = FProject->timeLine()->displayStartPosition();
    // Scrolling starts half a box inside either end. With 20 boxes at an advance of 25, a padding
    // of 5 and a box width of 24 the right limit is 500 + 5 - 12 = 493 and the left one 12 + 5 =
    // 17.
    const int32_t rightLimit =
        FLayout.boxAdvance() * FLayout.numFrameBoxes + TTimeLineLayout::LeftPadding - FLayout.frameBoxWidth / 2;
    const int32_t leftLimit = FLayout.frameBoxWidth / 2 + TTimeLineLayout::LeftPadding;
    // The step grows with the distance: 40 pixels past the limit scroll 10 frames, fewer than 4
    // scroll none. It happens per mouse move, so a pointer at rest does not scroll. The new value
    // takes effect through scrollBarChange.
    if (x > rightLimit && first < FLayout.frameCount - FLayout.maxFrameCount)
        FScrollbar->setValue(FScrollbar->value() + (x - rightLimit) / 4);
    else if (x < leftLimit && first > 0)
        FScrollbar->setValue(FScrollbar->value() - std::abs(x - leftLimit) / 4);
}

// Turns the drag into one step of the operation history. It reads the mode, the target and the
// grabbed frame as the last mouse move left them.
void TFrameTimeLine::finishDragging()
{
    TOperationHistory* history = TOperationHistory::of(*FProject);
    if (history == nullptr)
        return;
    const TIntegerArray frames = FProject->timeLine()->selection().getSelectionIndexes(false);
    bool done = false;
    // Holds either kind of operation. If execute reports failure the step is simply destroyed, and
    // neither the history nor the unsaved mark is touched.
    std::unique_ptr<TProcessedOperation> step;
    if (FDragMode == dmMove) {
        auto move = std::make_unique<TFrameMoveOperation>(history);
        done = move->execute(frames, FDraggingTargetFrame, FLatestFrameClicked);
        step = std::move(move);
    } else {
        auto copy = std::make_unique<TFrameInsertCopyOperation>(history);
        done = copy->execute(frames, FDraggingTargetFrame, FLatestFrameClicked);
        step = std::move(copy);
    }
    if (!done)
        return;
    history->append(std::move(step));
    FProject->setUnsavedChanges(true);
    PostUpdate(FrameRefresh);
}

// --- Scroll bar ---------------------------------------------------------------------------------

void TFrameTimeLine::placeScrollbar()
{
    if (FScrollbar == nullptr || FRootForm == nullptr)
        return;
    // A y of height() is the first row below the strip; mapTo converts the point to the window's
    // coordinates, in which the bar is placed.
    const QPoint topLeft = mapTo(FRootForm, QPoint(TTimeLineLayout::LeftPadding, height()));
    FScrollbar->setGeometry(topLeft.x(), topLeft.y(),
                            TTimeLineLayout::BorderThickness + FLayout.numFrameBoxes * FLayout.boxAdvance(),
                            ScrollBarHeight);
}

void TFrameTimeLine::showScrollbar()
{
    if (FScrollbar == nullptr)
        return;
    // When all frames fit there is nothing to scroll, so a bar that may still be visible is
    // hidden.
    if (FProject == nullptr || FProject->getFrameCount() <= FLayout.maxFrameCount) {
        hideScrollbar();
        return;
    }
    placeScrollbar();
    // Setting the range can change the value as well, and neither change should count as the
    // user's scrolling.
    const QSignalBlocker blocker(FScrollbar);
    // The highest value is the start that puts the last frame in the last place, the same limit
    // that scrollBarChange applies.
    FScrollbar->setRange(1, FProject->getFrameCount() - FLayout.maxFrameCount + 1);
    FScrollbar->setPageStep(FLayout.maxFrameCount);
    FScrollbar->setSingleStep(1);
    FScrollbar->setValue(FProject->timeLine()->displayStartPosition());
    // The bar lies over other widgets of the window below the strip and would otherwise be hidden
    // behind them.
    FScrollbar->raise();
    FScrollbar->show();
}

void TFrameTimeLine::hideScrollbar()
{
    if (FScrollbar != nullptr)
        FScrollbar->hide();
}

void TFrameTimeLine::scrollBarChange(int value)
{
    if (FProject == nullptr)
        return;
    // Computed afresh, because the number of frames or boxes may have changed since showScrollbar
    // set the range.
    const int32_t last = std::max(1, FProject->getFrameCount() - FLayout.maxFrameCount + 1);
    const int32_t position = std::clamp(value, 1, last);
    // The corrected value is written back with signals blocked, or this method would be entered a
    // second time.
    if (position != value) {
        const QSignalBlocker blocker(FScrollbar);
        FScrollbar->setValue(position);
    }
    FProject->timeLine()->setDisplayStartPosition(position);
    paintTimeLine();
}

void TFrameTimeLine::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    showScrollbar();
}

void TFrameTimeLine::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // The bar lies outside the strip, so moving onto it counts as leaving. It stays while the
    // pointer is on it, and eventFilter then watches for the pointer leaving the bar.
    if (FScrollbar != nullptr && QApplication::widgetAt(QCursor::pos()) != FScrollbar)
        hideScrollbar();
}

bool TFrameTimeLine::eventFilter(QObject* watched, QEvent* event)
{
    // Counterpart of leaveEvent: the bar hides unless the pointer went back to the strip. The
    // event is only observed, and the base class decides on its further handling.
    if (watched == FScrollbar && event->type() == QEvent::Leave && QApplication::widgetAt(QCursor::pos()) != this)
        hideScrollbar();
    return QWidget::eventFilter(watched, event);
}

// --- Actions ------------------------------------------------------------------------------------

void TFrameTimeLine::popupMenuPopup()
{
    const bool several = FProject != nullptr && FProject->timeLine()->selection().getNumSelected() > 1;
    // Both actions need at least two selected frames. Reversing also needs them to be contiguous
    // and tile mapping to be off; without a project the short circuit on several keeps the rest
    // from being evaluated.
    action(QStringLiteral("ActionSetAsPlaybackLimit"))->setEnabled(several);
    action(QStringLiteral("ActionReverse"))
        ->setEnabled(several && FProject->timeLine()->selection().isRange() && !FProject->isTileMappingEnabled());
    // With signals blocked, loading the presets into the check marks does not run the toggled
    // handlers.
    const QSignalBlocker limit(action(QStringLiteral("miLimitNavigation")));
    const QSignalBlocker rewind(action(QStringLiteral("miAutoRewind")));
    action(QStringLiteral("miLimitNavigation"))->setChecked(AppPresets.limitFrameNavigation);
    action(QStringLiteral("miAutoRewind"))->setChecked(AppPresets.autoRewindAfterPlaybackStop);
}

void TFrameTimeLine::selectAllFrames()
{
    if (FProject == nullptr)
        return;
    TItemSelection& selection = FProject->timeLine()->selection();
    // Frames count from 1, so index 0 is taken out again after selecting everything.
    selection.selectAll();
    selection.select(0, false);
    paintTimeLine();
}

void TFrameTimeLine::selectNoFrames()
{
    if (FProject == nullptr)
        return;
    FProject->timeLine()->selection().clear();
    paintTimeLine();
}

void TFrameTimeLine::setAsPlaybackLimit()
{
    TOperationHistory* history = FProject != nullptr ? TOperationHistory::of(*FProject) : nullptr;
    if (history == nullptr)
        return;
    const TItemSelection& selection = FProject->timeLine()->selection();
    if (selection.getNumSelected() < 2)
        return;
    auto step = std::make_unique<TFrameRangeSelectionChange>(history, QString());
    // The limit spans from the first to the last selected frame, gaps included: frames 3 and 7
    // selected give 3 to 7.
    step->execute(selection.getFirstSelected(), selection.getLastSelected());
    history->append(std::move(step));
    PostUpdate(TUiUpdateElementsSet{ueAnimationSettings});
}

void TFrameTimeLine::resetPlaybackLimit()
{
    TOperationHistory* history = FProject != nullptr ? TOperationHistory::of(*FProject) : nullptr;
    if (history == nullptr)
        return;
    auto step = std::make_unique<TFrameRangeSelectionChange>(history, QString());
    // Resetting is a step of its own in the history, with the range set to the full length at this
    // moment.
    step->execute(1, FProject->getFrameCount());
    history->append(std::move(step));
    PostUpdate(TUiUpdateElementsSet{ueAnimationSettings});
}

void TFrameTimeLine::reverseFrames()
{
    // Tile mapping is tested here too, because the menu's enabled states are refreshed only when
    // it opens.
    if (FProject == nullptr || FProject->isTileMappingEnabled())
        return;
    const TItemSelection& selection = FProject->timeLine()->selection();
    const int32_t first = selection.getFirstSelected();
    const int32_t last = selection.getLastSelected();
    // Stops for an empty selection and for a single frame, where there is nothing to reverse.
    if (first < 1 || last <= first)
        return;
    // A tool still at work is cancelled before the frames under it change places.
    TProcessingUtil::cancelAnyTooling(FProject, true, false, false);
    FProject->revertFrames(first, last, flsAll);
    if (TOperationHistory* history = TOperationHistory::of(*FProject))
        history->closeCombinedOperation();
    FProject->setUnsavedChanges(true);
    // Comes after the reversal, so the backup is taken from what the active frame holds now.
    FProject->backupActiveFrameData();
    PostUpdate(FrameRefresh);
}

void TFrameTimeLine::editKeyFrame()
{
    if (FProject == nullptr)
        return;
    // The dialog runs modally and gets its frame and project before exec. The strip is repainted
    // however it was closed.
    TDlgEditKeyFrame dialog(this);
    dialog.frameIndex = FProject->getActiveFrameIndex();
    dialog.project = FProject;
    dialog.exec();
    paintTimeLine();
}

void TFrameTimeLine::editAudio()
{
    if (FProject == nullptr)
        return;
    TDlgEditAudioFile dialog(this);
    dialog.project = FProject;
    dialog.exec();
    paintTimeLine();
}
