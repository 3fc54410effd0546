#pragma once

// TDlgGradients ("Gradient"): the gradient manager. Lists a collection in the
// program's gradient list and adds, duplicates, edits and removes gradients;
// sets the cycling speed and previews the cycling while the play button is
// held. "Select" (OK) makes the listed selection the collection's.

#include "base/pixel_types.h"
#include "ui/common/base_dialog.h"

#include <memory>

class QLabel;
class QPushButton;
class QScrollBar;
class QToolButton;
class TFrameGradientList;
class TGradient;
class TGradientCollection;
class TGradientListActions;
class TOperationHistory;
class TProject;

class TDlgGradients : public TBaseDialog
{
    Q_OBJECT

public:
    TDlgGradients(QWidget* parent, TProject& project);
    // A bare collection (the project presets'); history may be null.
    TDlgGradients(QWidget* parent, TGradientCollection& gradients, const TRGBTable8& rgbTable,
                  TOperationHistory* history);
    ~TDlgGradients() override;

    int execute();
    TGradient* getSelectedGradient() const;

    void addGradient();
    void duplicateGradient();
    void editGradient(TGradient* gradient);
    void removeGradient();
    void gradientSelected(TGradient* gradient);

    QWidget* panelGradientList;
    QScrollBar* speedScrollbar;
    QLabel* labelCycleSpeed;
    QToolButton* GradPlayBtn;
    QPushButton* btnAddGradient;
    QPushButton* btnDuplicate;
    QPushButton* btnEdit;
    QPushButton* btnRemove;
    QPushButton* OKBtn;
    QPushButton* BitBtn2;
    TFrameGradientList* frameGradientList;

protected:
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void createControls();
    void releaseList();
    // The editor on a gradient; true on OK.
    bool runEditor(TGradient* gradient, bool storeUndoData);
    void finishAdding(TGradient* added, bool selectIt);
    void speedChanged(int value);
    void startCycling();
    void stopCycling();

    TProject* FProject = nullptr;
    TGradientCollection& FGradients;
    TOperationHistory* FOperationHistory = nullptr;
    TRGBTable8 FRGBTable{};
    std::unique_ptr<TGradientListActions> FActions;
    bool FListReleased = false;
};
