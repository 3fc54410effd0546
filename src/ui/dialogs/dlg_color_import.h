#pragma once

// TDlgColorImport ("Import Colors"): places the colours of a foreign palette
// (the brush's, or a tile image's) into the palette of the project's active
// frame. Matching colours are placed at once; the user clicks slots for the
// others (right click takes a colour back) or lets "Auto" place them.

#include <memory>

#include "base/numeric.h"
#include "base/pixel_types.h"
#include "model/imaging/bitmap_statistics.h"
#include "model/imaging/color_import_mapping.h"
#include "ui/common/base_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TProject;

class TDlgColorImport : public TBaseDialog
{
    Q_OBJECT

public:
    TDlgColorImport(QWidget* owner, TProject& project);
    ~TDlgColorImport() override;

    // Before showing: the colours to import and their use.
    void prepare(const TRGBTable8& rgbTableToImport, const TBitmapStatistics& statistics);
    // Hides "Remap Brush Colors" (the tile import remaps anyway).
    bool hideRemapOption = false;
    // "Import" installs the final palette in the project's active frame as an
    // undo step; the tile import records and installs the palette itself.
    bool installPalette = true;

    bool getRemapFlag() const;
    const TRGBTable8& finalRgbTable() const { return FMapping->finalTable(); }
    const TIntArray8& importToProjectColorMap() const { return FMapping->importToProject(); }
    TColorImportMapping& mapping() { return *FMapping; }

    QWidget* PaintboxPalette = nullptr;
    QLabel* labelColorsToImport = nullptr;
    QLabel* labelColorsPresent = nullptr;
    QLabel* labelColorsToAdd = nullptr;
    QLabel* labelColorsLost = nullptr;
    QLabel* labelLostColorsHeader = nullptr;
    QLabel* labelAllColorsPresent = nullptr;
    QLabel* lblColorDetails = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnAuto = nullptr;
    QCheckBox* checkBoxRemapSource = nullptr;

    // A click on a slot: left places a colour there, right takes it back.
    void clickSlot(int32_t slot, bool rightButton);
    void updateCounters();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class TColorImportPaintBox;

    TProject& FProject;
    TRGBTable8 FRGBTableProject{};
    TBitmapStatistics FProjectBitmapStatistics;
    TRGBTable8 FRGBTableToImport{};
    TBitmapStatistics FImportStatistics;
    std::unique_ptr<TColorImportMapping> FMapping;
};
