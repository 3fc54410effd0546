#!/usr/bin/env python3
"""Runs the benchmarks that have a yardstick pinned to one core and prints each
ratio beside its limit.

Every group runs in one tessary_bench process under `taskset -c CPU`, its
repetitions interleaved at random (Google Benchmark's random interleaving), so
that a measured case and its yardstick share the core, the process and the
load of the machine. A ratio is the median of the case's repetitions over the
median of the yardstick's (real time; pinned, the time of Qt's painting
threads counts as well); the spread gives the lowest and highest ratio of
repetitions paired by their number.

Usage: pinned_ratios.py [--bench PATH] [--cpu N] [--repetitions N]
                        [--out DIR] [--from DIR] [GROUP ...]
With --from, the JSON files of an earlier run are read instead of running.
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# group: (benchmark filter, repetitions (None: the command line's), pairs)
# pair: (label, case, yardstick, limit); a yardstick of None reads the case's
# own counter named in the limit's place as (counter, limit); a limit of None
# shows the ratio without judging it.
GROUPS = {
    "canvas": ("BM_CanvasChange|BM_ViewPortToScreen|BM_PaintEventCopy", None, [
        ("64 x 64 change at zoom 8 / memcpy 1 MiB", "BM_CanvasChangeAtZoom8", "BM_CanvasChangeYardstickMemcpy1MiB", 8),
        ("64 x 64 change at zoom 8 / full redraw", "BM_CanvasChangeAtZoom8", "BM_CanvasChangeYardstickFullRedrawAtZoom8", 0.25),
        ("view port to screen, zoom 1 / QPainter", "BM_ViewPortToScreen/zoom:1", "BM_ViewPortToScreenYardstickQPainter/zoom:1", 1.5),
        ("view port to screen, zoom 8 / QPainter", "BM_ViewPortToScreen/zoom:8", "BM_ViewPortToScreenYardstickQPainter/zoom:8", 1.5),
        ("paint event copy 512 x 512 / memcpy", "BM_PaintEventCopy512", "BM_PaintEventCopyYardstickMemcpy", 2),
    ]),
    "strokes": ("BM_StrokeHandler|BM_StrokePlainLoop", None, [
        ("1,000 dabs, " + name + " / plain loop", "BM_StrokeHandler/mode:%d" % mode, "BM_StrokePlainLoop/mode:%d" % mode, limit)
        for mode, name, limit in [(0, "Paint", 4), (1, "Translucent", 1.5), (2, "Blur", 1.5), (3, "Formula", 1.5),
                                  (4, "alpha Erase", 1.5)]
    ]),
    "rows": ("PaintModeRow/", None, "rows"),  # pairs read from the names
    "gif": ("BM_GifWrite|BM_GifOpen", None, [
        ("GIF write 100 x 320 x 240 / giflib EGifPutLine", "BM_GifWriteOurs", "BM_GifWriteGiflib", 0.75),
        ("GIF write, file size / giflib's", "BM_GifWriteOurs", None, ("size_vs_giflib", 1.0)),
        ("GIF open 1,000 x 64 x 64 into a project / DGifSlurp", "BM_GifOpenIntoProject", "BM_GifOpenGiflibSlurp", 2),
    ]),
    "project_file": ("BM_ProjectSave16x100|BM_ProjectLoad16x100|BM_ProjectSave64x100|BM_ProjectLoad64x100", 3, [
        ("load 16 x 100 x 320 x 240 / its save", "BM_ProjectLoad16x100/iterations:3",
         "BM_ProjectSave16x100/iterations:3", 1.0),
        ("load 64 x 100 x 320 x 240 / its save", "BM_ProjectLoad64x100/iterations:3",
         "BM_ProjectSave64x100/iterations:3", 1.0),
    ]),
    # 2 GB of frames saved and loaded: run once.
    "project_file_layers": ("BM_ProjectLoad16x100|BM_ProjectLoad256x100", 1, [
        ("load 256 layers again / 16 layers (x16 the work)", "BM_ProjectLoad256x100Again/iterations:1",
         "BM_ProjectLoad16x100/iterations:3", 17),
        ("first load 256 layers / 16 layers", "BM_ProjectLoad256x100/iterations:1",
         "BM_ProjectLoad16x100/iterations:3", None),
        ("load 256 layers / taking and writing its 2 GB once", "BM_ProjectLoad256x100/iterations:1",
         "BM_ProjectLoad256x100MemoryBaseline/iterations:1", None),
    ]),
    "zip": ("BM_ZipPack", 5, [
        ("ZIP pack of 120 MB of raw frames / zip -1", "BM_ZipPackRawFrames/iterations:2",
         "BM_ZipPackRawFramesZip1/iterations:2", 1.2),
    ]),
    "latency": ("BM_StrokeMoveLatency", 5, [
        ("stroke move p99 / full redraw", "BM_StrokeMoveLatency/iterations:1", None, ("p99_per_redraw", 0.2)),
        ("stroke move p99 with pattern / full redraw", "BM_StrokeMoveLatencyPatternDrawing/iterations:1", None,
         ("p99_per_redraw", 1.2)),
    ]),
    "fills": ("BM_FillEngine_|BM_BucketFill|BM_PlainScanlineFill|BM_PolygonFill", None, [
        ("uniform 4096² detection / scan-line fill", "BM_FillEngine_DetectUniform4096",
         "BM_FillEngine_ScanlineUniform4096_Reference", 1.5),
        ("detection + PMPaint / plain scan-line fill", "BM_BucketFillUniform4096", "BM_PlainScanlineFillUniform4096", 2.5),
        ("one-pixel maze 2047² / reference", "BM_FillEngine_DetectMaze2047", "BM_FillEngine_ScanlineMaze2047_Reference", 2),
        ("contour gradient 4000² / direction+sqrt loop", "BM_FillEngine_ContourGradientDisc4000",
         "BM_FillEngine_DirectionAndDistanceLoop4000_Reference", 1.5),
        ("outline gradient 1000² / contour gradient", "BM_FillEngine_OutlineGradientDisc1000",
         "BM_FillEngine_ContourGradientDisc1000_Reference", 3),
        ("polygon fill, octagon / QPainter", "BM_PolygonFillOctagon", "BM_PolygonFillOctagonQPainter", 3),
        ("polygon fill, 128-vertex star / QPainter", "BM_PolygonFillStar128", "BM_PolygonFillStar128QPainter", 3),
    ]),
    "shapes": ("BM_FilledRotatedOval|BM_HollowOval|BM_RotatedBrushPreview|BM_QPainterRotatedBrush"
               "|BM_NearestMappingWithKeptMap|BM_PerspectiveMapAndNearestMapping|BM_QPainterQuadToQuad", None, [
        ("filled rotated oval / QPainter", "BM_FilledRotatedOval2000x1000", "BM_FilledRotatedOval2000x1000QPainter", 3),
        ("hollow oval, 1 x 1 brush / QPainter", "BM_HollowOvalStampedWithBrush", "BM_HollowOvalQPainterCosmeticPen", 4),
        ("rotated brush preview / QPainter", "BM_RotatedBrushPreviewUpdate", "BM_QPainterRotatedBrush", 1.5),
        ("four-point map + mapping / QPainter", "BM_PerspectiveMapAndNearestMapping", "BM_QPainterQuadToQuad", 1.5),
        ("four-point mapping, kept map / QPainter", "BM_NearestMappingWithKeptMap", "BM_QPainterQuadToQuad", 0.75),
    ]),
    "colours": ("BM_ColorPad|BM_GradientPreview", None, [
        ("colour pad 256, " + name + " / plain loop", "BM_ColorPadRender/pad:%d" % kind, "BM_ColorPadPlainLoop/pad:%d" % kind,
         1.3) for kind, name in [(0, "square"), (1, "RGB wheel"), (2, "RYB wheel"), (3, "LCh wheel")]
    ] + [
        ("gradient preview Bayer 8 / getSlotHalftone loop", "BM_GradientPreviewBayer8", "BM_GradientPreviewHalftoneLoop",
         1.3),
        # The preview looks each 2 x 2 cell up once; so does this loop.
        ("gradient preview Bayer 8 / same, once per cell", "BM_GradientPreviewBayer8",
         "BM_GradientPreviewHalftoneLoopPerCell", 2),
    ]),
    "brushes": ("BM_BrushContainerRelayout|BM_Brush3dAnimation", None, [
        ("255 cells over 100 sizes / plain setGeometry", "BM_BrushContainerRelayout",
         "BM_BrushContainerRelayoutYardstickPlainWidgets", 2),
        ("100 frames of a 64 x 64 brush / mapping alone", "BM_Brush3dAnimation100Frames",
         "BM_Brush3dAnimationYardstickMappingAlone", 1.5),
    ]),
    "render": ("BM_RenderEightNormalLayersOverColor|BM_RenderEightLayersPixmanOver|BM_RenderLayerScaling"
               "|BM_RenderReadPaths/path:[01]/multiply:0", None, [
        ("8 normal layers 1920 x 1080 / pixman OVER", "BM_RenderEightNormalLayersOverColor",
         "BM_RenderEightLayersPixmanOver", 0.6),
        # The paths of processors without AVX-512 byte permutes, forced here.
        ("8 normal layers, AVX2 path / pixman OVER", "BM_RenderReadPaths/path:1/multiply:0",
         "BM_RenderEightLayersPixmanOver", None),
        ("8 normal layers, plain path / pixman OVER", "BM_RenderReadPaths/path:0/multiply:0",
         "BM_RenderEightLayersPixmanOver", None),
        ("8 layers, largest difference from pixman", "BM_RenderEightLayersPixmanOver", None, ("max_difference", 1)),
        ("8 layers / 1 layer", "BM_RenderLayerScaling/layers:8", "BM_RenderLayerScaling/layers:1", 8.8),
        ("32 layers / 8 layers", "BM_RenderLayerScaling/layers:32", "BM_RenderLayerScaling/layers:8", 4.4),
        ("128 layers / 32 layers", "BM_RenderLayerScaling/layers:128", "BM_RenderLayerScaling/layers:32", 4.4),
    ]),
    "layers": ("BM_LayerList|BM_LayerOpacityStep", None, [
        ("256 rows: rebuild after a move / first fill", "BM_LayerListRebuildAfterMove", "BM_LayerListFirstFill", 0.25),
        ("opacity step over 256 layers / its render pass", "BM_LayerOpacityStepOverAllLayers",
         "BM_LayerOpacityStepYardstickRenderPass", 0.5),
    ]),
    "timeline": ("BM_TimeLine", None, [
        ("strip 1600 x 28, first position / QPainter boxes", "BM_TimeLinePaint/first:1",
         "BM_TimeLineYardstickQPainterBoxes", 1.5),
        ("strip 1600 x 28, middle position / QPainter boxes", "BM_TimeLinePaint/first:4973",
         "BM_TimeLineYardstickQPainterBoxes", 1.5),
        ("strip 1600 x 28, last position / QPainter boxes", "BM_TimeLinePaint/first:9947",
         "BM_TimeLineYardstickQPainterBoxes", 1.5),
        ("strip 1600 x 28, last / first position", "BM_TimeLinePaint/first:9947", "BM_TimeLinePaint/first:1", 1.2),
    ]),
    "palette_generator": ("BM_PaletteGenerator", None, [
        ("generator 64 x 50, 2 bits, deltas 20 / plain HSL2RGB + rebit loop", "BM_PaletteGenerator64x50",
         "BM_PaletteGeneratorYardstickPlainLoop", 1.3),
    ]),
    "replace_pixels": ("BM_ReplacePreview", None, [
        ("replace preview 1920 x 1080, tolerance 0 / two memcpy", "BM_ReplacePreviewFullHd",
         "BM_ReplacePreviewYardstickTwoMemcpyFullHd", 3),
    ]),
    "palette": ("BM_PixelMover|BM_ColorRemover|BM_RemapColorsCommand|BM_PaletteGrid", None, [
        ("mover 8 x 1920 x 1080 / lookup+copy+record", "BM_PixelMover8FullHd", "BM_PixelMoverYardstick8FullHd", 1.5),
        ("compact 8 x 1920 x 1080 / remap command", "BM_ColorRemoverCompact8FullHd", "BM_RemapColorsCommand8FullHd",
         1.3),
        ("grid 512 x 512, markers / QPainter cells", "BM_PaletteGridRender512", "BM_PaletteGridYardstickQPainter512",
         2),
    ]),
    "palette_window": ("BM_PaletteWindowSortByPopularity|BM_PaletteBar", None, [
        ("colour-bar step, 8 x 1920 x 1080 / full redraw of both views", "BM_PaletteBarStep8FullHd",
         "BM_PaletteBarYardstickFullRedraw8FullHd", 0.1),
        ("20 colour-bar steps in 100 ms: view updates", "BM_PaletteBarStep8FullHd", None, ("viewUpdatesFor20Steps", 1)),
        ("Sort by Popularity, stale counts, 16 x 100 frames / statistics + mover",
         "BM_PaletteWindowSortByPopularity16x100/iterations:5",
         "BM_PaletteWindowSortByPopularityYardstick16x100/iterations:5", 1.2),
    ]),
    "window": ("BM_MainWindowLoadFile|BM_FlcLoad300|BM_LoadAnimationCommand|BM_InsertFramesCommand"
               "|BM_AppendAnimationCommand", 5, [
        ("open 16 x 100 in the window / manager load", "BM_MainWindowLoadFile16x100/iterations:10",
         "BM_MainWindowLoadFile16x100ManagerBaseline/iterations:10", 1.2),
        ("Load Animation 300-frame FLC / accessor", "BM_LoadAnimationCommand300FramesFlc",
         "BM_FlcLoad300FramesIntoSizedPlanes", 1.1),
        ("Append Animation 100 frames / insert + read", "BM_AppendAnimationCommand100FramesFlc",
         "BM_InsertFramesCommandPlusFlcRead100Frames", 1.5),
    ]),
    "track_bars": ("BM_TrackBarPopupShowHide|BM_PlainChildSliderShowHide", None, [
        ("spin box pop-up shown and hidden 1,000 times / plain child with slider", "BM_TrackBarPopupShowHide",
         "BM_PlainChildSliderShowHide", 2),
    ]),
    "macro": ("BM_MacroChannel", None, [
        ("1,000 GETFRAMECOUNT / bare local socket echo", "BM_MacroChannelGetFrameCount1000",
         "BM_MacroChannelYardstickLocalSocketEcho1000", 2),
    ]),
    "tablet": ("BM_TabletMoves", None, [
        ("100,000 tablet moves: back-end / filter reading the pressure", "BM_TabletMovesBackEnd",
         "BM_TabletMovesPressureOnly", 1.5),
    ]),
    "gradient_list": ("BM_GradientList", None, [
        ("64 gradients: rebuild after one removed / first fill", "BM_GradientListRedrawAfterRemoval",
         "BM_GradientListFirstFill", 1 / 3),
    ]),
    "remap": ("BM_RemapFullHd", None, [
        ("remap 50,000 colours to 256 / Euclidean RGB walk", "BM_RemapFullHdMemoCold/iterations:3",
         "BM_RemapFullHdYardstickEuclideanRgb/iterations:3", 0.1),
        ("per-pixel nearest colour, cold (seconds)", "BM_RemapFullHdCold/iterations:1", None, ("seconds", 1)),
        ("per-pixel nearest colour, warm (seconds)", "BM_RemapFullHdWarm/iterations:1", None, ("seconds", 0.5)),
    ]),
    "tile_set": ("BM_TileSet", None, [
        ("4,096 tiles, 1200 x 800: one changed tile / complete drawing", "BM_TileSetOneChangedTile",
         "BM_TileSetCompleteDrawing", 0.25),
        ("complete drawing / QPainter from indexed QImages", "BM_TileSetCompleteDrawing",
         "BM_TileSetYardstickQPainter", 2),
    ]),
}

TO_NS = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}


def read_runs(path):
    """name -> list of per-repetition entries, in repetition order."""
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        b["real_ns"] = b["real_time"] * TO_NS[b["time_unit"]]
        b["seconds"] = b["real_ns"] / 1e9  # for limits in time rather than ratios
        name = re.sub(r"/real_time$", "", b["run_name"])
        runs.setdefault(name, []).append(b)
    for entries in runs.values():
        entries.sort(key=lambda b: b.get("repetition_index", 0))
    return runs


def row_pairs(runs):
    pairs = []
    for name in sorted(runs):
        m = re.fullmatch(r"PaintModeRow/(\w+)", name)
        if not m or name == "PaintModeRow/PlainMaskedWrite":
            continue
        loop = name + "/Loop"
        if loop in runs:
            pairs.append(("row " + m.group(1) + " / its loop", name, loop, 1.2))
        else:
            pairs.append(("row " + m.group(1) + " / masked write", name, "PaintModeRow/PlainMaskedWrite", 2))
    return pairs


def ratio_line(label, case, yardstick, limit, runs):
    if case not in runs or (yardstick is not None and yardstick not in runs):
        return "%-48s missing" % label, False
    if yardstick is None:
        counter, limit = limit
        values = [b[counter] for b in runs[case]]
        ratio = statistics.median(values)
        detail = "%s median of %d" % (counter, len(values))
        spread = (min(values), max(values))
    else:
        a = [b["real_ns"] for b in runs[case]]
        b = [b["real_ns"] for b in runs[yardstick]]
        ratio = statistics.median(a) / statistics.median(b)
        paired = [x / y for x, y in zip(a, b)]
        spread = (min(paired), max(paired))
        detail = "%s / %s, %d reps" % (fmt(statistics.median(a)), fmt(statistics.median(b)), min(len(a), len(b)))
    met = limit is None or ratio <= limit
    unit = "s" if yardstick is None and counter == "seconds" else "x"
    verdict = "limit %-5g %-4s" % (limit, "ok" if met else "MISS") if limit is not None else "%-15s" % "shown"
    return ("%-48s %6.2f%s  (%.2f-%.2f)  %s  %s"
            % (label, ratio, unit, spread[0], spread[1], verdict, detail)), met


def fmt(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bench", default=os.path.join(os.getcwd(), "build/release/bench/tessary_bench"))
    parser.add_argument("--cpu", default="3")
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--out", default="bench_ratios")
    parser.add_argument("--from", dest="source")
    parser.add_argument("groups", nargs="*", default=list(GROUPS))
    args = parser.parse_args()

    folder = args.source or args.out
    os.makedirs(folder, exist_ok=True)
    missed = 0
    for group in args.groups:
        pattern, repetitions, pairs = GROUPS[group]
        path = os.path.join(folder, group + ".json")
        if args.source is None:
            command = ["taskset", "-c", args.cpu, args.bench, "--benchmark_filter=" + pattern,
                       "--benchmark_repetitions=%d" % (repetitions or args.repetitions),
                       "--benchmark_enable_random_interleaving=true",
                       "--benchmark_out=" + path, "--benchmark_out_format=json"]
            # The program finds its factory data beside itself.
            result = subprocess.run(command, cwd=os.path.dirname(os.path.abspath(args.bench)),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if result.returncode != 0:
                print("%s: tessary_bench ended with %d\n%s" % (group, result.returncode, result.stderr[-2000:]))
                missed += 1
        if not os.path.exists(path):
            continue
        runs = read_runs(path)
        print("== " + group)
        for label, case, yardstick, limit in (row_pairs(runs) if pairs == "rows" else pairs):
            line, met = ratio_line(label, case, yardstick, limit, runs)
            missed += 0 if met else 1
            print(line)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
