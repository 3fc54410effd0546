#pragma once

// TGIFAnimExport: writes a range of indexed frames as a GIF89a file with our
// own LZW encoder. Unless a transparent colour is used, every frame after the
// first is cut to the rectangle where its colours differ from the previous one.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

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
    void encodeImage(const TFrame& frame, int32_t stride, int32_t bits);
    void emitCode(int32_t code, int32_t n);
    void clearHash();
    // Slot of (prefix, suffix): the slot holding it, or the empty slot where it belongs.
    int32_t findSlot(int32_t prefix, uint8_t suffix) const;

    struct THashSlot
    {
        int32_t prefix = -1;
        uint8_t suffix = 0;
        int32_t code = 0;
    };
    static constexpr int32_t HashSize = 5120;

    QByteArray FOut;
    uint16_t FWidth = 0;
    uint16_t FHeight = 0;
    uint16_t FTop = 0;
    uint16_t FLeft = 0;
    std::array<uint8_t, 257> packet{};
    int32_t FBitPosition = 8;
    std::array<THashSlot, HashSize + 1> hash{};
};
