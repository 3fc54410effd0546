#pragma once

// TDlgHalftonePatternManagement ("Patterns"): picks a halftone pattern of the
// manager's folder from a list of previews; the folder can be changed,
// reloaded and opened in the file browser. The list refills when the manager
// reloads elsewhere (polled every 2 s).

#include <QFrame>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "model/imaging/halftone_pattern.h"
#include "ui/common/base_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class THalftonePatternManager;

using TPatternTypes = std::set<TPatternType>;

// The positions of the manager's patterns the list shows: those of a
// matching type, and the others too when they are allowed and not hidden.
std::vector<int32_t> ShownHalftonePatterns(const THalftonePatternManager& manager, const TPatternTypes& types,
                                           bool allowNonMatching, bool onlyMatching);

class TFrameHalftonePatternManagementEntry : public QFrame
{
    Q_OBJECT

public:
    explicit TFrameHalftonePatternManagementEntry(QWidget* parent = nullptr);

    void initialize(TManagedHalftonePattern* pattern, QPoint pixelSize);
    void setSelected(bool selected);
    bool selected() const { return FSelected; }
    TManagedHalftonePattern* managedPattern() const { return FManagedHalftonePattern; }

    std::function<void(TFrameHalftonePatternManagementEntry*)> onSelection;
    std::function<void(TFrameHalftonePatternManagementEntry*)> onDoubleClick;

    QLabel* LabelName;
    QLabel* imagePatternPreview;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TManagedHalftonePattern* FManagedHalftonePattern = nullptr;
    bool FSelected = false;
    QPoint FPixelSize{1, 1};
};

class TDlgHalftonePatternManagement : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgHalftonePatternManagement(QWidget* parent = nullptr);
    ~TDlgHalftonePatternManagement() override;

    // In: the pattern to preselect; out after OK: the chosen pattern of the manager's list.
    TManagedHalftonePattern* selectedHalftonePattern = nullptr;
    QPoint pixelSize{1, 1};
    TPatternTypes patternTypes{ptRepeating, ptFixed};
    bool allowNonMatching = false;

    int execute();
    // Where a folder the user chose is remembered (the paint-mode settings);
    // the program installs it at start-up.
    static std::function<void(const QString&)>& folderChosenHandler();
    const std::vector<TFrameHalftonePatternManagementEntry*>& entries() const { return FEntries; }
    void fillPatternList();
    void selectPatternEntry(TFrameHalftonePatternManagementEntry* entry);
    void done(int result) override;

    QLabel* LabelFolder;
    QPushButton* btnChooseFolder;
    QPushButton* btnOpenExplorerFolder;
    QPushButton* btnRefresh;
    QCheckBox* checkBoxOnlyShowMatching;
    QScrollArea* scrollBox;
    QLabel* labelNoPaletteFileFound;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QTimer* timerAsyncPatternUpdate;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void selectCurrentPattern();
    void chooseFolder();
    void showFolder();

    std::vector<TFrameHalftonePatternManagementEntry*> FEntries;
    TFrameHalftonePatternManagementEntry* FSelectedEntry = nullptr;
    QVBoxLayout* FListLayout = nullptr;
    int32_t FPatternFolderUpdateCounter = -1;
};
