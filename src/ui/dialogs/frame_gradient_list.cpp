/*
 * Shows a gradient collection as a column of fixed-height rows that can be selected, toggled and
 * dragged into a new order. initialize() only stores the collection and its selection;
 * redrawList() then matches rows to gradients and paints them. A row hands its presses, double
 * clicks and drags to the list, which updates the shared selection, paints and calls the host's
 * callbacks. Rows without a gradient stay in FGradientListEntries as spares, so painting and
 * hit-testing skip them.
 */
#include "ui/dialogs/frame_gradient_list.h"

#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "ui/common/dialog_presenters.h"
#include "ui/controls/gradient_preview_renderer.h"
#include "ui/dialogs/gradient_list_actions.h"
#include "ui/dialogs/gradient_slot_row.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

namespace {

TFrameGradientList*& Instance()
{
    static TFrameGradientList* instance = nullptr;
    return instance;
}

const QColor SelectedBackground(55, 132, 168);

} // namespace

// --- Entry -------------------------------------------------------------------

TFrameGradientListEntry::TFrameGradientListEntry(TFrameGradientList& list) : QFrame(nullptr), FFrameGradientList(list)
{
    setObjectName(QStringLiteral("FrameGradientListEntry"));
    setAutoFillBackground(true);
    setFixedHeight(EntryHeight);
    labelTitle = new QLabel(this);
    labelTitle->setTextFormat(Qt::PlainText);
    labelTitle->setGeometry(6, 2, 300, 18);
    gradientImage = new QLabel(this);
    gradientImage->setGeometry(6, 21, 344, 29);
    btnGradientColorCyclingEnabled = new QToolButton(this);
    btnGradientColorCyclingEnabled->setCheckable(true);
    btnGradientColorCyclingEnabled->setText(QStringLiteral("C"));
    btnGradientColorCyclingEnabled->setToolTip(QStringLiteral("Enable Gradient for automatic Color Cycling"));
    btnGradientEnabledForMultiShade = new QToolButton(this);
    btnGradientEnabledForMultiShade->setCheckable(true);
    btnGradientEnabledForMultiShade->setText(QStringLiteral("M"));
    btnGradientEnabledForMultiShade->setToolTip(QStringLiteral("Enable Gradient for Multi Shade Paint Mode"));
    for (QToolButton* button : {btnGradientColorCyclingEnabled, btnGradientEnabledForMultiShade})
        button->setFixedSize(16, 16);
    // Clicks on title and bar belong to the entry.
    labelTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    gradientImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    // clicked, unlike toggled, is not emitted by setChecked(), so updateVisualization() can set
    // both buttons from the gradient without writing back to it.
    connect(btnGradientEnabledForMultiShade, &QToolButton::clicked, this, [this](bool checked) {
        if (FGradient)
            FGradient->multiShadeEnabled = checked;
    });
    connect(btnGradientColorCyclingEnabled, &QToolButton::clicked, this, [this] { cyclingToggled(); });
}

// The button has already flipped when this runs, so a refused switch-on is undone by hand and the
// gradient's flag stays as it was. Switching off needs no check.
void TFrameGradientListEntry::cyclingToggled()
{
    if (!FGradient)
        return;
    const bool on = btnGradientColorCyclingEnabled->isChecked();
    if (on && !GradientRules::cyclingAllowed(*FGradient)) {
        btnGradientColorCyclingEnabled->setChecked(false);
        ExecuteMessage(GetText(QStringLiteral("STRING_CONST.gradient.colorCyclingRequiresRangeGradient")), mtError,
                       {mbOK});
        return;
    }
    FGradient->cycleEnabled = on;
}

// Stores the pointer without owning it; title, bar and check marks change only with
// updateVisualization(). Null turns the row into a spare.
void TFrameGradientListEntry::setGradient(TGradient* gradient)
{
    FGradient = gradient;
    const bool toggles = gradient && gradient->planeType() == fctIndexedColor;
    btnGradientColorCyclingEnabled->setEnabled(toggles);
    btnGradientEnabledForMultiShade->setEnabled(toggles);
}

// Lays out the row first, because the preview is drawn at the size of gradientImage. At width 350
// the buttons sit at x 330 and 312 and the bar is 338 wide.
void TFrameGradientListEntry::updateVisualization()
{
    const int32_t w = width();
    btnGradientEnabledForMultiShade->move(w - 20, 2);
    btnGradientColorCyclingEnabled->move(w - 38, 2);
    gradientImage->setGeometry(6, 21, std::max(1, w - 12), 29);
    if (!FGradient)
        return;
    labelTitle->setText(FGradient->title);
    TGradientPreviewRenderer::printFlatPreview(FBar, gradientImage->size(), *FGradient, pdHorizontal);
    gradientImage->setPixmap(QPixmap::fromImage(FBar));
    QPalette colors = palette();
    // Unselected colors come from the application palette, since the row's own may still hold the
    // selected colors.
    colors.setColor(QPalette::Window, FSelected ? SelectedBackground : QApplication::palette().color(QPalette::Button));
    colors.setColor(QPalette::WindowText, FSelected ? QApplication::palette().color(QPalette::HighlightedText)
                                                    : QApplication::palette().color(QPalette::ButtonText));
    setPalette(colors);
    labelTitle->setPalette(colors);
    btnGradientColorCyclingEnabled->setChecked(FGradient->cycleEnabled);
    btnGradientEnabledForMultiShade->setChecked(FGradient->multiShadeEnabled);
}

// Any button selects the row, but only the left one arms a drag by storing its y; -1 means not
// armed.
void TFrameGradientListEntry::mousePressEvent(QMouseEvent* event)
{
    FMouseStartDragY = -1;
    FDragging = false;
    FFrameGradientList.entryPressed(this);
    if (event->button() == Qt::LeftButton)
        FMouseStartDragY = static_cast<int32_t>(event->position().y());
    event->accept();
}

// Qt sends this in place of the second press, so the row is selected here too, and the select
// callback runs before the double-click callback.
void TFrameGradientListEntry::mouseDoubleClickEvent(QMouseEvent* event)
{
    FMouseStartDragY = -1;
    FFrameGradientList.entryPressed(this);
    if (event->button() == Qt::LeftButton)
        FFrameGradientList.entryDoubleClicked(this);
    event->accept();
}

// Only vertical travel counts: pressed at y 20, the drag starts at 28 or 12. Global coordinates
// are passed on because the pressed row keeps receiving the mouse over other rows.
void TFrameGradientListEntry::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && FMouseStartDragY >= 0
        && std::abs(static_cast<int32_t>(event->position().y()) - FMouseStartDragY) > DragThreshold) {
        FMouseStartDragY = -1;
        FDragging = true;
    }
    if (FDragging)
        FFrameGradientList.entryDragged(event->globalPosition().toPoint());
}

void TFrameGradientListEntry::mouseReleaseEvent(QMouseEvent* event)
{
    FMouseStartDragY = -1;
    if (FDragging) {
        FDragging = false;
        FFrameGradientList.entryDropped(this, event->globalPosition().toPoint());
    }
}

// --- List --------------------------------------------------------------------

TFrameGradientList* TFrameGradientList::getInstance()
{
    // Created on first use and deleted on aboutToQuit, while the application object that widgets
    // depend on still exists.
    if (!Instance()) {
        Instance() = new TFrameGradientList;
        if (QCoreApplication* application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, &TFrameGradientList::freeInstance);
    }
    return Instance();
}

void TFrameGradientList::freeInstance()
{
    delete Instance();
    Instance() = nullptr;
}

TFrameGradientList::TFrameGradientList() : QFrame(nullptr)
{
    setObjectName(QStringLiteral("FrameGradientList"));
    ScrollBoxGradients = new QScrollArea(this);
    ScrollBoxGradients->setFrameShape(QFrame::NoFrame);
    ScrollBoxGradients->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBoxGradients->setWidgetResizable(false);
    FContent = new QWidget;
    ScrollBoxGradients->setWidget(FContent);
    dragScrollTimer = new QTimer(this);
    dragScrollTimer->setInterval(100);
    // Grants one scroll step per tick; entryDragged() uses the grant up, so a drag scrolls at most
    // once every 100 ms however many moves arrive.
    connect(dragScrollTimer, &QTimer::timeout, this, [this] { FDragScrollGranted = true; });
}

// Spare rows have no parent, so Qt would not delete them with the list. Rows inside FContent leave
// it when deleted, so nothing is freed twice.
TFrameGradientList::~TFrameGradientList()
{
    for (TFrameGradientListEntry* entry : FGradientListEntries)
        delete entry;
}

// The viewport's width is read after setGeometry(), which changes it. A running refill places the
// rows itself.
void TFrameGradientList::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    ScrollBoxGradients->setGeometry(rect());
    if (FRefillInProgess)
        return;
    const int32_t width = ScrollBoxGradients->viewport()->width();
    FContent->resize(width, FContent->height());
    for (TFrameGradientListEntry* entry : FGradientListEntries)
        if (entry->gradient()) {
            entry->resize(width, TFrameGradientListEntry::EntryHeight);
            entry->updateVisualization();
        }
}

// With a collection the rows are not rebuilt here: redrawList() has to follow. With null the
// selected gradient is forgotten too.
void TFrameGradientList::initialize(TGradientCollection* gradients)
{
    if (!gradients) {
        for (TFrameGradientListEntry* entry : FGradientListEntries)
            delete entry;
        FGradientListEntries.clear();
        FGradients = nullptr;
        FSelectedGradient = nullptr;
        return;
    }
    FGradients = gradients;
    setSelectedGradient(gradients->selectedGradient());
}

// setParent() hides a widget, so show() is needed after a row is taken in. Position 3 puts the row
// at y 168.
void TFrameGradientList::placeEntry(TFrameGradientListEntry* entry, int32_t position)
{
    if (entry->parentWidget() != FContent)
        entry->setParent(FContent);
    entry->setGeometry(0, position * TFrameGradientListEntry::EntryHeight, ScrollBoxGradients->viewport()->width(),
                       TFrameGradientListEntry::EntryHeight);
    entry->show();
}

// Works in two passes, so that a row stays with its gradient and only moves. With rows for A, B
// and C and B removed, A and C keep theirs and B's row becomes a spare at the end; a D added later
// takes that spare. Afterwards row i shows gradient i, and spares follow.
void TFrameGradientList::refillGradientEntries()
{
    FRefillInProgess = true;
    const int32_t count = FGradients ? FGradients->getCount() : 0;
    std::vector<TFrameGradientListEntry*> unused = FGradientListEntries;
    std::vector<TFrameGradientListEntry*> ordered(static_cast<size_t>(count), nullptr);
    // Entries that already show a gradient keep it.
    for (int32_t i = 0; i < count; ++i) {
        TGradient* gradient = FGradients->getGradient(i);
        const auto it = std::find_if(unused.begin(), unused.end(),
                                     [gradient](const TFrameGradientListEntry* e) { return e->gradient() == gradient; });
        if (it != unused.end()) {
            ordered[static_cast<size_t>(i)] = *it;
            unused.erase(it);
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        auto& entry = ordered[static_cast<size_t>(i)];
        if (!entry) {
            if (!unused.empty()) {
                entry = unused.front();
                unused.erase(unused.begin());
            } else {
                entry = new TFrameGradientListEntry(*this);
            }
        }
        entry->setGradient(FGradients->getGradient(i));
        entry->setSelected(entry->gradient() == FSelectedGradient);
        placeEntry(entry, i);
    }
    for (TFrameGradientListEntry* entry : unused) {
        entry->hide();
        entry->setParent(nullptr);
        entry->setGradient(nullptr);
        ordered.push_back(entry);
    }
    FGradientListEntries = ordered;
    FContent->resize(ScrollBoxGradients->viewport()->width(), count * TFrameGradientListEntry::EntryHeight);
    FRefillInProgess = false;
}

void TFrameGradientList::redrawList()
{
    refillGradientEntries();
    updateEntryVisualizations();
}

void TFrameGradientList::updateEntryVisualizations()
{
    for (TFrameGradientListEntry* entry : FGradientListEntries)
        if (entry->gradient()) {
            entry->setSelected(entry->gradient() == FSelectedGradient);
            entry->updateVisualization();
        }
}

TFrameGradientListEntry* TFrameGradientList::getSelectedGradientEntry() const
{
    for (TFrameGradientListEntry* entry : FGradientListEntries)
        if (entry->gradient() && entry->gradient() == FSelectedGradient)
            return entry;
    return nullptr;
}

void TFrameGradientList::setSelectedGradient(TGradient* gradient)
{
    FSelectedGradient = gradient;
    for (TFrameGradientListEntry* entry : FGradientListEntries)
        entry->setSelected(entry->gradient() != nullptr && entry->gradient() == gradient);
}

// With the cursor over the list, the selected row is centered under it: a row at y 280 and the
// cursor at 100 give 280 + 28 - 100 = 208, so the row appears at 72 to 128. The scroll bar limits
// the value.
void TFrameGradientList::scrollToActiveGradient()
{
    TFrameGradientListEntry* entry = getSelectedGradientEntry();
    if (!entry)
        return;
    QScrollBar* bar = ScrollBoxGradients->verticalScrollBar();
    const int32_t cursorY = ScrollBoxGradients->viewport()->mapFromGlobal(QCursor::pos()).y();
    if (cursorY > 0 && cursorY < ScrollBoxGradients->viewport()->height())
        bar->setValue(entry->y() + TFrameGradientListEntry::EntryHeight / 2 - cursorY);
    else
        ScrollBoxGradients->ensureWidgetVisible(entry, 0, 0);
}

// Reorders the collection, not the rows; entryDropped() redraws when the result is true. A drop
// outside the rows arrives as a null target.
bool TFrameGradientList::move(TFrameGradientListEntry* source, TFrameGradientListEntry* target)
{
    if (!FGradients || !source || !target)
        return false;
    return TGradientListActions(*FGradients, nullptr, nullptr).move(source->gradient(), target->gradient());
}

// Lowers the scroll value, so the content moves down and earlier rows appear; scrollUpGradients()
// does the reverse. The scroll bar stops at its limits.
void TFrameGradientList::scrollDownGradients(int32_t steps)
{
    QScrollBar* bar = ScrollBoxGradients->verticalScrollBar();
    bar->setValue(bar->value() - steps * ScrollStep);
}

void TFrameGradientList::scrollUpGradients(int32_t steps)
{
    QScrollBar* bar = ScrollBoxGradients->verticalScrollBar();
    bar->setValue(bar->value() + steps * ScrollStep);
}

// The rows stay in the vector as spares for the next redrawList(). FGradients and
// FSelectedGradient are left as they are.
void TFrameGradientList::release()
{
    for (TFrameGradientListEntry* entry : FGradientListEntries) {
        entry->hide();
        entry->setParent(nullptr);
        entry->setGradient(nullptr);
    }
}

TFrameGradientListEntry* TFrameGradientList::entryAt(const QPoint& globalPos) const
{
    for (TFrameGradientListEntry* entry : FGradientListEntries)
        if (entry->gradient() && entry->isVisible() && entry->rect().contains(entry->mapFromGlobal(globalPos)))
            return entry;
    return nullptr;
}

// Selection and painting are done before the callback, so the host finds the list up to date.
void TFrameGradientList::entryPressed(TFrameGradientListEntry* entry)
{
    setSelectedGradient(entry->gradient());
    updateEntryVisualizations();
    if (onGradientSelect)
        onGradientSelect(entry->gradient());
}

void TFrameGradientList::entryDoubleClicked(TFrameGradientListEntry* entry)
{
    if (onGradientDoubleClick)
        onGradientDoubleClick(entry->gradient());
}

// Scrolls while a row is dragged near an edge. In a viewport 300 high, a row under the cursor with
// its top between -56 and 56 scrolls towards the start, one with its top from 216 to 299 towards
// the end. This runs on mouse moves, so a resting cursor does not scroll.
void TFrameGradientList::entryDragged(const QPoint& globalPos)
{
    if (!dragScrollTimer->isActive())
        dragScrollTimer->start();
    TFrameGradientListEntry* over = entryAt(globalPos);
    if (!over || !FDragScrollGranted)
        return;
    const int32_t height = TFrameGradientListEntry::EntryHeight;
    const int32_t top = over->y() - ScrollBoxGradients->verticalScrollBar()->value();
    const int32_t boxHeight = ScrollBoxGradients->viewport()->height();
    if (-height < top && top < height) {
        scrollDownGradients(1);
        FDragScrollGranted = false;
    } else if (top >= boxHeight - height - height / 2 && top < boxHeight) {
        scrollUpGradients(1);
        FDragScrollGranted = false;
    }
}

// Stopping the timer and withdrawing the grant makes the next drag wait a full interval before its
// first scroll.
void TFrameGradientList::entryDropped(TFrameGradientListEntry* source, const QPoint& globalPos)
{
    dragScrollTimer->stop();
    FDragScrollGranted = false;
    if (move(source, entryAt(globalPos)))
        redrawList();
}
