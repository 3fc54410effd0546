/*
 * Copies drawing aid state between live objects and one section of a settings file, with a writer
 * and a reader for each aid. Writers store what the object holds without checking it; range limits
 * are applied on reading, by the small helpers at the top, before the values reach the object. The
 * functions share no state, but each key is spelled out in both the writer and the reader, so a
 * renamed key must change in both places.
 */
#include "projectio/drawing_aid_settings_io.h"

#include <algorithm>
#include <cmath>

#include "core/custom_ini_file.h"
#include "model/image/snap_grid.h"
#include "model/image/symmetry.h"
#include "model/project/stereo_draw_processor.h"
#include "projectio/project_settings_keys.h"

namespace {

// Bounds the two grid steps only; the grid's alignments use the wider MaxDrawingAidExtent.
constexpr int32_t MaxCellSize = 32000;

// The nearest multiple of 0.5, the same on both sides of 0; a fraction from
// 0.25 to below 0.75 gives .5.
double NearestHalf(double value)
{
    // The sign is taken off before rounding and put back after it, so -1.25 goes through 1.25 and
    // 1.5 to -1.5, mirroring what 1.25 gives.
    const double magnitude = RoundToHalf(std::fabs(value));
    return value < 0 ? -magnitude : magnitude;
}

double ReadCoordinate(const TCustomIniFile& ini, const QString& section, const QString& key)
{
    const double value = ParseSettingsFloat(ini.ReadString(section, key, QString()), 0);
    // The limit is itself a multiple of 0.5, so clamping after the rounding cannot bring back
    // another fraction.
    return std::clamp(NearestHalf(value), -double{MaxDrawingAidExtent}, double{MaxDrawingAidExtent});
}

int32_t ReadClamped(const TCustomIniFile& ini, const QString& section, const QString& key, int32_t defaultValue,
                    int32_t low, int32_t high)
{
    // A value out of range moves to the nearer bound, not to the default: with bounds 1 and 32000,
    // a stored 0 gives 1 and 50000 gives 32000.
    return std::clamp(ini.ReadInteger(section, key, defaultValue), low, high);
}

// An ordinal in 0 .. count - 1, else the default.
int32_t ReadOrdinal(const TCustomIniFile& ini, const QString& section, const QString& key, int32_t defaultValue,
                    int32_t count)
{
    const int32_t value = ini.ReadInteger(section, key, defaultValue);
    // An ordinal has no meaningful nearest neighbour, so a bad one is replaced, not clamped: with
    // a count of 4, 3 is kept and 4 gives the default.
    return value >= 0 && value < count ? value : defaultValue;
}

} // namespace

void WriteSnapGridKeys(TCustomIniFile& ini, const QString& section, const TSnapGrid& grid)
{
    ini.WriteInteger(section, QStringLiteral("snapgrid.xstep"), grid.width());
    ini.WriteInteger(section, QStringLiteral("snapgrid.ystep"), grid.height());
    ini.WriteInteger(section, QStringLiteral("snapgrid.alignTop"), grid.alignTop());
    ini.WriteInteger(section, QStringLiteral("snapgrid.alignLeft"), grid.alignLeft());
    ini.WriteInteger(section, QStringLiteral("snapgrid.keepCellBoundaries"), grid.inbound() ? 1 : 0);
    ini.WriteBool(section, QStringLiteral("snapgrid.showGrid"), grid.showGrid);
}

void ReadSnapGridKeys(const TCustomIniFile& ini, const QString& section, TSnapGrid& grid)
{
    // The lower bound of 1 keeps a stored zero or negative step from reaching the grid.
    grid.setWidth(ReadClamped(ini, section, QStringLiteral("snapgrid.xstep"), 32, 1, MaxCellSize));
    grid.setHeight(ReadClamped(ini, section, QStringLiteral("snapgrid.ystep"), 32, 1, MaxCellSize));
    grid.setAlignTop(ReadClamped(ini, section, QStringLiteral("snapgrid.alignTop"), 0, -MaxDrawingAidExtent,
                                 MaxDrawingAidExtent));
    grid.setAlignLeft(ReadClamped(ini, section, QStringLiteral("snapgrid.alignLeft"), 0, -MaxDrawingAidExtent,
                                  MaxDrawingAidExtent));
    // Any non-zero number counts as set, not just the 1 that the writer stores.
    grid.setInbound(ini.ReadInteger(section, QStringLiteral("snapgrid.keepCellBoundaries"), 1) != 0);
    grid.showGrid = ini.ReadBool(section, QStringLiteral("snapgrid.showGrid"), true);
}

void WriteSymmetryKeys(TCustomIniFile& ini, const QString& section, const TSymmetry& symmetry)
{
    // Stored as text because a centre may lie on a half, which an integer key would lose.
    ini.WriteString(section, QStringLiteral("symmetry.centerX"), FormatSettingsFloat(symmetry.center().Fx));
    ini.WriteString(section, QStringLiteral("symmetry.centerY"), FormatSettingsFloat(symmetry.center().Fy));
    ini.WriteInteger(section, QStringLiteral("symmetry.numDots"), symmetry.numDots());
    // The enum's number is what the file holds, so reordering the enum's values would change the
    // meaning of files already written.
    ini.WriteInteger(section, QStringLiteral("symmetry.symmetryType"), symmetry.symmetryType());
}

TFloatPoint ReadSymmetryCenter(const TCustomIniFile& ini, const QString& section)
{
    return TFloatPoint{ReadCoordinate(ini, section, QStringLiteral("symmetry.centerX")),
                       ReadCoordinate(ini, section, QStringLiteral("symmetry.centerY"))};
}

void ReadSymmetryKeys(const TCustomIniFile& ini, const QString& section, TSymmetry& symmetry)
{
    symmetry.setCenter(ReadSymmetryCenter(ini, section));
    // The symmetry's present dot count is the fallback here, not a fixed number.
    symmetry.setNumDots(ini.ReadInteger(section, QStringLiteral("symmetry.numDots"), symmetry.numDots()));
    // The range check comes before the cast, so only ordinals below SymmetryTypeCount become a
    // TSymmetryType.
    symmetry.setSymmetryType(static_cast<TSymmetryType>(
        ReadOrdinal(ini, section, QStringLiteral("symmetry.symmetryType"), stXMirror, SymmetryTypeCount)));
}

void WriteStereoDrawingKeys(TCustomIniFile& ini, const QString& section, const TStereoDrawProcessor& processor)
{
    const TStereoDrawSettings& settings = processor.settings();
    ini.WriteInteger(section, QStringLiteral("stereoDrawing.baseOffset"), settings.baseOffset);
    ini.WriteInteger(section, QStringLiteral("stereoDrawing.mode"), settings.mode);
    ini.WriteInteger(section, QStringLiteral("stereoDrawing.displayMode"), settings.displayMode);
    // A colour with its top bit set is stored as a negative number, 0xFF00FF00 as -16711936; the
    // reader's cast back to unsigned restores it.
    ini.WriteInteger(section, QStringLiteral("stereoDrawing.rulerColor"), static_cast<int32_t>(settings.rulerColor));
    ini.WriteInteger(section, QStringLiteral("stereoDrawing.showRulers"), settings.showRulers ? 1 : 0);
}

void ReadStereoDrawingKeys(const TCustomIniFile& ini, const QString& section, TStereoDrawProcessor& processor)
{
    // Starts from a copy of the current settings, so a field that has no key keeps its value when
    // the whole set is handed back.
    TStereoDrawSettings settings = processor.settings();
    // A negative offset counts as not set: the next resize places it at half the width.
    settings.baseOffset =
        ReadClamped(ini, section, QStringLiteral("stereoDrawing.baseOffset"), 0, 0, MaxDrawingAidExtent);
    // The counts 4 here and 3 below are literals: a mode added to either enum reads back as the
    // default until its count is raised.
    settings.mode =
        static_cast<TStereoDrawMode>(ReadOrdinal(ini, section, QStringLiteral("stereoDrawing.mode"), tdmNone, 4));
    settings.displayMode = static_cast<TStereoDraw3dDisplayMode>(
        ReadOrdinal(ini, section, QStringLiteral("stereoDrawing.displayMode"), tddNone, 3));
    settings.rulerColor =
        static_cast<uint32_t>(ini.ReadInteger(section, QStringLiteral("stereoDrawing.rulerColor"), 65280));
    settings.showRulers = ini.ReadInteger(section, QStringLiteral("stereoDrawing.showRulers"), 1) != 0;
    processor.setSettings(settings);
}
