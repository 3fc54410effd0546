#pragma once

// The layer list of the layers window: one row per layer, top layer first,
// with group indentation, folding, the per-layer buttons, selection by
// mouse and reordering by dragging rows (hand-made mouse tracking; Alt at
// the press drops copies). Rows are reused: a row whose layer goes away is
// kept in a cache for the next rebuild.

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/project/item_selection.h"

class QLabel;
class QMenu;
class QScrollArea;
class QTimer;
class QToolButton;
class TFrameLayerList;
class TProject;
class TProjectLayer;
class TProjectLayerStack;

using TLayerSettingsChangedCallback = std::function<void(TProjectLayer* layer)>;
using TSelectedLayerChangedCallback = std::function<void(TProjectLayer* layer)>;
// Opens a dialog on the layer (settings, effects); true on OK.
using TLayerRowDialog = std::function<bool(TProject& project, TProjectLayer& layer)>;

class TFrameLayerListEntry : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RowHeight = 28;
    static constexpr uint32_t ActiveRowRgb = 0x3784A8;   // red 55, green 132, blue 168
    static constexpr uint32_t SelectedRowRgb = 0x3F5A6E; // red 63, green 90, blue 110

    explicit TFrameLayerListEntry(TFrameLayerList* list);

    TProjectLayer* layer() const { return FLayer; }
    void setLayer(TProjectLayer* layer)
    {
        FLayer = layer;
        FLaidOutLevel = -1;
    }
    void updateVisualization();
    // Only the info line (opacity, blend mode, type): what an opacity change alters.
    void updateAdditionalInfo();
    int32_t getIndentBase() const;
    int32_t getIndent(int32_t level) const;

    QToolButton* btnToggleVisibility = nullptr;
    QToolButton* btnToggleVisibilityInactive = nullptr;
    QToolButton* btnGroup = nullptr;
    QLabel* labelTitle = nullptr;
    QLabel* labelAdditionalInfo = nullptr;
    QWidget* panelOptions = nullptr;
    QToolButton* btnLock = nullptr;
    QToolButton* btnLockInactive = nullptr;
    QToolButton* btnEffects = nullptr;
    QToolButton* btnLightTable = nullptr;
    QToolButton* btnGlobalPalette = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void assignIcons();
    void layoutControls();
    void visibilityClicked(bool twin);
    void lockClicked(bool twin);
    void lightTableClicked();
    void effectsClicked();
    void paletteClicked();
    void settingsChanged(TProjectLayer* layer);

    TFrameLayerList* FList;
    TProjectLayer* FLayer = nullptr;
    // What the row shows now, so that a refresh changes only what differs.
    bool FShownBold = false;
    uint32_t FShownBackground = 0;
    uint32_t FShownTextColor = 0;
    int32_t FLaidOutLevel = -1;
    int32_t FLaidOutType = -1;
    int32_t FMouseStartDragY = -1;
    bool FDragCreatesCopies = false;
};

class TFrameLayerList : public QWidget
{
    Q_OBJECT

public:
    // Vertical distance a press must move before the row is dragged.
    static constexpr int DragThreshold = 7;
    static constexpr int ScrollStep = 16;
    static constexpr int DropIndicatorHeight = 3;

    explicit TFrameLayerList(QWidget* parent = nullptr);
    ~TFrameLayerList() override;

    // Binds the list to a project (none: every row goes to the cache).
    void initialize(TProject* project);
    TProject* project() const { return FProject; }
    TProjectLayerStack* layerStack() const;

    void redrawList();
    void updateEntryVisualizations();
    // The rows' info lines alone; rows whose line is unchanged are not touched.
    void updateEntryAdditionalInfos();
    void updateEntryArrangements();
    void scrollToActiveLayer();
    // Applies a click with its modifiers to the layer selection; a plain
    // click makes the layer active.
    void selectLayer(TShiftState shift, TFrameLayerListEntry* row);

    const std::vector<TFrameLayerListEntry*>& entries() const { return FLayerListEntries; }
    TFrameLayerListEntry* findEntry(const TProjectLayer* layer) const;
    int32_t cachedEntryCount() const { return static_cast<int32_t>(FListEntryCache.size()); }
    QScrollArea* scrollBox() const { return FScrollBox; }
    QWidget* dropIndicator() const { return FDropIndicator; }
    // The vertical scroll position of the rows.
    int32_t scrollPosition() const;
    void setScrollPosition(int32_t position);
    // Scrolls by the given amount, never below 0.
    void scrollBy(int32_t delta);

    // Called by the rows while one is dragged; positions in global coordinates.
    void beginDrag(TFrameLayerListEntry* source, bool createCopies);
    void dragTo(const QPoint& globalPosition);
    void dropAt(const QPoint& globalPosition);
    void cancelDrag();
    bool isDragging() const { return FDragSource != nullptr; }

    QMenu* entryPopupMenu = nullptr;
    TLayerSettingsChangedCallback onLayerSettingsChanged;
    TSelectedLayerChangedCallback onSelectedLayerChanged;
    std::function<void()> onRenderingRequired;
    TLayerRowDialog editLayerSettings;
    TLayerRowDialog editLayerEffects;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildEntries();
    TFrameLayerListEntry* takeSpareEntry();
    // The row under a global point and the point's y in its coordinates.
    TFrameLayerListEntry* entryAt(const QPoint& globalPosition, int32_t& y) const;
    void showDropIndicator(TFrameLayerListEntry* row, bool onTopEdge, int32_t level);
    void removeDropIndicator();
    void autoScroll(TFrameLayerListEntry* row);
    void endDrag();

    TProject* FProject = nullptr;
    QScrollArea* FScrollBox = nullptr;
    QWidget* FRowArea = nullptr;
    QWidget* FDropIndicator = nullptr;
    QTimer* FDragScrollTimer = nullptr;
    std::vector<TFrameLayerListEntry*> FLayerListEntries;
    std::vector<std::unique_ptr<TFrameLayerListEntry>> FListEntryCache;
    bool FRefillInProgress = false;
    bool FDragScrollGranted = false;
    TFrameLayerListEntry* FDragSource = nullptr;
    bool FDragCreatesCopies = false;
};
