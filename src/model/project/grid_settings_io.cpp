/*
 * Moves the grid list between memory and a key/value section, builds the default list and derives
 * the border lines of patterned grids. Writer and reader share the key prefix and the size check,
 * and an entry's position in the list is its number in the keys. A pattern row travels as
 * hexadecimal text, and the same row parser also fills the default patterns. Reading and creating
 * defaults both replace the list and leave the line flags false, so CalculateGridLineDefinitions
 * has to run after either one.
 */
#include "model/project/grid_settings_io.h"

#include <algorithm>

#include "core/settings.h"
#include "model/project/project.h"

namespace {

// Stands in for a colour key that is absent; the default grids bring their own colours.
constexpr uint32_t DefaultGridColor = 0x808080;

// The upper halves of the two default isometric patterns (the lower halves repeat them).
const char* const IsometricPattern64x32[16] = {
    "00000000000000000000000000000000020202020202020202020202020202020202020202020202020202020202020200000000000000000000000000000000",
    "00000000000000000000000000000303030302020202020202020202020202020202020202020202020202020202040404040000000000000000000000000000",
    "00000000000000000000000003030303030303030202020202020202020202020202020202020202020202020404040404040404000000000000000000000000",
    "00000000000000000000030303030303030303030303020202020202020202020202020202020202020204040404040404040404040400000000000000000000",
    "00000000000000000303030303030303030303030303030302020202020202020202020202020202040404040404040404040404040404040000000000000000",
    "00000000000003030303030303030303030303030303030303030202020202020202020202020404040404040404040404040404040404040404000000000000",
    "00000000030303030303030303030303030303030303030303030303020202020202020204040404040404040404040404040404040404040404040400000000",
    "00000303030303030303030303030303030303030303030303030303030302020202040404040404040404040404040404040404040404040404040404040000",
    "03030303030303030303030303030303030303030303030303030303030303030404040404040404040404040404040404040404040404040404040404040404",
    "00000303030303030303030303030303030303030303030303030303030302020202040404040404040404040404040404040404040404040404040404040000",
    "00000000030303030303030303030303030303030303030303030303020202020202020204040404040404040404040404040404040404040404040400000000",
    "00000000000003030303030303030303030303030303030303030202020202020202020202020404040404040404040404040404040404040404000000000000",
    "00000000000000000303030303030303030303030303030302020202020202020202020202020202040404040404040404040404040404040000000000000000",
    "00000000000000000000030303030303030303030303020202020202020202020202020202020202020204040404040404040404040400000000000000000000",
    "00000000000000000000000003030303030303030202020202020202020202020202020202020202020202020404040404040404000000000000000000000000",
    "00000000000000000000000000000303030302020202020202020202020202020202020202020202020202020202040404040000000000000000000000000000",
};

// Each row holds 64 digits for 32 cells. Row 0 is six cells of region 0, four of 3, twelve of 1,
// four of 4 and six of 0.
const char* const IsometricPattern32x16[8] = {
    "0000000000000303030301010101010101010101010104040404000000000000",
    "0000000003030303030303030101010101010101040404040404040400000000",
    "0000030303030303030303030303010101010404040404040404040404040000",
    "0303030303030303030303030303030304040404040404040404040404040404",
    "0000030303030303030303030303010101010404040404040404040404040000",
    "0000000003030303030303030101010101010101040404040404040400000000",
    "0000000000000303030301010101010101010101010104040404000000000000",
    "0000000000000000010101010101010101010101010101010000000000000000",
};

// Entry 2 gives "drawgrid.layer-2.". Reader and writer both build their keys here, so a change
// makes entries already stored unreadable.
QString Prefix(int32_t entry)
{
    return QStringLiteral("drawgrid.layer-") + QString::number(entry) + QLatin1Char('.');
}

// The product is taken in 64 bits because two large stored sizes could overflow 32. 128 x 128
// gives 16384 and passes, 129 x 128 gives 16512 and fails. A size of zero passes as an empty
// pattern.
bool IsPatternSizeValid(int32_t width, int32_t height)
{
    return width >= 0 && height >= 0 && int64_t{width} * height <= MaxPatternCells;
}

// Cells 0, 3, 10 and 255 become "00030AFF". The caller has to check the pattern size first, as the
// index is not tested here.
QString PatternRow(const TGridEntry& entry, int32_t row)
{
    QString text;
    for (int32_t x = 0; x < entry.patternWidth; ++x)
        text += QStringLiteral("%1").arg(entry.pattern[static_cast<size_t>(row * entry.patternWidth + x)], 2, 16,
                                         QLatin1Char('0'))
                    .toUpper();
    return text;
}

// Reads as many cells as the text holds, at most the row's width; a pair that
// is no hexadecimal number ends the row.
void ReadPatternRow(TGridEntry& entry, int32_t row, const QString& text)
{
    // Five characters hold two cells and the odd digit is dropped. The cap at the row's width
    // keeps a long text from running into the next row.
    const int32_t cells = std::min(entry.patternWidth, static_cast<int32_t>(text.size() / 2));
    for (int32_t x = 0; x < cells; ++x) {
        bool ok = false;
        const uint32_t value = text.mid(x * 2, 2).toUInt(&ok, 16);
        // Cells already stored stay, and the rest of the row keeps its former values, which are 0
        // in a fresh entry.
        if (!ok)
            return;
        entry.pattern[static_cast<size_t>(row * entry.patternWidth + x)] = static_cast<uint8_t>(value);
    }
}

// The height must be even and at least 2, and upperRows must hold half that many rows.
std::unique_ptr<TGridEntry> PatternGrid(int32_t width, int32_t height, const char* const* upperRows)
{
    auto entry = std::make_unique<TGridEntry>();
    entry->mode = grPattern;
    entry->color = 0x505050;
    entry->patternWidth = width;
    entry->patternHeight = height;
    // With height 32 the rows 0 to 15 use the table directly, and row 16 starts again at 16 % 16 =
    // 0.
    for (int32_t row = 0; row < height; ++row)
        ReadPatternRow(*entry, row, QString::fromLatin1(upperRows[row % (height / 2)]));
    return entry;
}

// The entry stays disabled, the default of its field, until someone switches it on.
std::unique_ptr<TGridEntry> BoxGrid(int32_t size, uint32_t color)
{
    auto entry = std::make_unique<TGridEntry>();
    entry->mode = grBox;
    entry->color = color;
    entry->boxWidth = size;
    entry->boxHeight = size;
    entry->horizontalRule = true;
    entry->verticalRule = true;
    return entry;
}

} // namespace

void CreateDefaultGrids(TGridSettings& gridSettings)
{
    // Destroys the present entries, so pointers obtained from findBoxGrid before this call are no
    // longer valid. The switches and the repeat grid's colour are not touched.
    gridSettings.grids.clear();
    gridSettings.grids.push_back(PatternGrid(64, 32, IsometricPattern64x32));
    gridSettings.grids.push_back(PatternGrid(32, 16, IsometricPattern32x16));
    for (int32_t size : {64, 48, 32, 24, 16, 12, 8})
        gridSettings.grids.push_back(BoxGrid(size, 0x505050));
    gridSettings.grids.push_back(BoxGrid(1, 0xE0E0E0));
}

// Keys left from an earlier, longer list are not removed here; the reader stops at the stored
// count and so passes over them.
void WriteGridSettings(TPropertyContainerFacade& facade, const QString& section, const TGridSettings& gridSettings)
{
    facade.WriteBool(section, QStringLiteral("drawgrid.enabled"), gridSettings.enabled);
    facade.WriteInteger(section, QStringLiteral("drawgrid.gridCount"), static_cast<int32_t>(gridSettings.grids.size()));
    facade.WriteBool(section, QStringLiteral("patternrepeatgrid.enabled"), gridSettings.showPatternRepeatGrid);
    // The container takes signed integers. The reader casts back, so a colour with its top bit set
    // returns with the same bits.
    facade.WriteInteger(section, QStringLiteral("patternrepeatgridcolor"),
                        static_cast<int32_t>(gridSettings.patternRepeatGridColor));
    for (size_t n = 0; n < gridSettings.grids.size(); ++n) {
        const TGridEntry& entry = *gridSettings.grids[n];
        const QString prefix = Prefix(static_cast<int32_t>(n));
        facade.WriteInteger(section, prefix + QStringLiteral("mode"), entry.mode);
        facade.WriteBool(section, prefix + QStringLiteral("enabled"), entry.enabled);
        facade.WriteInteger(section, prefix + QStringLiteral("color"), static_cast<int32_t>(entry.color));
        // Only the fields of the entry's own kind are written; the reader fills in defaults for
        // the others.
        if (entry.mode == grBox) {
            facade.WriteInteger(section, prefix + QStringLiteral("boxWidth"), entry.boxWidth);
            facade.WriteInteger(section, prefix + QStringLiteral("boxHeight"), entry.boxHeight);
            facade.WriteBool(section, prefix + QStringLiteral("horizontalRule"), entry.horizontalRule);
            facade.WriteBool(section, prefix + QStringLiteral("verticalRule"), entry.verticalRule);
        } else {
            facade.WriteInteger(section, prefix + QStringLiteral("patternWidth"), entry.patternWidth);
            facade.WriteInteger(section, prefix + QStringLiteral("patternHeight"), entry.patternHeight);
            // PatternRow would index past the array for an oversized pattern. Such an entry is
            // stored with its size but no rows, and the reader turns that size into 0 x 0.
            if (IsPatternSizeValid(entry.patternWidth, entry.patternHeight))
                for (int32_t row = 0; row < entry.patternHeight; ++row)
                    facade.WriteString(section, prefix + QStringLiteral("pattern-") + QString::number(row),
                                       PatternRow(entry, row));
        }
        facade.WriteInteger(section, prefix + QStringLiteral("zoomStartLimit"), entry.zoomStartLimit);
        facade.WriteInteger(section, prefix + QStringLiteral("zoomEndLimit"), entry.zoomEndLimit);
    }
}

// Replaces the whole list, so nothing of the former entries survives, whatever the section holds.
void ReadGridSettings(const TPropertyContainerFacade& facade, const QString& section, TGridSettings& gridSettings)
{
    gridSettings.grids.clear();
    gridSettings.enabled = facade.ReadBool(section, QStringLiteral("drawgrid.enabled"), false);
    gridSettings.showPatternRepeatGrid = facade.ReadBool(section, QStringLiteral("patternrepeatgrid.enabled"), true);
    gridSettings.patternRepeatGridColor = static_cast<uint32_t>(
        facade.ReadInteger(section, QStringLiteral("patternrepeatgridcolor"), static_cast<int32_t>(DefaultGridColor)));
    const int32_t count = facade.ReadInteger(section, QStringLiteral("drawgrid.gridCount"), 0);
    // An absent count reads as 0, so a new section gets the default grids. A list saved empty also
    // comes back as the defaults, while the switches and colour read above are kept.
    if (count < 1) {
        CreateDefaultGrids(gridSettings);
        return;
    }
    // A stored count of 300 yields 256 entries, which bounds the work and memory a damaged count
    // can cause.
    for (int32_t n = 0; n < std::min(count, MaxStoredGrids); ++n) {
        auto entry = std::make_unique<TGridEntry>();
        const QString prefix = Prefix(n);
        // The mode key tells whether the entry was stored at all. Without it a blank, disabled box
        // entry is still appended, so entry n of the section stays at index n of the list.
        if (facade.valueExists(section, prefix + QStringLiteral("mode"))) {
            const int32_t mode = facade.ReadInteger(section, prefix + QStringLiteral("mode"), 0);
            // A number outside the enum, such as 7, becomes a box grid instead of an invalid enum
            // value.
            entry->mode = mode >= grBox && mode <= grSingleVerticalRule ? static_cast<TGridEntryMode>(mode) : grBox;
            entry->enabled = facade.ReadBool(section, prefix + QStringLiteral("enabled"), false);
            entry->color = static_cast<uint32_t>(facade.ReadInteger(section, prefix + QStringLiteral("color"),
                                                                    static_cast<int32_t>(DefaultGridColor)));
            entry->boxWidth = facade.ReadInteger(section, prefix + QStringLiteral("boxWidth"), 1);
            entry->boxHeight = facade.ReadInteger(section, prefix + QStringLiteral("boxHeight"), 1);
            entry->horizontalRule = facade.ReadBool(section, prefix + QStringLiteral("horizontalRule"), true);
            entry->verticalRule = facade.ReadBool(section, prefix + QStringLiteral("verticalRule"), true);
            entry->patternWidth = facade.ReadInteger(section, prefix + QStringLiteral("patternWidth"), 1);
            entry->patternHeight = facade.ReadInteger(section, prefix + QStringLiteral("patternHeight"), 1);
            entry->zoomStartLimit = facade.ReadInteger(section, prefix + QStringLiteral("zoomStartLimit"), 0);
            entry->zoomEndLimit = facade.ReadInteger(section, prefix + QStringLiteral("zoomEndLimit"), 0);
            // Has to come before the rows are read, because ReadPatternRow computes its array
            // index from this size without checking it.
            if (!IsPatternSizeValid(entry->patternWidth, entry->patternHeight)) {
                entry->patternWidth = 0;
                entry->patternHeight = 0;
            }
            // A missing row reads as "00", which sets one cell to 0; the others are 0 already in a
            // fresh entry.
            if (entry->mode == grPattern)
                for (int32_t row = 0; row < entry->patternHeight; ++row)
                    ReadPatternRow(*entry, row,
                                   facade.ReadString(section, prefix + QStringLiteral("pattern-") + QString::number(row),
                                                     QStringLiteral("00")));
        }
        gridSettings.grids.push_back(std::move(entry));
    }
}

// Flags are computed from the cells as they are now, so call this again after a pattern's cells or
// size change.
void CalculateGridLineDefinitions(TGridSettings& gridSettings)
{
    for (const auto& grid : gridSettings.grids) {
        TGridEntry& entry = *grid;
        // Entries can also be filled by code other than the reader, so the size is checked again.
        // A zero width or height has no cells to compare.
        if (entry.mode != grPattern || entry.patternWidth <= 0 || entry.patternHeight <= 0
            || !IsPatternSizeValid(entry.patternWidth, entry.patternHeight))
            continue;
        const int32_t w = entry.patternWidth;
        const int32_t h = entry.patternHeight;
        const auto region = [&](int32_t row, int32_t column) {
            return entry.pattern[static_cast<size_t>(row * w + column)];
        };
        for (int32_t i = 0; i < h; ++i)
            for (int32_t j = 0; j < w; ++j) {
                TGridEntry::TGridLines& lines = entry.patternGridLines[static_cast<size_t>(i * w + j)];
                // Adding h - 1 rather than subtracting 1 keeps the remainder from going negative:
                // in a pattern 16 high, row 0 compares with (0 + 15) % 16 = 15. In the default 32
                // x 16 pattern, cell (0, 6) is region 3 while the cell above, (15, 6), and the one
                // to the left, (0, 5), are 0, so both its lines are set.
                lines.top = region(i, j) != region((i + h - 1) % h, j);
                lines.left = region(i, j) != region(i, (j + w - 1) % w);
            }
    }
}

// Runs the calculation on the project's own grid list.
void TProject::calculateGridLineDefinitions()
{
    CalculateGridLineDefinitions(gridSettings);
}
