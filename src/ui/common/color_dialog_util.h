#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "base/pixel_types.h"

class QLabel;
class QPoint;
class QWidget;

// Colour swatches of dialogs: showing a colour or a palette entry beside its
// value, and picking a new one. RGB colours carry red in the high byte of
// the three.
class TColorDialogUtil
{
public:
    // The recent-picks key of the colour choosers of settings dialogs.
    static constexpr const char* GeneralPicksKey = "colorEdit.picks.general";

    // Opens the palette picker with its top-left corner at the swatch's
    // bottom-left corner; true, with the index stored, when one was picked.
    static bool selectColorPaletteEntry(QWidget* swatch, const TRGBTable8& palette, uint8_t& paletteIndex);
    static void printColorIndexed(QWidget* swatch, QLabel* label, const TRGBTable8& palette, uint8_t index);
    // Opens the colour editor on the colour; true when the chosen colour
    // differs from it (then stored). Cancelling keeps the colour. The editor
    // remembers its recent picks under `picksKey`.
    static bool selectColor(uint32_t& rgb);
    static bool selectColor(uint32_t& rgb, const QString& picksKey);
    static void printColor(QWidget* swatch, QLabel* label, uint32_t rgb);
};

// The palette picker shows the palette at a screen point and answers the
// picked index (false when cancelled). Without one installed nothing is
// picked; the program installs its palette pop-up at start-up.
using TPaletteEntryPicker =
    std::function<bool(QWidget* owner, const QPoint& topLeft, const TRGBTable8& palette, uint8_t& index)>;
void SetPaletteEntryPicker(TPaletteEntryPicker picker);
bool HasPaletteEntryPicker();

// The colour editor answers the chosen RGB colour, nothing when cancelled.
// Unset (or set empty), the platform's colour dialog is shown.
using TColorEditor = std::function<std::optional<uint32_t>(QWidget* parent, uint32_t rgb, const QString& picksKey)>;
void SetColorEditor(TColorEditor editor);
