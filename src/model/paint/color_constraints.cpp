/*
 * Checks run in one pass: checkConstraints first turns the global colour list into a lookup table
 * and a count, clears the indicator, then runs the enabled whole-frame checks and, if those pass,
 * the tile checks. The checks share one scheme: they flag palette indexes in a 256-entry table,
 * and MarkPixels carries the flags over to the indicator's pixels. Colour counts come from a
 * ranking that puts frequent colours first, so the rarest ones get the blame. The settings are
 * plain values that go to and from a settings section under prefixed keys, and out-of-range sizes
 * are corrected where a check uses them, not on loading.
 */
#include "model/paint/color_constraints.h"

#include <algorithm>
#include <array>

#include <QStringList>

#include "core/ini_file.h"
#include "core/settings.h"
#include "model/image/frame.h"

namespace {

// Per-tile colour counts are only checked below this many colours (unless
// tile palettes are used): above it a tile is not meant to be limited.
constexpr int32_t TileColorCountCheckLimit = 24;

// Splits a stored list: commas and blanks separate items, double quotes group
// an item (a doubled quote inside stands for one quote).
QStringList SplitDelimitedList(const QString& text)
{
    QStringList items;
    const qsizetype length = text.size();
    // Everything up to the space character counts as blank, tabs and line breaks included. The
    // bounds test makes it false at the end of the text, which is what stops the skipping loops.
    auto isBlank = [&](qsizetype i) { return i < length && text[i] <= QLatin1Char(' '); };
    qsizetype i = 0;
    while (isBlank(i))
        ++i;
    // Each round takes one item and at most one comma. A comma found where an item should start
    // yields an empty item, so "1,,2" gives "1", "" and "2", while "1 2" gives two items without
    // any comma.
    while (i < length) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            // A quoted item may contain commas and blanks. If the closing quote is missing, the
            // item runs to the end of the text.
            while (i < length) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < length && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < length && text[i] > QLatin1Char(' ') && text[i] != QLatin1Char(','))
                ++i;
            item = text.mid(start, i - start);
        }
        items.append(item);
        while (isBlank(i))
            ++i;
        if (i < length && text[i] == QLatin1Char(',')) {
            // A comma as the very last character still announces an item, so "1," gives "1" and an
            // empty one; the outer loop would end before adding it.
            if (i + 1 == length)
                items.append(QString());
            ++i;
            while (isBlank(i))
                ++i;
        }
    }
    return items;
}

// Entries other than these two stay zero, as the indicator is drawn with just these two indexes.
TRGBTable8 IndicatorTable()
{
    TRGBTable8 table{};
    table[TColorConstraintProcessor::IndicatorFine] = TRGBTableEntry{255, 255, 255, 0};
    table[TColorConstraintProcessor::IndicatorBroken] = TRGBTableEntry{255, 0, 0, 0};
    return table;
}

// Sets the indicator where the frame's pixel in the area is flagged; true
// when any was.
bool MarkPixels(const TFrame& frame, const TRectangle& area, const TBoolArray8& offending, TFrame& indicatorFrame)
{
    // Clipping comes first because the area may reach beyond the frame; an area wholly outside
    // marks nothing and so counts as no offence.
    TRectangle clipped = area;
    clipped.clip(frame.getRectangle());
    if (clipped.isEmpty())
        return false;
    std::vector<uint8_t> pixels(TFrame::MaxRunLength);
    std::vector<uint8_t> marks(TFrame::MaxRunLength);
    // The two row buffers hold MaxRunLength pixels, so a run must not be wider than that.
    const int32_t width = std::min(clipped.width, TFrame::MaxRunLength);
    bool anyMarked = false;
    for (int32_t y = clipped.top; y < clipped.top + clipped.height; ++y) {
        frame.getPixels(clipped.left, y, pixels.data(), width);
        bool rowMarked = false;
        for (int32_t x = 0; x < width; ++x) {
            // The marks act as the write mask for setPixels: 255 where the indicator is to be
            // painted, 0 where an earlier check's marks must survive.
            marks[x] = offending[pixels[x]] ? 255 : 0;
            rowMarked = rowMarked || offending[pixels[x]];
        }
        if (!rowMarked)
            continue;
        anyMarked = true;
        // The source row has been evaluated by now, so its buffer is reused as a run of the broken
        // colour.
        std::fill_n(pixels.data(), width, TColorConstraintProcessor::IndicatorBroken);
        indicatorFrame.setPixels(clipped.left, y, pixels.data(), width, marks.data());
    }
    return anyMarked;
}

} // namespace

// --- Settings ------------------------------------------------------------------------

TColorConstraintSettings::TColorConstraintSettings()
{
    reset();
}

// These values are also the fallbacks that load passes for missing keys. A limit of 256 colours
// and a highest entry of 255 exclude nothing in an indexed frame without global colours.
void TColorConstraintSettings::reset()
{
    limitOverallColors = false;
    overallColors = 256;
    limitOnTiles = false;
    tileWidth = 8;
    tileHeight = 8;
    globalColors.clear();
    colorsPerTile = 4;
    limitMaxPaletteEntry = false;
    maxPaletteEntry = 255;
    useTilePalettes = false;
    useColor0InsteadOfTilePaletteColor0 = true;
}

void TColorConstraintSettings::assign(const TColorConstraintSettings& other)
{
    if (&other != this)
        *this = other;
}

// The order of the global colours counts, and so do values whose switch is off: two settings that
// check alike can still be unequal.
bool TColorConstraintSettings::equals(const TColorConstraintSettings& other) const
{
    return limitOverallColors == other.limitOverallColors && overallColors == other.overallColors
        && limitOnTiles == other.limitOnTiles && tileWidth == other.tileWidth && tileHeight == other.tileHeight
        && globalColors == other.globalColors && colorsPerTile == other.colorsPerTile
        && limitMaxPaletteEntry == other.limitMaxPaletteEntry && maxPaletteEntry == other.maxPaletteEntry
        && useTilePalettes == other.useTilePalettes
        && useColor0InsteadOfTilePaletteColor0 == other.useColor0InsteadOfTilePaletteColor0;
}

// useTilePalettes is left out on purpose of the test's meaning: without limitOnTiles no tile is
// looked at, so it has no effect alone.
bool TColorConstraintSettings::isEmpty() const
{
    return !limitOverallColors && !limitOnTiles && !limitMaxPaletteEntry && globalColors.empty();
}

void TColorConstraintSettings::save(TPropertyContainerFacade& iniFile, const QString& section,
                                    const QString& prefix) const
{
    // Global colours are written as one comma-separated value such as "0,5", the form that load
    // splits again. Duplicates and order survive the round trip.
    QStringList colors;
    for (int32_t color : globalColors)
        colors.append(QString::number(color));
    iniFile.WriteString(section, prefix + QStringLiteral(".globalColors"), colors.join(QLatin1Char(',')));
    iniFile.WriteBool(section, prefix + QStringLiteral(".useTilePalettes"), useTilePalettes);
    iniFile.WriteBool(section, prefix + QStringLiteral(".useColor0InsteadOfTilePaletteColor0"),
                      useColor0InsteadOfTilePaletteColor0);
    iniFile.WriteBool(section, prefix + QStringLiteral(".limitOnTiles"), limitOnTiles);
    iniFile.WriteInteger(section, prefix + QStringLiteral(".tileWidth"), tileWidth);
    iniFile.WriteInteger(section, prefix + QStringLiteral(".tileHeight"), tileHeight);
    iniFile.WriteInteger(section, prefix + QStringLiteral(".colorsPerTile"), colorsPerTile);
    iniFile.WriteBool(section, prefix + QStringLiteral(".limitMaxPaletteEntry"), limitMaxPaletteEntry);
    iniFile.WriteInteger(section, prefix + QStringLiteral(".maxPaletteEntry"), maxPaletteEntry);
    iniFile.WriteBool(section, prefix + QStringLiteral(".limitOverallColors"), limitOverallColors);
    iniFile.WriteInteger(section, prefix + QStringLiteral(".overallColors"), overallColors);
}

void TColorConstraintSettings::load(const TPropertyContainerFacade& iniFile, const QString& section,
                                    const QString& prefix)
{
    // Needed before reading, because the fields themselves serve as defaults below and load
    // appends to globalColors.
    reset();
    const QString colors = iniFile.ReadString(section, prefix + QStringLiteral(".globalColors"), QString());
    for (const QString& item : SplitDelimitedList(colors)) {
        int32_t value = 0;
        // Duplicates are kept since they count when the limits are worked out: "3,300,3" becomes 3
        // and 3.
        if (TryParseIniInteger(item, value) && value >= 0 && value <= 255)
            globalColors.push_back(value);
    }
    useTilePalettes = iniFile.ReadBool(section, prefix + QStringLiteral(".useTilePalettes"), useTilePalettes);
    useColor0InsteadOfTilePaletteColor0 = iniFile.ReadBool(
        section, prefix + QStringLiteral(".useColor0InsteadOfTilePaletteColor0"), useColor0InsteadOfTilePaletteColor0);
    limitOnTiles = iniFile.ReadBool(section, prefix + QStringLiteral(".limitOnTiles"), limitOnTiles);
    // Numbers are stored as read. Tile sizes, the sub-palette size and the highest entry are
    // brought into range by the checks that use them.
    tileWidth = iniFile.ReadInteger(section, prefix + QStringLiteral(".tileWidth"), tileWidth);
    tileHeight = iniFile.ReadInteger(section, prefix + QStringLiteral(".tileHeight"), tileHeight);
    colorsPerTile = iniFile.ReadInteger(section, prefix + QStringLiteral(".colorsPerTile"), colorsPerTile);
    limitMaxPaletteEntry =
        iniFile.ReadBool(section, prefix + QStringLiteral(".limitMaxPaletteEntry"), limitMaxPaletteEntry);
    maxPaletteEntry = iniFile.ReadInteger(section, prefix + QStringLiteral(".maxPaletteEntry"), maxPaletteEntry);
    limitOverallColors =
        iniFile.ReadBool(section, prefix + QStringLiteral(".limitOverallColors"), limitOverallColors);
    overallColors = iniFile.ReadInteger(section, prefix + QStringLiteral(".overallColors"), overallColors);
}

// --- Processor -----------------------------------------------------------------------

bool TColorConstraintProcessor::checkConstraints(TFrame& frame, TFrame& indicatorFrame)
{
    // Must come before the checks: rankColors, checkMaxPaletteEntry and the limits read the table
    // and count built here, and the settings may have changed since the last call.
    rebuildGlobalColors();
    // Marks must line up with the pixels they stand for.
    if (indicatorFrame.width() != frame.width() || indicatorFrame.height() != frame.height())
        indicatorFrame.resize(frame.width(), frame.height());
    // The indicator may carry marks from an earlier check, so it is wiped to the fine colour; from
    // here on pixels are only turned to broken.
    indicatorFrame.setPalette(IndicatorTable(), fpsOverrideBackup);
    indicatorFrame.fill(IndicatorFine);

    const TRectangle whole = frame.getRectangle();
    bool result = true;
    if (FSettings.limitOverallColors) {
        const TRanking ranking = rankColors(frame, whole);
        // With 16 overall colours and 3 global entries, 13 other colours remain. The ranking
        // leaves global colours out, so they must be taken off the limit as well.
        const int32_t limit = FSettings.overallColors - FGlobalColorCount;
        // The check stands left of && so that it runs and marks pixels even if result is already
        // false. The same order is used in the other checks.
        result = checkColorCount(ranking, limit, frame, whole, indicatorFrame) && result;
    }
    if (FSettings.limitMaxPaletteEntry)
        result = checkMaxPaletteEntry(frame, indicatorFrame) && result;
    // Result is still true here, so it can simply be replaced by the tiles' verdict.
    if (result && FSettings.limitOnTiles)
        result = checkTiles(frame, indicatorFrame);
    return result;
}

void TColorConstraintProcessor::rebuildGlobalColors()
{
    // Clears flags of a previous list. The range test below protects the 256-entry table, because
    // settings() lets callers put any number into the list.
    FGloballyAllowedColors.fill(false);
    for (int32_t color : FSettings.globalColors)
        if (color >= 0 && color <= 255)
            FGloballyAllowedColors[color] = true;
    // Every entry of the list frees one slot of a limit, a colour listed twice
    // two: stored settings are checked as they always were.
    FGlobalColorCount = static_cast<int32_t>(FSettings.globalColors.size());
}

TColorConstraintProcessor::TRanking TColorConstraintProcessor::rankColors(TFrame& frame,
                                                                          const TRectangle& area) const
{
    // The tally goes into the frame's own RGBCount, which is why the frame cannot be const here
    // and why each call replaces the counts of the one before.
    frame.countColorsUsed(area);
    // With index 5 used 100 times, 9 used 3 times and global colour 2 used 50 times, the ranking
    // is 5, 9. It never exceeds 256 entries.
    TRanking ranking;
    for (int32_t i = 0; i < 256; ++i)
        if (frame.RGBCount[i] > 0 && !FGloballyAllowedColors[i])
            ranking.push_back({static_cast<uint8_t>(i), frame.RGBCount[i]});
    // The exchange sort fixes the order of equal counts.
    for (size_t i = 0; i + 1 < ranking.size(); ++i)
        for (size_t j = i + 1; j < ranking.size(); ++j)
            if (ranking[i].count < ranking[j].count)
                std::swap(ranking[i], ranking[j]);
    return ranking;
}

bool TColorConstraintProcessor::checkColorCount(const TRanking& ranking, int32_t limit, const TFrame& frame,
                                                const TRectangle& area, TFrame& indicatorFrame)
{
    // The size is compared as a signed number. A limit below zero, possible when there are more
    // global entries than allowed colours, would otherwise turn into a huge unsigned one.
    if (static_cast<int64_t>(ranking.size()) <= limit)
        return true;
    TBoolArray8 offending{};
    // With five ranked colours and a limit of 3, positions 3 and 4 are flagged, the two least
    // used. A negative limit starts at 0 and flags the whole ranking.
    for (size_t position = static_cast<size_t>(std::max(limit, 0)); position < ranking.size(); ++position)
        offending[ranking[position].index] = true;
    MarkPixels(frame, area, offending, indicatorFrame);
    return false;
}

bool TColorConstraintProcessor::checkMaxPaletteEntry(const TFrame& frame, TFrame& indicatorFrame) const
{
    TBoolArray8 offending{};
    // Clamping before adding 1 avoids overflow and keeps the start within 0 to 256. A highest
    // entry of 15 gives 16; 255 gives 256, so the loop flags nothing.
    const int32_t firstForbidden = std::clamp(FSettings.maxPaletteEntry, -1, 255) + 1;
    for (int32_t i = firstForbidden; i < 256; ++i)
        offending[i] = !FGloballyAllowedColors[i];
    // A forbidden index breaks the limit only if some pixel uses it; its mere presence in the
    // palette does not.
    return !MarkPixels(frame, frame.getRectangle(), offending, indicatorFrame);
}

bool TColorConstraintProcessor::checkTiles(TFrame& frame, TFrame& indicatorFrame) const
{
    // A tile of less than one pixel would never advance.
    const int64_t tileWidth = std::max(FSettings.tileWidth, 1);
    // Positions and sizes are 64-bit so that adding a very large tile size cannot overflow.
    const int64_t tileHeight = std::max(FSettings.tileHeight, 1);
    bool result = true;
    for (int64_t top = 0; top < frame.height(); top += tileHeight)
        for (int64_t left = 0; left < frame.width(); left += tileWidth) {
            // Tiles at the right and bottom edge are cut to the frame. In a frame 20 wide with
            // tiles of 8, they start at 0, 8 and 16 and the last is 4 wide.
            const TRectangle tile = TRectangle::fromValues(
                static_cast<int32_t>(left), static_cast<int32_t>(top),
                static_cast<int32_t>(std::min<int64_t>(tileWidth, frame.width() - left)),
                static_cast<int32_t>(std::min<int64_t>(tileHeight, frame.height() - top)));
            // Later tiles are still checked after a failure, so the indicator shows the offences
            // of the whole frame.
            result = checkTile(frame, tile, indicatorFrame) && result;
            if (left + tileWidth > frame.width() || top + tileHeight > frame.height()) {
                // An incomplete tile cannot be shown: everything from its
                // corner to the frame's corner is broken.
                indicatorFrame.fillArea(IndicatorBroken,
                                        TRectangle::fromValues(tile.left, tile.top, frame.width() - tile.left,
                                                               frame.height() - tile.top));
                result = false;
            }
        }
    return result;
}

bool TColorConstraintProcessor::checkTile(TFrame& frame, const TRectangle& tile, TFrame& indicatorFrame) const
{
    const TRanking ranking = rankColors(frame, tile);
    // With 4 colours per tile and 1 global entry, a tile may use 3 further colours.
    const int32_t limit = FSettings.colorsPerTile - FGlobalColorCount;
    if (limit >= TileColorCountCheckLimit && !FSettings.useTilePalettes)
        return true;
    bool result = checkColorCount(ranking, limit, frame, tile, indicatorFrame);
    // Both rules apply together: a tile may stay within the colour count and still mix several
    // sub-palettes.
    if (FSettings.useTilePalettes)
        result = checkTilePalette(ranking, frame, tile, indicatorFrame) && result;
    return result;
}

bool TColorConstraintProcessor::checkTilePalette(const TRanking& ranking, const TFrame& frame,
                                                 const TRectangle& area, TFrame& indicatorFrame) const
{
    // A sub-palette needs at least one entry.
    const int32_t paletteSize = std::max(FSettings.colorsPerTile, 1);
    // When colour 0 is shared it is left out of the sums, so a large background area cannot decide
    // which sub-palette the tile belongs to.
    const bool color0Shared = FSettings.useColor0InsteadOfTilePaletteColor0;
    std::array<int64_t, 256> sums{};
    for (const TRankedColor& color : ranking)
        if (!(color0Shared && color.index == 0))
            sums[color.index / paletteSize] += color.count;

    // The sub-palette covering the most pixels is taken as the tile's own. The strict comparison
    // gives a tie to the lowest number, and a tile without counted pixels gets 0.
    int32_t tilePalette = 0;
    int32_t palettesWithPixels = 0;
    for (int32_t k = 0; k < 256; ++k) {
        if (sums[k] > 0)
            ++palettesWithPixels;
        if (sums[k] > sums[tilePalette])
            tilePalette = k;
    }
    // Ranked colours from a single sub-palette cannot conflict. With colour 0 shared the test must
    // go on, since the tile may use the unusable first entry of its own sub-palette.
    if (palettesWithPixels <= 1 && !color0Shared)
        return true;

    TBoolArray8 offending{};
    // With size 4, sub-palette 1 chosen and colour 0 shared, indexes 0 and 5 to 7 pass, while 4
    // and the rest are flagged. Without sharing, 4 to 7 pass.
    for (int32_t p = 0; p < 256; ++p) {
        if (color0Shared && p == 0)
            offending[p] = false;
        else if (color0Shared && p % paletteSize == 0)
            offending[p] = true;
        else
            offending[p] = p / paletteSize != tilePalette;
    }
    return !MarkPixels(frame, area, offending, indicatorFrame);
}
