#pragma once

// The drawing aids of a project in its settings file: the snap (lock) grid,
// the symmetry and the stereo drawing settings, as keys of one section.
//
// Snap grid: "snapgrid.xstep", "snapgrid.ystep" (cell size, 32 when missing),
// "snapgrid.alignTop", "snapgrid.alignLeft", "snapgrid.keepCellBoundaries"
// (0 or 1: the grid's inbound flag), "snapgrid.showGrid". Whether snapping is
// on is not stored.
// Symmetry: "symmetry.centerX", "symmetry.centerY" (floats, read to the
// nearest multiple of 0.5), "symmetry.numDots", "symmetry.symmetryType".
// Stereo drawing: "stereoDrawing.baseOffset", "stereoDrawing.mode",
// "stereoDrawing.displayMode", "stereoDrawing.rulerColor",
// "stereoDrawing.showRulers" (0 or 1); the offset delta is not stored.
//
// Values read are checked: sizes and offsets are clamped to the canvas
// limits, an unknown type or mode reads as the default, a centre that is no
// finite number reads as 0.

#include <QString>

#include <cstdint>

#include "base/float_point.h"

class TCustomIniFile;
class TSnapGrid;
class TStereoDrawProcessor;
class TSymmetry;

// The largest cell size, stereo base offset and symmetry-centre distance from 0 read.
inline constexpr int32_t MaxDrawingAidExtent = 64000;

void WriteSnapGridKeys(TCustomIniFile& ini, const QString& section, const TSnapGrid& grid);
void ReadSnapGridKeys(const TCustomIniFile& ini, const QString& section, TSnapGrid& grid);

void WriteSymmetryKeys(TCustomIniFile& ini, const QString& section, const TSymmetry& symmetry);
void ReadSymmetryKeys(const TCustomIniFile& ini, const QString& section, TSymmetry& symmetry);
// The stored centre alone, as ReadSymmetryKeys sets it.
TFloatPoint ReadSymmetryCenter(const TCustomIniFile& ini, const QString& section);

void WriteStereoDrawingKeys(TCustomIniFile& ini, const QString& section, const TStereoDrawProcessor& processor);
// Keeps the processor's offset delta.
void ReadStereoDrawingKeys(const TCustomIniFile& ini, const QString& section, TStereoDrawProcessor& processor);
