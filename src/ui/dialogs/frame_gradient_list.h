#pragma once

// The scrolling list of a gradient collection: one entry per gradient with
// its title, a flat preview bar and the cycling and multi-shade toggles.
// There is one list for the program; the gradient manager and the gradient
// picker borrow it in turn, set their callbacks and give it back (release)
// when they close. Entries are reused across rebuilds.

#include <QFrame>
#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QTimer;
class QToolButton;
class TFrameGradientList;
class TGradient;
class TGradientCollection;

using TGradientSelectCallback = std::function<void(TGradient*)>;
using TGradientDoubleClickCallback = std::function<void(TGradient*)>;

class TFrameGradientListEntry : public QFrame
{
    Q_OBJECT

public:
    static constexpr int32_t EntryHeight = 56;
    static constexpr int32_t DragThreshold = 7;

    explicit TFrameGradientListEntry(TFrameGradientList& list);

    void setGradient(TGradient* gradient);
    TGradient* gradient() const { return FGradient; }
    void updateVisualization();
    bool selected() const { return FSelected; }
    void setSelected(bool selected) { FSelected = selected; }

    QLabel* gradientImage;
    QLabel* labelTitle;
    QToolButton* btnGradientColorCyclingEnabled;
    QToolButton* btnGradientEnabledForMultiShade;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void cyclingToggled();

    TFrameGradientList& FFrameGradientList;
    TGradient* FGradient = nullptr;
    int32_t FMouseStartDragY = -1;
    bool FDragging = false;
    bool FSelected = false;
    QImage FBar;
};

class TFrameGradientList : public QFrame
{
    Q_OBJECT

public:
    static constexpr int32_t ScrollStep = 60;

    static TFrameGradientList* getInstance();
    static void freeInstance();

    // With a collection: shows it, its selected gradient selected; with none:
    // frees the entries and forgets it.
    void initialize(TGradientCollection* gradients);
    void redrawList();
    void updateEntryVisualizations();
    void scrollToActiveGradient();
    bool move(TFrameGradientListEntry* source, TFrameGradientListEntry* target);
    TFrameGradientListEntry* getSelectedGradientEntry() const;
    TGradient* selectedGradient() const { return FSelectedGradient; }
    void setSelectedGradient(TGradient* gradient);
    void scrollDownGradients(int32_t steps);
    void scrollUpGradients(int32_t steps);
    // Hides the entries, takes them out and forgets their gradients; the
    // host then takes the list out and clears its callbacks.
    void release();

    const std::vector<TFrameGradientListEntry*>& entries() const { return FGradientListEntries; }
    TGradientCollection* gradients() const { return FGradients; }
    QScrollArea* scrollBox() const { return ScrollBoxGradients; }
    // The entry under a point of the list's content, or null.
    TFrameGradientListEntry* entryAt(const QPoint& globalPos) const;

    TGradientSelectCallback onGradientSelect;
    TGradientDoubleClickCallback onGradientDoubleClick;

    // Called by the entries.
    void entryPressed(TFrameGradientListEntry* entry);
    void entryDoubleClicked(TFrameGradientListEntry* entry);
    void entryDropped(TFrameGradientListEntry* source, const QPoint& globalPos);
    void entryDragged(const QPoint& globalPos);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TFrameGradientList();
    ~TFrameGradientList() override;
    void refillGradientEntries();
    void placeEntry(TFrameGradientListEntry* entry, int32_t position);

    QScrollArea* ScrollBoxGradients;
    QWidget* FContent;
    QTimer* dragScrollTimer;
    std::vector<TFrameGradientListEntry*> FGradientListEntries;
    TGradientCollection* FGradients = nullptr;
    bool FRefillInProgess = false;
    bool FDragScrollGranted = false;
    TGradient* FSelectedGradient = nullptr;
};
