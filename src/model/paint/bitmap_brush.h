#pragma once

// TBitmapBrush: the painting brush. An image of one or more frames held as
// frame planes (colour indexes, optionally alpha) with the brush colour, the
// transparent index, how the brush was made, the playback of an animated
// brush and the handle that puts a point of the brush under the cursor.
//
// There is one global current brush; copies live in the brush container and
// in undo steps. Every row-wise operation goes through the brush's scratch
// rows, so no operation is re-entrant per brush.

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "base/boolean_map.h"
#include "base/float_point.h"
#include "base/rectangle.h"
#include "base/types.h"
#include "model/paint/bitmap_font_renderer.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/image/plane_types.h"

class TBitmap;
class TBitmapFont;
class TGradient;
class TProject;

// Single-coloured types (text, rectangle, oval) paint every painted pixel in
// the brush colour; a picture keeps its own colours.
enum TBrushType : int32_t { BtText, BtRectangle, BtOval, BtPicture };

enum TAnimBrushPlaybackMode : int32_t { abpBackward, abpNone, abpForward, abpPingPong, abpRandom };

// --- Services the brush needs from the user interface ---------------------------------

// A system font as the text-brush dialog's memo uses it, measured and drawn
// by the user interface.
class ISystemFontText
{
public:
    virtual ~ISystemFontText() = default;
    virtual int32_t textHeight(const QString& text) const = 0;
    virtual int32_t textWidth(const QString& text) const = 0;
    // Draws the text with its top-left at (x, y) into an 8-bit bitmap whose
    // pixels are 0, leaving the background alone; drawn pixels become non-zero.
    virtual void drawText(TBitmap& bitmap, int32_t x, int32_t y, const QString& text) const = 0;
};

// The text-brush memo: its lines, their alignment and its system font.
struct TTextMemo
{
    QStringList lines;
    TAlignment alignment = taLeftJustify;
    const ISystemFontText* font = nullptr;
};

class TBitmapBrush
{
public:
    static constexpr int32_t ScratchRowBytes = 33024;
    static constexpr int32_t MaxFrameCount = 9999;
    static constexpr int32_t MaxBrushSize = 31999;
    static constexpr int32_t MaxTextWidth = 32000;

    // Results of createText with a system font.
    enum TTextResult : int32_t { trCreated = 0, trNotEnoughMemory = 2, trNoText = 3, trTooWide = 4 };

    // A 10 x 10 picture brush, every pixel the transparent index 0.
    TBitmapBrush();
    TBitmapBrush(const TBitmapBrush&) = delete;
    TBitmapBrush& operator=(const TBitmapBrush&) = delete;
    ~TBitmapBrush();

    // --- Properties -------------------------------------------------------------------
    int32_t width() const { return FFramePlanes->width(); }
    int32_t height() const { return FFramePlanes->height(); }
    uint8_t color() const { return FColor; }
    uint8_t transparentColor() const { return FTransparentColor; }
    // No pixel changes.
    void setTransparentColor(uint8_t value) { FTransparentColor = value; }
    TBrushType brushType() const { return FBrushtype; }
    void setBrushType(TBrushType value) { FBrushtype = value; }
    int32_t currentFrameIndex() const { return FCurrentFrameIndex; }
    TAnimBrushPlaybackMode playbackMode() const { return FAnimPlayMode; }
    void setPlaybackMode(TAnimBrushPlaybackMode value) { FAnimPlayMode = value; }
    int32_t playbackStep() const { return FAnimPlayStep; }
    void setPlaybackStep(int32_t value) { FAnimPlayStep = value; }
    int32_t playbackDirection() const { return FAnimPlayDir; }
    void setPlaybackDirection(int32_t value) { FAnimPlayDir = value; }
    TFramePlanes& framePlanes() const { return *FFramePlanes; }
    int32_t alphaBitDepth() const { return FAlphaBitDepth; }
    uint16_t tileNumber() const { return FTileNumber; }
    void setTileNumber(uint16_t value) { FTileNumber = value; }
    // None means the current project.
    void setProject(TProject* project) { FProject = project; }
    TPoint unscaledSize() const { return FUnscaledSize; }

    TBrushHandle handle{TPoint{0, 0}, bhtCenter};

    // --- Life cycle and copying ---------------------------------------------------------
    // Colours, type, frame index, playback mode, alpha depth, tile number, handle.
    void assignSettings(const TBitmapBrush& other);
    // Settings, then a copy of the other's frames; false (frames unchanged)
    // when the copy cannot be made.
    bool assign(const TBitmapBrush& other);
    // None when the copy cannot be made.
    std::unique_ptr<TBitmapBrush> clone() const;
    void applyFrames(const TFramePlanes& frames);
    // Takes the picture of another brush (frames, size, type, current frame
    // and transparent colour) without copying pixels, so that a picture made
    // aside replaces this one at once; the other brush is to be dropped.
    void takePicture(TBitmapBrush& other);
    // Every frame to the transparent index, alpha to 0.
    void clearFrames();

    // --- Frames -------------------------------------------------------------------------
    int32_t getFrameCount() const { return FFramePlanes->frameCount(); }
    // The index wraps into 1..count: 0 is the last frame, count + 1 the first.
    // None when the plane is absent.
    TFrame* getFrame(TFrameContainerType planeType, int32_t index) const;
    TFrame* getCurrentFrame(TFrameContainerType planeType) const;
    void setCurrentFrameIndex(int32_t NumFrame);
    void playAnimBrush();
    void playAnimBrush(int32_t step, bool resetFirst);
    bool isAnimBrush() const { return getFrameCount() > 1; }
    // The mask takes the brush size and marks the painted pixels of a frame.
    void getFrameTransparency(TBooleanMap& mask, int32_t index) const;
    // Every colour frame the kept palette and the transparent index, alpha 0.
    // On failure the brush becomes 16 x 16 with one frame and false returns.
    bool resize(int32_t width, int32_t height, int32_t NumFrames, TPlaneTypeSet enabledPlaneTypes);
    bool isAlphaEnabled() const { return FFramePlanes->contains(fctAlpha); }
    bool enableAlpha(bool enable, int32_t alphaBitDepth);
    void disableAlpha() { enableAlpha(false, 8); }

    // --- Making a brush (each leaves frame 1 current) -------------------------------------
    bool createRectangle(int32_t SizeX, int32_t SizeY);
    bool createCircle(int32_t SizeX, int32_t SizeY);
    // System font: a TTextResult code.
    int32_t createText(const TTextMemo& Memo);
    // Bitmap font: empty on success, else the error text.
    QString createText(const TTextMemo& Memo, const TBitmapFont& font);
    // transparentColor -1 picks an index the picture does not use.
    bool pickFromFrames(const TFrame& colorFrame, const TFrame* alphaFrame, const TRectangle& area,
                        int32_t transparentColor);
    // Both sizes in 1..MaxBrushSize; otherwise tells the user and is false.
    static bool checkBrushSize(int32_t SizeX, int32_t SizeY);

    // --- Colours --------------------------------------------------------------------------
    void setColors(uint8_t color, uint8_t transparentColor);
    void setTransColor(uint8_t Col) { FTransparentColor = Col; }
    // The highest index the current colour frame does not use; 0 when all are used.
    uint8_t findUnusedColor() const;
    bool isCustom() const { return FBrushtype == BtPicture; }

    // --- Placement ------------------------------------------------------------------------
    TFloatPoint getHandlePosition(const TPoint& brushTopLeft) const;
    TPoint getOrigin(const TFloatPoint& projectPos, bool roundUp) const;
    // Corners inclusive.
    TRectangle getArea(const TPoint& brushTopLeft) const;
    TRectangle getArea(const TFloatPoint& handlePosInProject) const;
    TRectangle getSizeAsRectangle() const { return TRectangle::fromValues(0, 0, width(), height()); }
    TPoint getSizeAsPoint() const { return TPoint{width(), height()}; }

    // --- Pixel operations (brush_pixel_operations.cpp) -----------------------------------
    // Nearest neighbour; ovals and rectangles are remade at the new size.
    bool scale(int32_t width, int32_t height);
    // A one-pixel outline around the painted pixels; the brush grows by 2.
    bool addOutline(uint8_t color, bool deleteOriginal);
    // Paints the painted pixels next to unpainted ones (or the border) in Col.
    void inlineEdges(uint8_t Col, bool eraseOthers);
    // 0: top to bottom, 1: left to right, others: nothing.
    void mirror(uint8_t direction);
    // Crops every frame to the box of the painted pixels of all frames.
    void trim();
    // Erosion by one pixel, cropping one pixel on every side.
    bool shrink();
    // A one-frame picture of at most two indexes becomes a text brush.
    void isSingleColored();
    void turnSingleColored();
    void remapColors(const TRGBTable8& newRgbTable);
    void remapColors(const TIntArray8& remapTable, const TRGBTable8& newRgbTable);
    void remapColors(const TGradient& gradient, const TRGBTable8& newRgbTable);
    bool swapColors(uint8_t Col1, uint8_t Col2);

private:
    int32_t projectAlphaBits() const;
    // New owning planes with the brush's planes and frame count at another
    // size, cleared to the transparent index (alpha 0); none without memory.
    std::unique_ptr<TFramePlanes> makeRebuiltPlanes(int32_t width, int32_t height) const;

    uint8_t FTransparentColor = 0;
    uint8_t FColor = 255;
    TBrushType FBrushtype = BtPicture;
    int32_t FCurrentFrameIndex = 1;
    TAnimBrushPlaybackMode FAnimPlayMode = abpForward;
    int32_t FAnimPlayStep = 1;
    int32_t FAnimPlayDir = 0;
    int32_t FAlphaBitDepth = 8;
    std::unique_ptr<TFramePlanes> FFramePlanes;
    // Scratch rows of the row-wise operations, ScratchRowBytes long once
    // scratchRow made them: a brush that never scales or writes text holds none.
    uint8_t* scratchRow(std::vector<uint8_t>& row);
    std::vector<uint8_t> barray;
    std::vector<uint8_t> barray1;
    uint16_t FTileNumber = 0;
    TProject* FProject = nullptr;
    TPoint FUnscaledSize{10, 10};
};

// The global current brush; null outside InitializeBitmapBrush .. TearDownBitmapBrush.
extern TBitmapBrush* CurrentBitmapBrush;
void InitializeBitmapBrush();
void TearDownBitmapBrush();
