#pragma once

// TDlgColorConstraintSettings ("Color Constraints"): edits the limits the
// colours of a project must keep: an overall colour count, the last usable
// palette entry, a colour count per tile (optionally with tile palettes) and
// the global colours allowed everywhere. The caller copies its values into
// `settings` and the palette into `rgbTable`, and reads `settings` after OK.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "base/pixel_types.h"
#include "model/paint/color_constraints.h"
#include "ui/common/base_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// "---" without global colours, else "count: i,j,k" in list order.
QString GlobalColorsText(const std::vector<int32_t>& globalColors);

class TDlgColorConstraintSettings : public TBaseDialog
{
    Q_OBJECT

public:
    // Picks palette entries over a palette, starting from those given; nothing on cancel.
    using TEntryPicker = std::function<std::optional<std::vector<int32_t>>(
        QWidget* owner, const TRGBTable8& palette, const std::vector<int32_t>& selected)>;

    explicit TDlgColorConstraintSettings(QWidget* parent = nullptr);
    ~TDlgColorConstraintSettings() override;

    // Replaces the palette picker (tests).
    void setEntryPicker(TEntryPicker picker) { FEntryPicker = std::move(picker); }

    TColorConstraintSettings settings;
    TRGBTable8 rgbTable{};

    QCheckBox* checkBoxAllowGlobalColors;
    QLabel* labelColorsAllowedEveryWhere;
    QPushButton* btnSelectGlobalColors;
    QCheckBox* checkBoxLimitOverallColors;
    QSpinBox* spinEditMaxOverallColors;
    QCheckBox* checkBoxLimitMaxPaletteIndex;
    QSpinBox* spinEditMaxPaletteEntry;
    QCheckBox* checkBoxLimitOnTiles;
    QSpinBox* spinEditTileWidth;
    QSpinBox* spinEditTileHeight;
    QLabel* labelLimitColorsPerTile;
    QSpinBox* spinEditColorsPerTile;
    QCheckBox* checkBoxUseTilePalettes;
    QCheckBox* checkBoxUseColor0InsteadOfTilePaletteColor0;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void FormShow();
    void OKBtnClick();
    void btnSelectGlobalColorsClick();
    // The click handler of every check box.
    void applyEnableRule();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TColorConstraintSettings FSettings;
    TEntryPicker FEntryPicker;
};
