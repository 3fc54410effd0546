#pragma once

// TGIF: reads a GIF file into the program's indexed frames with our own LZW
// decoder. getInfo must run on the object before processFrames: it counts the
// images and finds the transparent index all images agree on.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/rectangle.h"
#include "core/buffered_file.h"
#include "base/types.h"
#include "model/image/frame_container.h"

class TFrame;

// Progress job numbers of the GIF unit, drawn once: one for whole files, one
// for single images. The writer reports under the same numbers.
int32_t GifFileProgressId();
int32_t GifImageProgressId();

class TGIF
{
public:
    TGIF();
    ~TGIF();

    TGIF(const TGIF&) = delete;
    TGIF& operator=(const TGIF&) = delete;

    // Header and image count. transparentColor is the index every
    // transparency-flagged graphic control names, -1 when none or when they
    // disagree. Returns an error text, empty on success.
    QString getInfo(const QString& name, uint16_t& numFrames, uint16_t& width, uint16_t& height,
                    int32_t& transparentColor);

    // Decodes images into frames[startFrame], frames[startFrame + 1], ... up to
    // frames[maxFrame] (element n is frame number n; a missing or null element
    // ends decoding). delays[startFrame + i] takes the delay in milliseconds of
    // every image i that has a graphic control extension. Frames filled before
    // an error keep what was decoded.
    QString processFrames(const QString& name, int32_t startFrame, int32_t maxFrame, const TFrameArray& frames,
                          TDelays& delays);

    // One image's data stream (code size byte and sub-blocks) into the frame
    // rectangle, clipped to the frame; pixels equal to transparentIndex (>= 0)
    // leave the frame's pixel as it was.
    QString decodeImage(TFrame& frame, int32_t left, int32_t top, int32_t width, int32_t height, bool interlaced,
                        int32_t transparentIndex);

private:
    struct TImageRect
    {
        int32_t left = 0;
        int32_t top = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    // Receives decoded image row y (in image coordinates): count pixels.
    using TRowSink = std::function<void(int32_t y, const uint8_t* data, int32_t count)>;
    // What an image marked "restore to previous" covered before it was drawn.
    struct TCoveredArea
    {
        TRectangle area;
        std::vector<uint8_t> pixels; // area.width x area.height, row by row
        TRGBTable8 table{};
    };

    QString openAndReadScreen(const QString& name);

    // \"Not a valid GIF File!\", with the reason when the file ended early.

    QString invalidGif() const;
    bool readBytes(void* buffer, int32_t count);
    bool readByte(uint8_t& value);
    void skipSubBlocks();
    void skipRemainingImageData();
    bool readColorTable(int32_t sizeField, TRGBTable8& table);
    QString decodeStream(int32_t width, int32_t height, bool interlaced, const TRowSink& sink);
    QString decodeMerged(TFrame& frame, const TImageRect& rect, bool interlaced, int32_t transparentIndex,
                         const TRGBTable8& imageTable);
    // Puts values (area.width x area.height, where covered is set) with
    // their own colour table into the frame, merging both tables so that no
    // other pixel changes its colour.
    void mergeIntoFrame(TFrame& frame, const TRectangle& area, const std::vector<uint8_t>& values,
                        const std::vector<uint8_t>& covered, const TRGBTable8& valueTable);
    static TCoveredArea saveArea(const TFrame& frame, const TRectangle& area);
    void restoreArea(TFrame& frame, const TCoveredArea& saved);

    TFile ZFile;
    uint16_t FNumFrames = 0;
    uint16_t FWidth = 0;
    uint16_t FHeight = 0;
    bool FIsGlobalColorTable = false;
    uint8_t FBGColor = 0;
    int32_t FGTableSize = 0;
    int32_t FGTableSizeField = 0;
    // The transparent index found by getInfo (-1 = none or disagreeing); kept
    // stable when colour tables of later images are merged into a frame.
    int32_t FTransparentColor = -1;
    // Whether getInfo's scan reached the trailer.
    bool FTrailerFound = false;
    // Set when a read wanted more bytes than the file had left.
    bool FReadPastEnd = false;

    // Reads the image data's sub-blocks into FCodeData up to the terminator
    // or the end of the file; false when the file ended first.
    bool readImageData();

    // The sub-blocks of one image joined, with eight spare zero bytes so that
    // the code reader may load whole words at the end.
    std::vector<uint8_t> FCodeData;
    // Set when the image data's terminator sub-block has been read.
    bool FDataEnded = false;
    // The LZW table: each string is its prefix string plus one byte; its
    // length and first byte are kept so that it can be written back to front
    // in one pass.
    std::array<uint16_t, 4096> FPrefix{};
    std::array<uint8_t, 4096> FSuffix{};
    std::array<uint8_t, 4096> FFirst{};
    std::array<uint16_t, 4096> FLength{};
    TRGBTable8 FRGBTable{};
};
