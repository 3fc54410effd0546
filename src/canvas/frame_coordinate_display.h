#pragma once

// TFrameCoordinateDisplay: the strip at the bottom of a work view that shows
// what the tools report on the bus: the cursor position, a stroke's start and
// end, an object's size and angle. Each value has its own panel, hidden
// until a report names it; visible panels sit side by side from the left.

#include <QString>
#include <QWidget>

#include <vector>

class TAppEvent;
class TAppEventHandler;
class TCursorPositionInfoEvent;
class TInfoPanel;
class TObjectSizeInfoEvent;
class TObjectStartEndInfoEvent;
struct TTileGeometry;

class TFrameCoordinateDisplay : public QWidget
{
public:
    explicit TFrameCoordinateDisplay(QWidget* parent);
    ~TFrameCoordinateDisplay() override;

    // Registers the bus handler; tearDown removes it (also done when destroyed).
    void initialize();
    void tearDown();

    void showCursorPosition(const TCursorPositionInfoEvent& event);
    void showStartEnd(const TObjectStartEndInfoEvent& event);
    void showObjectSize(const TObjectSizeInfoEvent& event);

    TInfoPanel* panelCanvasPosition() const { return FPanels[0]; }
    TInfoPanel* panelStartPosition() const { return FPanels[1]; }
    TInfoPanel* panelEndPosition() const { return FPanels[2]; }
    TInfoPanel* panelObjectSize() const { return FPanels[3]; }
    TInfoPanel* panelAngle() const { return FPanels[4]; }

private:
    void arrangePanels();
    void showOrHide(TInfoPanel* panel, const QString& text, bool shown);

    std::vector<TInfoPanel*> FPanels;
    TAppEventHandler* FLocalAppEventHandler = nullptr;
};

// The tile mode of the current project (no tiles without one).
TTileGeometry CurrentTileGeometry();
