#pragma once

// TFloodFillAreaDetector: decides which pixels a fill reaches. Starting at one
// pixel of one frame it marks, in a caller-supplied map of the frame's size,
// every pixel that matches the start pixel: only those connected to it
// (isolated fill, 4-connected) or every matching pixel of the clip area
// (global fill).
//
// A pixel is judged through a list of layers: where a layer is transparent
// the next one of the list decides, so a fill can follow what shows through
// several layers. Every listed layer that is not passed over must match.
// Colour and, optionally, alpha are compared exactly, within a tolerance
// (mean channel difference, or alpha level difference), or against a stop
// colour (everything but that index matches).
//
// Set the properties, hand over a map, call process. A failed precondition
// (no start layer or map, start outside the clip area or the frames, wrong
// map size, frame number out of range) answers the empty rectangle and
// leaves the map untouched.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/boolean_map.h"
#include "base/geometry_types.h"
#include "base/pixel_types.h"
#include "base/rectangle.h"
#include "model/image/plane_types.h"

class TFrame;
class TProjectLayer;

class TFloodFillAreaDetector
{
public:
    TFloodFillAreaDetector();
    ~TFloodFillAreaDetector();
    TFloodFillAreaDetector(const TFloodFillAreaDetector&) = delete;
    TFloodFillAreaDetector& operator=(const TFloodFillAreaDetector&) = delete;

    // Clears the map and marks the pixels the fill reaches. Answers their
    // bounding rectangle (it holds the start pixel), empty when the fill could
    // not start.
    TRectangle process();

    // --- Properties -----------------------------------------------------------------
    // Start pixel; (-1, -1) until set.
    const TPoint& startPosition() const { return FStartPosition; }
    void setStartPosition(const TPoint& position) { FStartPosition = position; }
    // 0: exact match; otherwise the largest mean channel difference (colour)
    // or alpha level difference that still matches.
    int32_t tolerance() const { return FTolerance; }
    void setTolerance(int32_t tolerance) { FTolerance = tolerance; }
    // Optional (not owned): pixels whose mask bit is clear never take part.
    const TBooleanMap* mask() const { return FMask; }
    void setMask(const TBooleanMap* mask) { FMask = mask; }
    // True: only pixels connected to the start; false: every matching pixel.
    bool isolate() const { return FIsolate; }
    void setIsolate(bool isolate) { FIsolate = isolate; }
    // The result (not owned); must have the size of the start layer's frames.
    TBooleanMap* map() const { return FMap; }
    void setMap(TBooleanMap* map) { FMap = map; }
    // Layers that judge a pixel, in order (the layers are not owned). Empty:
    // the start layer alone.
    std::vector<TProjectLayer*>& layersToTest() { return FLayersToTest; }
    const std::vector<TProjectLayer*>& layersToTest() const { return FLayersToTest; }
    TProjectLayer* startLayer() const { return FStartLayer; }
    void setStartLayer(TProjectLayer* layer) { FStartLayer = layer; }
    // Empty or colour: colour; alpha alone: the alpha plane; both: both.
    TPlaneTypeSet planesToProcess() const { return FPlanesToProcess; }
    void setPlanesToProcess(TPlaneTypeSet planes) { FPlanesToProcess = planes; }
    // 1-based.
    int32_t frameIndex() const { return FFrameIndex; }
    void setFrameIndex(int32_t frameIndex) { FFrameIndex = frameIndex; }
    // The area the fill may reach; empty: the whole layer.
    const TRectangle& clipRect() const { return FClipRect; }
    void setClipRect(const TRectangle& clipRect) { FClipRect = clipRect; }
    // -1: off; otherwise every index but this one matches.
    int32_t stopColor() const { return FStopColor; }
    void setStopColor(int32_t stopColor) { FStopColor = stopColor; }
    // Bounding rectangle of what the last process marked.
    const TRectangle& touchedArea() const { return FTouchedArea; }

private:
    // How one index of one layer's frame answers the pixel test.
    enum TIndexVerdict : uint8_t { ivFail, ivPass, ivPassOver };
    // One layer of the test, with its verdict for each of the 256 indexes.
    struct TLayerTest
    {
        TFrame* frame = nullptr;
        uint8_t verdicts[256] = {};
    };
    // A pending horizontal run of one row, ends inclusive.
    struct TSpan
    {
        int32_t left;
        int32_t right;
        int32_t y;
    };
    class TMarks;
    class TSingleLayerTest;
    class TLayeredTest;

    bool prepare();
    // The layer's frame of the plane, when it has one of the map's size.
    TFrame* layerFrame(const TProjectLayer& layer, TFrameContainerType plane) const;
    bool isTransparentAt(const TProjectLayer& layer, int32_t x, int32_t y) const;
    int32_t indexSeenThroughLayers(TFrameContainerType plane, int32_t x, int32_t y) const;
    void buildTests();
    void fillColorVerdicts(const TProjectLayer& layer, const TFrame& frame, uint8_t* verdicts) const;
    void fillAlphaVerdicts(const TProjectLayer& layer, const TFrame& frame, uint8_t* verdicts) const;
    template <typename RowTest>
    void run(RowTest& test);
    template <typename RowTest>
    void fillGlobal(RowTest& test);
    template <typename RowTest>
    void floodIsolated(RowTest& test);
    template <typename RowTest>
    int32_t pushSpan(RowTest& test, int32_t x, int32_t y);
    template <typename RowTest>
    void scanRow(RowTest& test, const TSpan& span, int32_t y);
    void copyMarksToMap();

    std::vector<TSpan> FPiecesToProcess;
    TPoint FStartPosition{-1, -1};
    int32_t FTolerance = 0;
    const TBooleanMap* FMask = nullptr;
    bool FIsolate = false;
    TBooleanMap* FMap = nullptr;
    std::vector<TProjectLayer*> FLayersToTest;
    int32_t FStartLayerColorIndex = 0;
    int32_t FStartColorIndex = 0;
    int32_t FStartLayerAlphaIndex = 0;
    int32_t FStartAlphaIndex = 0;
    int32_t FReferenceAlpha = 0;
    TRGBTableEntry FStartPixel;
    TFrame* FStartColorFrame = nullptr;
    TFrame* FStartAlphaFrame = nullptr;
    TProjectLayer* FStartLayer = nullptr;
    TPlaneTypeSet FPlanesToProcess;
    TFrameContainerType FComparedPlane = fctIndexedColor;
    int32_t FFrameIndex = 1;
    TRectangle FClipRect;
    // The clip area of one process: the clip rectangle within the frames.
    TRectangle FArea;
    TRectangle FTouchedArea;
    int32_t FStopColor = -1;

    // Working state of one process: the tests of each layer, and the marks
    // (a packed bit per pixel, tested and set a word at a time).
    std::vector<TLayerTest> FColorTests;
    std::vector<TLayerTest> FAlphaTests;
    std::unique_ptr<TMarks> FMarks;
};
