#pragma once

// TGIFAnimExport: writes a range of indexed frames as a GIF89a file with our
// own LZW encoder. Unless a transparent colour is used, every frame after the
// first is cut to the rectangle where its colours differ from the previous one.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/types.h"
#include "model/image/frame_container.h"

class TFrame;

class TGIFAnimExport
{
public:
    TGIFAnimExport();
    ~TGIFAnimExport();

    TGIFAnimExport(const TGIFAnimExport&) = delete;
    TGIFAnimExport& operator=(const TGIFAnimExport&) = delete;

    // frames: element n is frame number n; delays in milliseconds by frame
    // number. Frames of the range are read at the size of frames[startFrame].
    // The file is replaced only once it is complete. Returns an error text,
    // empty on success.
    QString save(const QString& name, const TFrameArray& frames, const TDelays& delays, int32_t startFrame,
                 int32_t endFrame, bool useTransparentColor, int32_t transparentColor, int32_t numRepeats,
                 bool minimizeColorDepth, bool optimizeColors, bool colorTablesAreEqual);

private:
    void writeHeader(int32_t width, int32_t height, uint8_t backgroundIndex, const TRGBTable8& palette,
                     bool globalTable, int32_t bits);
    void writeLoopExtension(int32_t count);
    void writeComment(const QByteArray& text);
    void writeGraphicControl(int32_t delay, bool transparent, int32_t transparentIndex, uint8_t disposalBits);
    void writeImageDescriptor(int32_t top, int32_t bottom, int32_t left, int32_t right, const TRGBTable8& palette,
                              bool localTable, int32_t bits);
    void writeColorTable(const TRGBTable8& palette, int32_t bits);
    void writeWord(int32_t value);
    // Appends the LZW minimum code size, the image data and the terminator.
    void encodeImage(const TFrame& frame, int32_t stride, int32_t bits);
    // Packs one image's codes (least significant bit first) into FCodeBytes;
    // returns how many bytes they take.
    size_t packCodes(const TFrame& frame, int32_t stride, int32_t bits);
    // The packed codes as data sub-blocks of 255 bytes (the last one holds
    // the rest), then the block terminator.
    void writeSubBlocks(const uint8_t* data, size_t size);

    QByteArray FOut; // written to the file after the header and after each image
    uint16_t FWidth = 0;
    uint16_t FHeight = 0;
    uint16_t FTop = 0;
    uint16_t FLeft = 0;
    // The LZW string table, open addressing: per slot the string's prefix
    // code and suffix (prefix << 8 | suffix) in the upper 20 bits and its
    // code in the lower 12, EmptySlot when free.
    std::vector<uint32_t> FStrings;
    std::vector<uint8_t> FCodeBytes; // kept from image to image
};
