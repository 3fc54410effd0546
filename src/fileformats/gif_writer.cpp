#include "fileformats/gif_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/progress.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "fileformats/gif_reader.h"
#include "model/image/frame.h"

namespace {

const char* const CommentText = "Created with Tessary";

QString FileError(const QString& key, const QString& name)
{
    return GetText(key) + QStringLiteral(" [") + name + QStringLiteral("]");
}

} // namespace

TGIFAnimExport::TGIFAnimExport() = default;
TGIFAnimExport::~TGIFAnimExport() = default;

void TGIFAnimExport::writeWord(int32_t value)
{
    FOut.append(static_cast<char>(value & 0xFF));
    FOut.append(static_cast<char>((value >> 8) & 0xFF));
}

void TGIFAnimExport::writeColorTable(const TRGBTable8& palette, int32_t bits)
{
    for (int32_t i = 0; i < (1 << bits); ++i) {
        FOut.append(static_cast<char>(palette[i].red));
        FOut.append(static_cast<char>(palette[i].green));
        FOut.append(static_cast<char>(palette[i].blue));
    }
}

void TGIFAnimExport::writeHeader(int32_t width, int32_t height, uint8_t backgroundIndex, const TRGBTable8& palette,
                                 bool globalTable, int32_t bits)
{
    FOut.append("GIF89a", 6);
    writeWord(width);
    writeWord(height);
    const int32_t sizeField = std::max(bits - 1, 0);
    FOut.append(static_cast<char>(globalTable ? 0x80 + sizeField : sizeField));
    FOut.append(static_cast<char>(backgroundIndex));
    FOut.append('\0');
    if (globalTable)
        writeColorTable(palette, bits);
}

void TGIFAnimExport::writeLoopExtension(int32_t count)
{
    FOut.append("\x21\xFF\x0B", 3);
    FOut.append("NETSCAPE2.0", 11);
    FOut.append("\x03\x01", 2);
    // A larger count must not wrap into 0, which means "loop for ever".
    writeWord(std::min(count, 65535));
    FOut.append('\0');
}

void TGIFAnimExport::writeComment(const QByteArray& text)
{
    if (text.isEmpty())
        return;
    FOut.append("\x21\xFE", 2);
    // Longer texts go into several sub-blocks.
    for (qsizetype at = 0; at < text.size(); at += 255) {
        const qsizetype length = std::min<qsizetype>(255, text.size() - at);
        FOut.append(static_cast<char>(length));
        FOut.append(text.constData() + at, length);
    }
    FOut.append('\0');
}

void TGIFAnimExport::writeGraphicControl(int32_t delay, bool transparent, int32_t transparentIndex,
                                         uint8_t disposalBits)
{
    FOut.append("\x21\xF9\x04", 3);
    FOut.append(static_cast<char>(disposalBits | 2 | (transparent ? 1 : 0)));
    writeWord(delay);
    FOut.append(static_cast<char>(transparentIndex & 0xFF));
    FOut.append('\0');
}

void TGIFAnimExport::writeImageDescriptor(int32_t top, int32_t bottom, int32_t left, int32_t right,
                                          const TRGBTable8& palette, bool localTable, int32_t bits)
{
    FWidth = static_cast<uint16_t>(std::abs(right - left) + 1);
    FHeight = static_cast<uint16_t>(std::abs(bottom - top) + 1);
    FTop = static_cast<uint16_t>(top);
    FLeft = static_cast<uint16_t>(left);
    FOut.append('\x2C');
    writeWord(FLeft);
    writeWord(FTop);
    writeWord(FWidth);
    writeWord(FHeight);
    FOut.append(static_cast<char>(localTable ? 0x80 + (bits - 1) : 0));
    if (localTable)
        writeColorTable(palette, bits);
}

namespace {

constexpr uint32_t EmptySlot = 0xFFFFFFFFu; // no string: prefix and code would both be 4095
// Up to 65536 slots for at most 4096 strings: a sparse table ends most searches at
// the first slot, which outweighs its larger clears.
constexpr int32_t MaxStringSlotBits = 16;
constexpr int32_t MaxCodeWidth = 12;
constexpr uint32_t LastCode = (1u << MaxCodeWidth) - 1; // 4095: a new table starts instead

// Codes packed least significant bit first, four bytes at a time.
class TCodePacker
{
public:
    explicit TCodePacker(uint8_t* out) : FStart(out), FOut(out) {}

    void put(uint32_t code, int32_t width)
    {
        FBits |= uint64_t{code} << FCount;
        FCount += width;
        if (FCount >= 32) {
            for (int32_t k = 0; k < 4; ++k)
                FOut[k] = static_cast<uint8_t>(FBits >> (8 * k));
            FOut += 4;
            FBits >>= 32;
            FCount -= 32;
        }
    }

    // Writes the last, partly filled bytes; returns the packed size.
    size_t finish()
    {
        for (; FCount > 0; FCount -= 8, FBits >>= 8)
            *FOut++ = static_cast<uint8_t>(FBits);
        FCount = 0;
        return static_cast<size_t>(FOut - FStart);
    }

private:
    uint8_t* FStart;
    uint8_t* FOut;
    uint64_t FBits = 0;
    int32_t FCount = 0;
};

std::array<uint32_t, 256> PackedColors(const TRGBTable8& table)
{
    std::array<uint32_t, 256> packed{};
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = (uint32_t{table[i].red} << 16) | (uint32_t{table[i].green} << 8) | table[i].blue;
    return packed;
}

bool HasRepeatedColors(std::array<uint32_t, 256> colors)
{
    std::sort(colors.begin(), colors.end());
    return std::adjacent_find(colors.begin(), colors.end()) != colors.end();
}

// The first and the last position where two rows differ; first > last when
// they are equal. Whole words are compared where they can be.
struct TChangedRun
{
    int32_t first = 0;
    int32_t last = -1;
};

TChangedRun ChangedRun(const uint8_t* a, const uint8_t* b, int32_t length)
{
    const auto word = [](const uint8_t* p) {
        uint64_t value;
        std::memcpy(&value, p, sizeof value);
        return value;
    };
    int32_t first = 0;
    while (first + 8 <= length && word(a + first) == word(b + first))
        first += 8;
    while (first < length && a[first] == b[first])
        ++first;
    if (first == length)
        return {length, length - 1};
    // a[first] differs, so neither scan passes it.
    int32_t last = length - 1;
    while (last - 7 > first && word(a + last - 7) == word(b + last - 7))
        last -= 8;
    while (a[last] == b[last])
        --last;
    return {first, last};
}

size_t StringSlot(uint32_t key, int32_t slotBits)
{
    return (key * 0x9E3779B1u) >> (32 - slotBits);
}

// A small image makes few strings: its table stays as sparse at a fraction
// of the size, so that clearing it does not outweigh coding it.
int32_t StringSlotBitsFor(int64_t pixels)
{
    const int64_t strings = std::min<int64_t>(pixels + 2, LastCode + 1);
    int32_t slotBits = 8;
    while (slotBits < MaxStringSlotBits && (int64_t{1} << slotBits) < 16 * strings)
        ++slotBits;
    return slotBits;
}

} // namespace

size_t TGIFAnimExport::packCodes(const TFrame& frame, int32_t stride, int32_t bits)
{
    const int32_t width = std::max(std::min(stride, frame.width()), 0);
    const int32_t rows = std::max(std::min<int32_t>(FHeight, frame.height()), 0);
    // A pixel ends at most one code of at most 12 bits, and a clear code
    // follows at most every 3800th; room for the first and last codes too.
    const size_t bound = (int64_t{width} * rows + 2) * 2 + 16;
    if (FCodeBytes.size() < bound)
        FCodeBytes.resize(bound);
    const int32_t slotBits = StringSlotBitsFor(int64_t{width} * rows);
    FStrings.assign(size_t{1} << slotBits, EmptySlot);
    // Held in a local, so that the byte stores of the packer, which may alias
    // anything, do not make the compiler fetch the table's address again.
    uint32_t* const strings = FStrings.data();
    const size_t slotMask = FStrings.size() - 1;

    const uint32_t mask = (1u << bits) - 1;
    const uint32_t clear = 1u << bits;
    const uint32_t end = clear + 1;
    uint32_t next = clear + 2;
    int32_t codeWidth = bits + 1;
    uint32_t limit = 1u << codeWidth;
    TCodePacker packer(FCodeBytes.data());
    packer.put(clear, codeWidth);

    const int32_t source = GifImageProgressId();
    const uint8_t* pixels = frame.picture().getPointer(0);
    int64_t prefix = -1;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* row = pixels + int64_t{y} * stride;
        int32_t x = 0;
        if (prefix < 0 && width > 0)
            prefix = row[x++] & mask;
        for (; x < width; ++x) {
            const uint32_t c = row[x] & mask;
            const uint32_t key = static_cast<uint32_t>(prefix) << 8 | c;
            size_t slot = StringSlot(key, slotBits);
            uint32_t entry = strings[slot];
            while (entry != EmptySlot && entry >> MaxCodeWidth != key) {
                slot = (slot + 1) & slotMask;
                entry = strings[slot];
            }
            if (entry != EmptySlot) {
                prefix = entry & ((1u << MaxCodeWidth) - 1);
                continue;
            }
            packer.put(static_cast<uint32_t>(prefix), codeWidth);
            prefix = c;
            if (next == LastCode) {
                // The table is full: start a new one. The string that would
                // take the last code could only be used by the next string,
                // which is cheaper coded at the new table's short widths.
                packer.put(clear, MaxCodeWidth);
                codeWidth = bits + 1;
                limit = 1u << codeWidth;
                next = clear + 2;
                std::fill(strings, strings + slotMask + 1, EmptySlot);
                continue;
            }
            strings[slot] = key << MaxCodeWidth | next;
            if (next == limit) {
                ++codeWidth;
                limit <<= 1;
            }
            ++next;
        }
        if (y % 10 == 0 && rows > 0)
            ReportProgress(source, y * 100 / rows);
    }
    if (prefix >= 0)
        packer.put(static_cast<uint32_t>(prefix), codeWidth);
    packer.put(end, codeWidth);
    return packer.finish();
}

void TGIFAnimExport::writeSubBlocks(const uint8_t* data, size_t size)
{
    FOut.reserve(FOut.size() + static_cast<qsizetype>(size + size / 255 + 2));
    for (size_t at = 0; at < size; at += 255) {
        const size_t length = std::min<size_t>(255, size - at);
        FOut.append(static_cast<char>(length));
        FOut.append(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(length));
    }
    FOut.append('\0');
}

void TGIFAnimExport::encodeImage(const TFrame& frame, int32_t stride, int32_t bits)
{
    const int32_t source = GifImageProgressId();
    ReportProgress(source, 1);
    FOut.append(static_cast<char>(bits));
    const size_t size = packCodes(frame, stride, bits);
    writeSubBlocks(FCodeBytes.data(), size);
    ReportProgress(source, -1);
}

QString TGIFAnimExport::save(const QString& name, const TFrameArray& frames, const TDelays& delays,
                             int32_t startFrame, int32_t endFrame, bool useTransparentColor,
                             int32_t transparentColor, int32_t numRepeats, bool minimizeColorDepth,
                             bool optimizeColors, bool colorTablesAreEqual)
{
    const int32_t fileSource = GifFileProgressId();
    ReportProgress(fileSource, 1);
    auto finish = [&](const QString& error) {
        ReportProgress(fileSource, -1);
        return error;
    };
    auto frameAt = [&](int64_t number) -> const TFrame* {
        if (number < 0 || number >= static_cast<int64_t>(frames.size()))
            return nullptr;
        return frames[static_cast<size_t>(number)];
    };

    TSafeFileWriter writer(name);
    // The writer's errors name the file, say why and that the old file is unchanged;
    // a file that cannot be made is reported as not opened.
    if (!writer.open())
        return finish(writer.errorString(GetText(QStringLiteral("STRING_CONST.001A"))));
    const TFrame* first = frameAt(startFrame);
    if (first == nullptr)
        return finish(FileError(QStringLiteral("STRING_CONST.001F"), name));
    // Frames missing from the array are left out.
    std::vector<std::pair<int64_t, const TFrame*>> range;
    for (int64_t i = startFrame; i <= endFrame; ++i)
        if (const TFrame* frame = frameAt(i))
            range.emplace_back(i, frame);

    const int32_t width = first->width();
    const int32_t height = first->height();
    int32_t globalBits = 8;
    if (minimizeColorDepth || optimizeColors) {
        globalBits = range.empty() ? 1 : 0;
        for (const auto& [number, frame] : range)
            globalBits = std::max(globalBits, frame->getMaxColorDepth());
    }
    const bool globalTable = !optimizeColors && colorTablesAreEqual;
    FOut.clear();
    writeHeader(width, height, static_cast<uint8_t>(transparentColor & 0xFF), *first->getRgbTablePtr(),
                globalTable, globalBits);
    if (numRepeats > 0)
        writeLoopExtension(numRepeats);
    writeComment(QByteArray(CommentText));
    // The file takes the bytes part by part: the buffer stays one image large.
    const auto flush = [&] {
        const bool written = writer.write(FOut);
        FOut.resize(0);
        return written;
    };
    if (!flush())
        return finish(writer.errorString());

    // Colours of the previously written frame, per pixel, as 0x00RRGGBB;
    // left stale while frames are compared by their indices.
    std::vector<uint32_t> previous(static_cast<size_t>(int64_t{width} * height), 0);
    bool previousColorsCurrent = true;
    std::vector<uint8_t> row(static_cast<size_t>(std::max(width, 1)));
    std::vector<uint32_t> colors(row.size());
    // Row y of a frame at the first frame's width, as colours; what the frame
    // does not cover counts as index 0.
    const auto rowColors = [&](const TFrame& source, const std::array<uint32_t, 256>& colorOf, int32_t y) {
        std::fill(row.begin(), row.end(), 0);
        if (y < source.height())
            source.getPixels(0, y, row.data(), std::min(width, source.width()));
        for (int32_t x = 0; x < width; ++x)
            colors[x] = colorOf[row[x]];
    };
    TFrame crop;
    std::array<uint32_t, 256> packed{};
    std::array<uint32_t, 256> packedBefore{};
    for (size_t index = 0; index < range.size(); ++index) {
        const TFrame& frame = *range[index].second;
        const TFrame* before = index > 0 ? range[index - 1].second : nullptr;
        packedBefore = packed;
        packed = PackedColors(*frame.getRgbTablePtr());
        int32_t minX = 32000;
        int32_t minY = 32000;
        int32_t maxX = -1;
        int32_t maxY = -1;
        // With one colour table free of repeated colours, and both frames at
        // the file's size, pixels differ in colour exactly where they differ
        // in index: the rows are compared as bytes.
        const bool byIndex = !useTransparentColor && before != nullptr && packed == packedBefore
                             && frame.width() == width && frame.height() == height && before->width() == width
                             && before->height() == height && !HasRepeatedColors(packed);
        if (byIndex) {
            for (int32_t y = 0; y < height; ++y) {
                const int64_t offset = int64_t{y} * width;
                const TChangedRun run = ChangedRun(frame.picture().getPointer(offset),
                                                   before->picture().getPointer(offset), width);
                if (run.first <= run.last) {
                    minX = std::min(minX, run.first);
                    maxX = std::max(maxX, run.last);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            }
            previousColorsCurrent = false;
        } else {
            if (!previousColorsCurrent && before != nullptr)
                for (int32_t y = 0; y < height; ++y) {
                    rowColors(*before, packedBefore, y);
                    std::copy(colors.begin(), colors.begin() + width, previous.data() + int64_t{y} * width);
                }
            previousColorsCurrent = true;
            for (int32_t y = 0; y < height; ++y) {
                rowColors(frame, packed, y);
                uint32_t* stored = previous.data() + int64_t{y} * width;
                if (!useTransparentColor) {
                    // The first and the last changed pixel of the row.
                    int32_t first = 0;
                    while (first < width && colors[first] == stored[first])
                        ++first;
                    if (first < width) {
                        int32_t last = width - 1;
                        while (colors[last] == stored[last])
                            --last;
                        minX = std::min(minX, first);
                        maxX = std::max(maxX, last);
                        minY = std::min(minY, y);
                        maxY = std::max(maxY, y);
                    }
                }
                std::copy(colors.begin(), colors.begin() + width, stored);
            }
        }
        const bool empty = maxX < 0;
        if (empty && index > 0 && !useTransparentColor) {
            minX = 0;
            minY = 0;
            maxX = 1;
            maxY = 1;
        } else if (empty || index == 0 || useTransparentColor) {
            minX = 0;
            minY = 0;
            maxX = width - 1;
            maxY = height - 1;
        }
        minX &= 0xFFFE;
        maxX = std::min((maxX + 1) & 0xFFFE, width - 1);
        maxY = std::min(maxY, height - 1);
        if (maxX < minX || maxY < minY) {
            // A frame without pixels still needs one image of at least one pixel.
            minX = minY = 0;
            maxX = maxY = 0;
        }

        const int32_t cropWidth = maxX - minX + 1;
        const int32_t cropHeight = maxY - minY + 1;
        if (!crop.resize(cropWidth, cropHeight))
            return finish(FileError(QStringLiteral("STRING_CONST.001F"), name));
        crop.setPalettes(frame);
        for (int32_t y = 0; y < cropHeight; ++y) {
            std::fill(row.begin(), row.end(), 0);
            frame.getPixels(minX, minY + y, row.data(), cropWidth);
            crop.setPixels(0, y, row.data(), cropWidth);
        }
        if (optimizeColors && !useTransparentColor)
            crop.compactColors();
        const int32_t bits = std::max(crop.getMaxColorDepth(), 2);

        const int64_t delayIndex = range[index].first;
        const int32_t delay = delayIndex < static_cast<int64_t>(delays.size()) ? delays[delayIndex] / 10 : 0;
        writeGraphicControl(delay, useTransparentColor, transparentColor, useTransparentColor ? 8 : 0);
        writeImageDescriptor(minY, maxY, minX, maxX, *crop.getRgbTablePtr(), optimizeColors || !colorTablesAreEqual,
                             bits);
        encodeImage(crop, cropWidth, bits);
        if (!flush())
            return finish(writer.errorString());
        ReportProgress(fileSource, static_cast<int32_t>((index + 1) * 100 / range.size()));
    }
    FOut.append('\x3B');

    if (!flush())
        return finish(writer.errorString());
    const QString commitError = writer.commit();
    FOut.clear();
    if (!commitError.isEmpty())
        return finish(commitError);
    return finish({});
}
