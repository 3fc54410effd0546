/*
 * Turns palette entries, typed text and selections into display strings or colour table changes,
 * and keeps the window's settings under one stored key. The functions share no state between
 * calls: the caller passes the table, the 256-flag selection and the selection mode, and gets back
 * a string, a map, a new table or the changed one. Selection functions walk indexes 0 to 255 in
 * order, so what they collect is ascending. The settings pass through text names for the modes and
 * the drag action, and load must understand what save writes.
 */
#include "ui/panels/floating_palette_functions.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/reg_ini_file.h"
#include "core/preferences.h"
#include "model/color/color_processing.h"
#include "model/color/color_table.h"
#include "model/imaging/color_sorter.h"
#include "ui/controls/palette_entry_info.h"
#include "ui/controls/palette_selection_text.h"

namespace {

// An index is row * 16 + column, so entry 35 lies in row 2, column 3. The quick ramps and the
// horizontal flip depend on this width.
constexpr int32_t GridColumns = 16;

// The mask keeps the low byte, so the result is two digits for every input: 18 gives "12" and 256
// gives "00".
QString TwoHexDigits(int32_t value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// A character that is no hexadecimal digit counts as 0 instead of failing, so typing "G5" yields
// the value 5.
int32_t HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return 0;
}

// Packs the channels as 0xRRGGBB: 255, 128, 0 becomes 0xFF8000. WebColorText and the clipboard
// entries both use this order.
uint32_t RgbOf(const TRGBTableEntry& entry)
{
    return (uint32_t{entry.red} << 16) | (uint32_t{entry.green} << 8) | entry.blue;
}

const QString SettingsSection = QStringLiteral("settings");

QString SettingsKey()
{
    return GetRegistryRootKey() + QStringLiteral("\\Dialogs\\TDlgFloatingPalette");
}

// csmFloating leaves the switch and shares the final return, so a value outside the enum is also
// stored as "rangeSelect".
QString SelectionModeName(TColorSelectionMode mode)
{
    switch (mode) {
    case csmSingle: return QStringLiteral("singleSelect");
    case csmRectangle: return QStringLiteral("rectangleSelect");
    case csmFloating: break;
    }
    return QStringLiteral("rangeSelect");
}

// Reverses SelectionModeName. Empty or unknown text becomes csmFloating, which is what load gets
// when no mode is stored.
TColorSelectionMode SelectionModeOf(const QString& name)
{
    if (name == QLatin1String("singleSelect"))
        return csmSingle;
    if (name == QLatin1String("rectangleSelect"))
        return csmRectangle;
    return csmFloating;
}

// Indexed by the value of TFloatingPaletteDragAction, so the order must follow that enum: 0 is
// fdaCopyAndBlacken, 3 is fdaMove. save indexes the array and load casts the index back.
constexpr const char* DragActionNames[] = {"removeColor", "copyColor", "swapColor", "moveColor"};

} // namespace

// Snaps to one of three heights, which can be less than the proposal: 249 gives 250, 250 and 500
// both give 350, and 501 gives 500.
int32_t FloatingPalettePreferredHeight(int32_t proposed)
{
    if (proposed < 250)
        return 250;
    if (proposed <= 500)
        return 350;
    return 500;
}

QString FloatingPaletteInfoText(int32_t index, const TRGBTableEntry& color, bool alphaMode,
                                std::optional<int32_t> usedCount)
{
    QString text = alphaMode ? QStringLiteral("%1/$%2=%3/$%4")
                                   .arg(index)
                                   .arg(TwoHexDigits(index))
                                   .arg(color.red)
                                   .arg(TwoHexDigits(color.red))
                             : PaletteEntryInfoText(index, color);
    // An unset count adds nothing, while a count of 0 adds " unused"; the two cases must stay
    // distinct.
    if (usedCount)
        text += *usedCount > 0 ? QStringLiteral(" used:%1").arg(*usedCount) : QStringLiteral(" unused");
    return text;
}

QString WebColorText(const TRGBTableEntry& color)
{
    return QStringLiteral("%1").arg(RgbOf(color), 6, 16, QLatin1Char('0')).toUpper();
}

TRGBTableEntry WebColorValue(const QString& text, const TChannelBitDepthSettings& bits)
{
    // Padding goes on the right, so "F80" is read as "F80000" (248, 0, 0) and not as a three-digit
    // shorthand. It also guarantees the six characters that the loop reads; longer text is not
    // cut, its tail is just ignored.
    QString digits = text.leftJustified(6, QLatin1Char('0'));
    int32_t channels[3];
    for (int c = 0; c < 3; ++c)
        channels[c] = HexDigit(digits.at(c * 2)) * 16 + HexDigit(digits.at(c * 2 + 1));
    TRGBTableEntry entry;
    entry.red = static_cast<uint8_t>(TColorProcessing::rebit(channels[0], bits.redBits));
    entry.green = static_cast<uint8_t>(TColorProcessing::rebit(channels[1], bits.greenBits));
    entry.blue = static_cast<uint8_t>(TColorProcessing::rebit(channels[2], bits.blueBits));
    return entry;
}

// One step of a channel with that many bits on the 0 to 255 scale: 8 bits give 1, 5 bits give 8.
// The clamp keeps the shift valid, so results run from 1 to 128.
int32_t ChannelLineStep(int32_t bits)
{
    return std::max(1, 256 >> std::clamp(bits, 1, 8));
}

// The floor of 30 applies from 4 bits up, where the line step is 16 or less; 3 bits give 32 for
// both steps.
int32_t ChannelPageStep(int32_t bits)
{
    return std::max(ChannelLineStep(bits), 30);
}

bool RunQuickPaletteAction(TColorTable& table, TQuickPaletteAction action, int32_t foreground, int32_t target)
{
    // Checked before the casts below, which would otherwise wrap -1 to entry 255.
    if (foreground < 0 || foreground > 255 || target < 0 || target > 255)
        return false;
    const auto f = static_cast<uint8_t>(foreground);
    const auto d = static_cast<uint8_t>(target);
    // A full copy, because the return value comes from comparing the colours before and after the
    // action.
    const TRGBTable8 before = table.rgbTable();
    // Two entries in the same grid column are ramped down that column: from 3 to 35 the step is 16
    // and the entries are 3, 19 and 35. The length is the index span, 33 here, not the number of
    // entries stepped on.
    const int32_t step = foreground % GridColumns == target % GridColumns ? GridColumns : 1;
    const int32_t first = std::min(foreground, target);
    const int32_t length = std::abs(target - foreground) + 1;
    switch (action) {
    case qpaRampRGB: table.ramp(first, length, step); break;
    case qpaRampHSL: table.RampHSL(first, length, step); break;
    case qpaSwap: table.swap(f, d); break;
    case qpaCopy: table.copy(f, d); break;
    case qpaNone: return false;
    }
    return table.rgbTable() != before;
}

// fdaCopyAndBlacken leaves the switch and maps to ctmRemove, as does a value outside the enum.
TColorTransportMode TransportModeOf(TFloatingPaletteDragAction action)
{
    switch (action) {
    case fdaCopy: return ctmCopy;
    case fdaSwap: return ctmSwap;
    case fdaMove: return ctmMove;
    case fdaCopyAndBlacken: break;
    }
    return ctmRemove;
}

void RampPaletteSelection(TColorTable& table, const TBoolArray8& selection, TColorSelectionMode mode, bool hsl)
{
    std::vector<int32_t> selected;
    for (int32_t i = 0; i < 256; ++i)
        if (selection[static_cast<size_t>(i)])
            selected.push_back(i);
    // A ramp needs two ends, and front() and back() below must not be called on an empty vector.
    if (selected.size() < 2)
        return;
    // True when the span equals the count: 4, 5, 6 spans 3 and holds 3, while 4, 6 spans 3 but
    // holds 2.
    const bool unbroken = selected.back() - selected.front() + 1 == static_cast<int32_t>(selected.size());
    const auto rampRange = [&table, hsl](int32_t from, int32_t to) {
        if (hsl)
            table.RampHSL(from, to - from + 1, 1);
        else
            table.ramp(from, to - from + 1, 1);
    };
    // Range mode also overwrites unselected entries between the ends. An unbroken run is ramped as
    // a whole even in single mode, since neighbouring keys would leave nothing between them to
    // fill.
    if (mode == csmFloating || unbroken) {
        rampRange(selected.front(), selected.back());
    } else if (mode == csmSingle) {
        // Each inner key ends one ramp and starts the next: keys 2, 5, 9 give the ramps 2 to 5 and
        // 5 to 9.
        for (size_t k = 0; k + 1 < selected.size(); ++k)
            rampRange(selected[k], selected[k + 1]);
    } else if (hsl) {
        table.RampHSL(selection);
    } else {
        table.ramp(selection);
    }
}

TIntArray8 SortPaletteSelection(TColorTable& table, TColorSorter& sorter, TBoolArray8 selection,
                                int32_t transparentIndex)
{
    // The selection is passed by value, so clearing this flag does not reach the caller. An index
    // outside 0 to 255, such as -1, leaves the selection as it is.
    if (transparentIndex >= 0 && transparentIndex <= 255)
        selection[static_cast<size_t>(transparentIndex)] = false;
    // The sorter must receive the selection before sort runs, as sort itself is given only the
    // table.
    sorter.applySelection(selection);
    const TIntArray8 swapMap = sorter.sort(table);
    table.applySwapMap(swapMap);
    return swapMap;
}

QString CopyPaletteSelection(const TColorTable& table, const TBoolArray8& selection)
{
    std::vector<TPaletteSelectionEntry> entries;
    for (int32_t i = 0; i < 256; ++i)
        if (selection[static_cast<size_t>(i)])
            entries.push_back({i, RgbOf(table.getColorEntry(static_cast<uint8_t>(i)))});
    if (entries.empty())
        return {};
    return TPaletteSelectionText::encode(entries);
}

std::unique_ptr<TColorTable> PastePaletteSelection(const QString& text, const TColorTable& table,
                                                   TBoolArray8& pasted)
{
    // Cleared before decoding, so a failed paste also leaves no entry marked.
    pasted.fill(false);
    std::vector<TPaletteSelectionEntry> entries;
    if (!TPaletteSelectionText::decode(text, entries) || entries.empty())
        return nullptr;
    // The source table stays untouched. The overlay starts with its bit depths and colours, so
    // indexes that the text does not mention keep their colour.
    auto overlay = std::make_unique<TColorTable>();
    overlay->setChannelBitDepthSettings(table.channelBitDepthSettings());
    overlay->setPalette(table.rgbTable());
    for (const TPaletteSelectionEntry& entry : entries) {
        overlay->setColorRGB(static_cast<uint8_t>(entry.index), entry.color);
        pasted[static_cast<size_t>(entry.index)] = true;
    }
    return overlay;
}

TIntArray8 FlipPaletteSelection(TColorTable& table, const TBoolArray8& selection, TColorSelectionMode mode,
                                int32_t firstSelected, int32_t lastSelected)
{
    // Range mode uses only the two end indexes and ignores the flags; the other modes use the
    // flags with the grid width and ignore the ends.
    if (mode == csmFloating)
        return table.flip(firstSelected, lastSelected);
    return table.flipHorizontal(selection, GridColumns);
}

TFloatingPaletteSettings TFloatingPaletteSettings::load(const TFloatingPaletteSettings& current)
{
    TRegIniFile file(SettingsKey());
    TFloatingPaletteSettings settings = current;
    // A missing page reads as -1 and fails the range check like a stored 7 would, so the current
    // page stays.
    const int32_t page = file.ReadInteger(SettingsSection, QStringLiteral("area.id"), -1);
    if (page >= 0 && page <= 2)
        settings.pageIndex = page;
    settings.selectionModeCE =
        SelectionModeOf(file.ReadString(SettingsSection, QStringLiteral("selectionModeCE"), QString()));
    settings.selectionModeCT =
        SelectionModeOf(file.ReadString(SettingsSection, QStringLiteral("selectionModeCT"), QString()));
    const QString moveMode = file.ReadString(SettingsSection, QStringLiteral("moveMode"), QString());
    // Only the first three names are compared; "moveColor", a missing value and unknown text all
    // end at this default.
    settings.dragAction = fdaMove;
    for (int a = 0; a < 3; ++a)
        if (moveMode == QLatin1String(DragActionNames[a]))
            settings.dragAction = static_cast<TFloatingPaletteDragAction>(a);
    settings.showEditors = file.ReadBool(SettingsSection, QStringLiteral("showEditors"), current.showEditors);
    // From here on a missing value takes the fixed default given in the call, not the state in
    // current, unlike showEditors above.
    settings.autoActivateWebColorEdit =
        file.ReadBool(SettingsSection, QStringLiteral("autoActivateWebColorEdit"), false);
    settings.autoSelectFirstColor = file.ReadBool(SettingsSection, QStringLiteral("autoSelectFirstColor"), true);
    settings.autoApplyColorMovementsToPixels =
        file.ReadBool(SettingsSection, QStringLiteral("autoApplyColorMovementsToPixels"), true);
    settings.autoCommitMovement = file.ReadBool(SettingsSection, QStringLiteral("autoCommitMovement"), true);
    return settings;
}

void TFloatingPaletteSettings::save() const
{
    TRegIniFile file(SettingsKey());
    file.WriteInteger(SettingsSection, QStringLiteral("area.id"), pageIndex);
    file.WriteString(SettingsSection, QStringLiteral("selectionModeCE"), SelectionModeName(selectionModeCE));
    file.WriteString(SettingsSection, QStringLiteral("moveMode"), QString::fromLatin1(DragActionNames[dragAction]));
    file.WriteString(SettingsSection, QStringLiteral("selectionModeCT"), SelectionModeName(selectionModeCT));
    file.WriteBool(SettingsSection, QStringLiteral("showEditors"), showEditors);
    file.WriteBool(SettingsSection, QStringLiteral("autoActivateWebColorEdit"), autoActivateWebColorEdit);
    file.WriteBool(SettingsSection, QStringLiteral("autoSelectFirstColor"), autoSelectFirstColor);
    file.WriteBool(SettingsSection, QStringLiteral("autoApplyColorMovementsToPixels"),
                   autoApplyColorMovementsToPixels);
    file.WriteBool(SettingsSection, QStringLiteral("autoCommitMovement"), autoCommitMovement);
    file.UpdateFile();
}
