/*
 * Shows colours in dialog swatches and lets the user choose new ones through replaceable
 * callbacks. The two callbacks live in function statics, which the setters replace and the select
 * methods read at each call. Without a palette picker the choice simply fails, while a missing
 * colour editor falls back to QColorDialog. Colours travel as 0xRRGGBB, and selectColor masks off
 * the top byte on the way in and out.
 */
#include "ui/common/color_dialog_util.h"

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QPoint>
#include <QWidget>

#include "ui/common/dialog_util.h"

namespace {

TPaletteEntryPicker& PaletteEntryPicker()
{
    static TPaletteEntryPicker picker;
    return picker;
}

TColorEditor& ColorEditor()
{
    static TColorEditor editor;
    return editor;
}

uint32_t EntryRgb(const TRGBTableEntry& entry)
{
    // Red 0x12, green 0x34 and blue 0x56 give 0x123456.
    return (uint32_t{entry.red} << 16) | (uint32_t{entry.green} << 8) | entry.blue;
}

std::optional<uint32_t> ShowPlatformColorDialog(QWidget* parent, uint32_t rgb, const QString&)
{
    const QColor chosen = QColorDialog::getColor(QColor::fromRgb(rgb & 0xFFFFFFu), parent);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen.rgb() & 0xFFFFFFu;
}

} // namespace

void SetPaletteEntryPicker(TPaletteEntryPicker picker)
{
    PaletteEntryPicker() = std::move(picker);
}

bool HasPaletteEntryPicker()
{
    return static_cast<bool>(PaletteEntryPicker());
}

void SetColorEditor(TColorEditor editor)
{
    ColorEditor() = std::move(editor);
}

bool TColorDialogUtil::selectColorPaletteEntry(QWidget* swatch, const TRGBTable8& palette, uint8_t& paletteIndex)
{
    const TPaletteEntryPicker& picker = PaletteEntryPicker();
    if (!picker || swatch == nullptr)
        return false;
    // The picker works on a copy, so a cancelled pick leaves the caller's index as it was even if
    // the picker wrote to it.
    uint8_t index = paletteIndex;
    if (!picker(swatch, swatch->mapToGlobal(QPoint(0, swatch->height())), palette, index))
        return false;
    paletteIndex = index;
    return true;
}

void TColorDialogUtil::printColorIndexed(QWidget* swatch, QLabel* label, const TRGBTable8& palette, uint8_t index)
{
    PrintColorIndexed(swatch, label, EntryRgb(palette[index]), index);
}

bool TColorDialogUtil::selectColor(uint32_t& rgb)
{
    return selectColor(rgb, QString::fromLatin1(GeneralPicksKey));
}

bool TColorDialogUtil::selectColor(uint32_t& rgb, const QString& picksKey)
{
    const uint32_t old = rgb & 0xFFFFFFu;
    const TColorEditor& editor = ColorEditor();
    QWidget* parent = QApplication::activeWindow();
    const std::optional<uint32_t> chosen =
        editor ? editor(parent, old, picksKey) : ShowPlatformColorDialog(parent, old, picksKey);
    // Picking the same colour again counts as no change: rgb keeps its value, high byte included.
    if (!chosen || (*chosen & 0xFFFFFFu) == old)
        return false;
    rgb = *chosen & 0xFFFFFFu;
    return true;
}

void TColorDialogUtil::printColor(QWidget* swatch, QLabel* label, uint32_t rgb)
{
    PrintColor(swatch, label, rgb);
}
