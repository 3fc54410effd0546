#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QSlider;
class QSpinBox;
class QTimer;
class QWidget;

// Where a spin box's pop-up slider opens. `tpAuto` puts it below the box,
// or beside it when there is no room below; the others place it on that
// side of the box without correction.
enum TSpinEditTrackbarPosition
{
    tpAuto,
    tpTop,
    tpLeft,
    tpRight,
    tpBottom
};

// Gives a spin box a small pop-up slider: a click into the box opens it,
// dragging it changes the box's value at once, and it goes away shortly after
// the pointer or the focus leaves it. It watches the box and the box's window
// through event filters, so the owners' own connections keep working
// unchanged. The pop-up is a child of the box's window, above the window's
// other controls, placed in its coordinates, made when shown and freed when
// hidden; over a window with tool windows floating above it (which would
// cover a child) it is a frameless window of its own, placed alike.
class TSpinEditTrackBarDecorator : public QObject
{
    Q_OBJECT
public:
    // `autoOpen` is kept for the callers that pass it; it changes nothing.
    explicit TSpinEditTrackBarDecorator(QSpinBox* spinEdit, bool autoOpen = true);
    ~TSpinEditTrackBarDecorator() override;

    TSpinEditTrackBarDecorator(const TSpinEditTrackBarDecorator&) = delete;
    TSpinEditTrackBarDecorator& operator=(const TSpinEditTrackBarDecorator&) = delete;

    QSpinBox* spinEdit() const { return FSpinEdit; }
    TSpinEditTrackbarPosition position() const { return FPosition; }
    void setPosition(TSpinEditTrackbarPosition position) { FPosition = position; }

    // Hides every pop-up of the decorator list, then opens this one when the
    // box sits on a window.
    void showTrackBar();
    // Stops the hide timer, lets go of the window and frees the pop-up.
    void hideTrackBar();
    bool isTrackBarShown() const;
    bool trackBarHasFocus() const;

    // The pop-up and its slider while shown, otherwise null.
    QWidget* trackBarForm() const;
    QSlider* trackBar() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hookRootForm(QWidget* root);
    void unhookRootForm();
    void createTrackBarForm(QWidget* root);
    void placeTrackBarForm(QWidget* root);
    void startHideTimer(int intervalMs);
    void spinEditChanged(int value);
    void trackBarChanged(int value);
    void spinEditDestroyed();

    QSpinBox* FSpinEdit = nullptr;
    QWidget* FSpinEditor = nullptr;
    QPointer<QWidget> FRootForm;
    QPointer<QWidget> FTrackBarForm;
    QPointer<QSlider> FTrackBar;
    QTimer* FHideTimer = nullptr;
    bool FSpinEditFocused = false;
    TSpinEditTrackbarPosition FPosition = tpAuto;
};

// The program's decorator list, which owns every decorator. Without a list,
// attaching gives none.
void InitializeTrackBarDecorators();
void FinalizeTrackBarDecorators();
// The box's decorator, made and listed unless it has one already. Null when
// the list does not exist or `spinEdit` is null. A box that is destroyed
// loses its decorator and pop-up with it.
TSpinEditTrackBarDecorator* AttachTrackBarDecorator(QSpinBox* spinEdit);
// Frees the box's decorator, when it has one.
void DetachTrackBarDecorator(QSpinBox* spinEdit);
void ClearTrackBarDecorators();
bool IsTrackBarShown(QSpinBox* spinEdit);
// Puts a shown pop-up back above windows raised after it (a window's tool
// windows come forward when the window is activated).
void RaiseShownTrackBars();
// The box's decorator, or null.
TSpinEditTrackBarDecorator* FindTrackBarDecorator(QSpinBox* spinEdit);
