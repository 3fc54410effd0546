#pragma once

// TDlgPaletteManagement ("Color Palettes"), the palette library: lists the
// palette files of a folder (the user's palettes folder unless the caller's
// `selectedPaletteFile` lies elsewhere), each as a row with its name and a
// bar of its colours, and answers the chosen file in `selectedPaletteFile`.
// The caller loads the file itself.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "ui/common/base_dialog.h"
#include "ui/dialogs/color_palette_manager.h"

class QLabel;
class QPushButton;
class QScrollArea;

// One row of the library: the palette's name over its colour bar.
class TFramePaletteManagementEntry : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RowWidth = 524;
    static constexpr int RowHeight = 45;
    static constexpr int PreviewWidth = 512;
    static constexpr int PreviewHeight = 10;

    explicit TFramePaletteManagementEntry(QWidget* parent = nullptr);

    void initialize(const TManagedColorPalette* palette);
    void setSelected(bool flag);
    bool isSelected() const { return FSelected; }
    const TManagedColorPalette* managedPalette() const { return FManagedColorPalette; }

    std::function<void(TFramePaletteManagementEntry*)> onSelection;
    std::function<void(TFramePaletteManagementEntry*)> onDoubleClick;

    QLabel* imagePalettePreview;
    QLabel* LabelName;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const TManagedColorPalette* FManagedColorPalette = nullptr;
    bool FSelected = false;
};

class TDlgPaletteManagement : public TBaseDialog
{
    Q_OBJECT

public:
    static constexpr int MaxPaletteFiles = 100;
    static constexpr int WheelStep = 40;

    explicit TDlgPaletteManagement(QWidget* parent = nullptr);
    ~TDlgPaletteManagement() override;

    // In: a file to preselect (optional); out after OK: the chosen file.
    QString selectedPaletteFile;

    QString folder() const { return FFolder; }
    const std::vector<TFramePaletteManagementEntry*>& entries() const { return FColorPaletteEntries; }
    TFramePaletteManagementEntry* selectedEntry() const { return FSelectedEntry; }

    // Lists another folder; one that does not exist lists the palettes folder.
    void setFolder(const QString& folder);
    void selectEntry(TFramePaletteManagementEntry* entry);

    QLabel* LabelFolder;
    QScrollArea* scrollBox;
    QLabel* labelNoPaletteFileFound;
    QPushButton* btnChooseFolder;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void FormShow();
    void btnChooseFolderClick();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void rebuildRows();
    void preselect();

    QString FFolder;
    QWidget* FRows;
    std::vector<TFramePaletteManagementEntry*> FColorPaletteEntries;
    TColorPaletteManager FColorPaletteManager;
    TFramePaletteManagementEntry* FSelectedEntry = nullptr;
};
