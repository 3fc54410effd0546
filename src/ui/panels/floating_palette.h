#pragma once

// The palette tool window: the 256 entries of the active frame's palette as
// a grid where clicks choose the drawing colours, and below it five pages
// of palette editors (RGB and HSL values, moving and reworking entries,
// hue/saturation/brightness/contrast, the colour stencil). Every edit shows
// in the frame at once and is recorded as one undo step when its edit cycle
// ends (TPaletteEditCycle).

#include "base/numeric.h"
#include "core/keyboard_shortcuts.h"
#include "ui/common/tooling_form.h"
#include "ui/controls/palette_edit_display.h"
#include "ui/panels/floating_palette_functions.h"
#include "ui/panels/palette_edit_cycle.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QTabBar;
class QTabWidget;
class QToolButton;
class QWidget;
class TAppEventHandler;
class TBitmapStatistics;
class TColorRangeBar;
class TColorTable;
class TGradient;
class TProject;

class TDlgFloatingPalette : public TToolingForm
{
    Q_OBJECT

public:
    enum TPage : int32_t { pgRGB, pgHSL, pgEdit, pgContrast, pgStencil };
    enum TColorDragMode : uint8_t { cdmSelect, cdmDrag };

    explicit TDlgFloatingPalette(QWidget* parent = TBaseForm::mainForm());
    ~TDlgFloatingPalette() override;

    // Re-reads everything from the active project (or the global colours).
    void loadDataFromProject();
    // Shows the edit area on the edit (or contrast) page and sets the entry's selection flag.
    void selectColor(int32_t index, bool select);
    void ensureStencilTab();
    void ensureRgbHslTab();
    void toggleSelectEditArea();
    void storeActiveArea();
    void restoreActiveArea();
    int32_t getPreferredHeight(int32_t precalculated) override;
    int32_t minimumWindowWidth() const override;
    void setWindowBounds(const TRectangle& bounds) override;

    void cancelPendingOperations();
    void finishPendingOperations();
    // Records the changes of the running edit cycle as one undo step.
    void finishEditCycle();

    // The View menu's item, ticked while the window is shown.
    void setMenuItem(QAction* item) { FMenuItem = item; }
    // Told the keys this window's actions take while it is active (empty when it is not).
    void setWindowShortcutSink(std::function<void(const QList<TShortCut>&)> sink) { FShortcutSink = std::move(sink); }

    // For the window's users and tests.
    TPaletteEditDisplay& grid() { return FGrid; }
    const TColorTable& currentPalette() const { return *FCurrentPalette; }
    QWidget* paintBox() const { return FPaintBox; }
    // The edit area's pages, built on first use.
    QTabWidget* pages()
    {
        ensurePages();
        return FPages;
    }
    QTabBar* areaSwitch() const { return FAreaSwitch; }
    QLineEdit* webColorEdit() const { return FEditWebColor; }
    QLabel* infoLabel() const { return FLblColorDetails; }
    QWidget* bottomControls() const { return FPanelBottomControls; }
    QPushButton* remapButton() const { return FBtnRemapColors; }
    // The width the row under the grid needs in one row, or with the area switch below.
    int32_t lowerOptionsWidth(bool oneRow) const;
    QScrollBar* rgbBar(int32_t channel) { return pages() != nullptr ? FRgbBars[channel] : nullptr; }
    QScrollBar* hslBar(int32_t channel) { return pages() != nullptr ? FHslBars[channel] : nullptr; }
    QScrollBar* contrastBar(int32_t channel) { return pages() != nullptr ? FContrastBars[channel] : nullptr; }
    QAction* findAction(const QString& objectName) const;
    QMenu* optionsMenu() const { return FOptionsMenu; }
    QMenu* functionsMenu();
    QSpinBox* toleranceEdit() { return pages() != nullptr ? FSpinTolerance : nullptr; }
    bool editAreaShown() const;
    TQuickPaletteAction quickActionPending() const { return FQuickActionPending; }
    bool alphaPaletteMode() const { return FAlphaPaletteMode; }
    // The stencil's save and load, with the file name given; the save
    // replaces a file only as far as the running command confirmed it.
    void saveStencil(const QString& fileName);
    void loadStencil(const QString& fileName);
    // Runs the stencil timer's work at once.
    void applyStencil();
    // Runs the preview timer's work at once.
    void flushPreview();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void formActivate() override;
    void formDeactivate() override;

private:
    // --- Building ----------------------------------------------------------------
    void createLayout();
    int32_t webColorFieldWidth() const;
    // The area switch beside the colour field, or below it when the row is too narrow.
    void arrangeLowerOptions();
    // Builds the edit area's pages from the state kept for them.
    void ensurePages();
    // Each page's tab names its page in full, or shortly where the width has no room for it.
    void fitPageCaptions();
    QWidget* createRgbPage();
    QWidget* createHslPage();
    QWidget* createEditPage();
    QWidget* createContrastPage();
    QWidget* createStencilPage();
    void createOptionsMenu();
    void createFunctionsMenu();
    void createActions();
    QAction* addAction(const char* name, const QString& caption, const char* twin, std::function<void()> run);
    void applySettings(const TFloatingPaletteSettings& settings);
    TFloatingPaletteSettings currentSettings() const;

    // --- State ----------------------------------------------------------------------
    TProject* project() const;
    int32_t foregroundEntry() const;
    void startEditCycle();
    void applyRenderOptions();
    void layoutGrid();
    void redraw();
    // Repaints the grid's slots of these entries.
    void updateSlots(const TBoolArray8& entries);
    void updateInfoLine(int32_t index);
    void updateCaption();
    void updateActionLists();
    void updatePointer(bool leftButtonHeld);
    void pageChanged();
    void showArea(bool editArea);
    // While the edit area shows, the window is at least as high as its
    // content needs, as far as the screen allows.
    void keepContentHeight();
    void setPage(int32_t page);
    int32_t activePage() const;
    // The edit area's page, kept here until the pages are built.
    int32_t currentPage() const;
    void setCurrentPage(int32_t page);
    TColorSelectionMode selectionModeCE() const;
    TColorSelectionMode selectionModeCT() const;
    void checkSelectionModes(TColorSelectionMode modeCE, TColorSelectionMode modeCT);
    void setTransportModeFromDragAction();
    void updateEditActions();
    void refreshValueControls();
    // The entry's channel values on the bars and their labels.
    void showEntryValues(uint8_t entry);
    void writeShownValues();
    void refreshWebColor();
    void renderColorBars();
    // The colours of a channel's (or HSL component's) bar `width` pixels wide.
    void fillRgbBar(int32_t channel, QRgb* row, int32_t width) const;
    void fillHslBar(int32_t component, QRgb* row, int32_t width) const;
    void liveWrite();
    void restartUpdateTimer();
    void updateTimerFired();
    void sendPalettesChanged();
    void commitPalette(const TIntArray8* pixelMap, bool moveKeepsBackup);
    void discardCycle();
    bool ensureStatistics();
    void publishShortcuts();
    // The enabled action whose key this is; none while a text field or a
    // combo box has the focus.
    QAction* actionForKey(const QKeyEvent& event) const;

    // --- Mouse -------------------------------------------------------------------------
    void gridMousePress(QMouseEvent* event);
    void gridMouseMove(QMouseEvent* event);
    void gridMouseRelease(QMouseEvent* event);
    void gridDoubleClick();
    void chooseDrawingColor(int32_t index, bool foreground);
    void editPagePress(QMouseEvent* event, int32_t entry);
    void editPageMove(QMouseEvent* event);
    void contrastPagePress(QMouseEvent* event, int32_t entry);
    void contrastPageMove(QMouseEvent* event);
    void stencilPageMouse(QMouseEvent* event, bool press);

    // --- Colour pages ------------------------------------------------------------------------
    void rgbBarChanged(int32_t channel);
    void hslBarChanged();
    void webColorEdited(const QString& text);
    void webColorLeft();
    void colorBarMouse(QWidget* bar, int32_t x);
    void armQuickAction(TQuickPaletteAction action);

    // --- Edit page -----------------------------------------------------------------------------
    void applyPendingMovement();
    void cancelMovement();
    void resetMoveState();
    bool movementPending() const;
    TBoolArray8 selection() const { return FGrid.getBooleanSelection(); }
    void applyPaletteFunction(const std::function<void(TColorTable&, const TBoolArray8&)>& function);
    void flipColors();
    void rampColors(bool hsl);
    void sortColors(int32_t sorterKind);
    void copyColors();
    void pasteColors();
    void selectUnusedColors();
    void showUnusedColors();
    // A gradient with one key slot per selected entry, ascending.
    std::unique_ptr<TGradient> selectionGradient() const;
    void remapFramesToSelection();
    void createGradientFromSelection();
    void setSelectionModeCE(TColorSelectionMode mode);

    // --- Contrast page ---------------------------------------------------------------------------
    void contrastBarsChanged();
    void applyContrast();
    void cancelContrast();
    void resetContrastControls();
    bool contrastPending() const;

    // --- Stencil page ----------------------------------------------------------------------------
    void stencilChangedByMouse();
    void invertStencil();
    void clearStencil();
    void stencilToSelection();
    void selectionToStencil();
    void stencilUpdateTimerFired();

    TPaletteEditDisplay FGrid;
    std::unique_ptr<TColorTable> FCurrentPalette;
    std::unique_ptr<TBitmapStatistics> FStatistics;
    bool FStatisticsUpToDate = false;
    TPaletteEditCycle FCycle;
    TProject* FCurrentProject = nullptr;
    int32_t FCurrentFrameIdx = 0;
    TChannelBitDepthSettings FBits{};
    TColorDragMode FColorDragMode = cdmSelect;
    int32_t FDragStartColor = 0;
    int32_t FDragStartMovement = 0;
    int32_t FLatestColorClicked = 0;
    bool FWebCodeChanged = false;
    bool FColorEditingInProgress = false;
    TQuickPaletteAction FQuickActionPending = qpaNone;
    int32_t FStoredEditTabIndex = 0;
    int32_t FStoredOverallAreaTabIndex = 0;
    bool FAlphaPaletteMode = false;
    bool FLowerOptionsInOneRow = false;
    bool FUpdatingControls = false;
    bool FShowUnused = false;
    int32_t FCursorNumber = -1;
    // What the pages show once they are built.
    int32_t FPageIndex = pgRGB;
    TColorSelectionMode FSelectionModeCE = csmSingle;
    TColorSelectionMode FSelectionModeCT = csmSingle;
    bool FAutoUpdateStencilShown = false;
    int32_t FShownRgb[3] = {};
    int32_t FShownHsl[3] = {};

    QWidget* FPanelPaletteArea = nullptr;
    QWidget* FPaintBox = nullptr;
    QWidget* FPanelColorInfo = nullptr;
    QLabel* FLblColorDetails = nullptr;
    QWidget* FPanelBottomControls = nullptr;
    QTabWidget* FPages = nullptr;
    QWidget* FPanelLowerOptions = nullptr;
    QPushButton* FBtnRemapColors = nullptr;
    QLineEdit* FEditWebColor = nullptr;
    QTabBar* FAreaSwitch = nullptr;
    QScrollBar* FRgbBars[3] = {};
    QLabel* FRgbValueLabels[3] = {};
    TColorRangeBar* FRgbImages[3] = {};
    QScrollBar* FHslBars[3] = {};
    QLabel* FHslValueLabels[3] = {};
    TColorRangeBar* FHslImages[3] = {};
    QButtonGroup* FSelectionButtonsCE = nullptr;
    QButtonGroup* FSelectionButtonsCT = nullptr;
    QActionGroup* FDragActions = nullptr;
    QToolButton* FBtnOkCE = nullptr;
    QToolButton* FBtnCancelCE = nullptr;
    QScrollBar* FContrastBars[4] = {};
    QLabel* FContrastLabels[4] = {};
    QPushButton* FBtnOkCt = nullptr;
    QPushButton* FBtnCancelCt = nullptr;
    QCheckBox* FCheckBoxUpdateStencil = nullptr;
    QSpinBox* FSpinTolerance = nullptr;
    QMenu* FOptionsMenu = nullptr;
    QMenu* FFunctionsMenu = nullptr;
    QMenu* FContrastMenu = nullptr;
    QAction* FMiAutoActivate = nullptr;
    QAction* FMiAutoApply = nullptr;
    QAction* FMiAutoSelectFirst = nullptr;
    QAction* FMiAutoCommit = nullptr;
    QAction* FMenuItem = nullptr;
    // Each action with the main-menu item whose key it takes at activation.
    std::map<QAction*, QString> FActionTwins;
    QList<QAction*> FFunctionActions;
    QList<QAction*> FMovementLockedActions;
    QList<QAction*> FSelectionActions;
    QList<QAction*> FQuickRampRgbActions;
    QList<QAction*> FQuickRampHslActions;
    QList<QAction*> FQuickCopySwapActions;
    QTimer FUpdateTimer;
    QTimer FStencilUpdateTimer;
    TAppEventHandler* FEventHandler = nullptr;
    std::function<void(const QList<TShortCut>&)> FShortcutSink;
};
