#include "fileformats/gif_writer.h"

#include <algorithm>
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

void TGIFAnimExport::clearHash()
{
    for (THashSlot& slot : hash)
        slot.prefix = -1;
}

int32_t TGIFAnimExport::findSlot(int32_t prefix, uint8_t suffix) const
{
    auto endsSearch = [&](int32_t slot) {
        return hash[slot].prefix < 0 || (hash[slot].prefix == prefix && hash[slot].suffix == suffix);
    };
    int32_t slot = prefix % HashSize;
    if (endsSearch(slot))
        return slot;
    // The quadratic probe does not reach every slot; a linear walk after it
    // always ends, as the table never holds more than 4096 strings.
    for (int64_t h = 1; h <= HashSize; ++h) {
        slot = static_cast<int32_t>((h * h + h + prefix) % HashSize);
        if (endsSearch(slot))
            return slot;
    }
    for (int32_t k = 1; k <= HashSize; ++k) {
        const int32_t probe = (slot + k) % HashSize;
        if (endsSearch(probe))
            return probe;
    }
    return -1;
}

void TGIFAnimExport::emitCode(int32_t code, int32_t n)
{
    if (FBitPosition == 8)
        std::fill(packet.begin() + 1, packet.end(), 0);
    if (FBitPosition >= 2032 || n == 0) {
        const int32_t length = n == 0 ? FBitPosition / 8 : (FBitPosition - 8) / 8;
        packet[0] = static_cast<uint8_t>(length);
        FOut.append(reinterpret_cast<const char*>(packet.data()), length + 1);
        packet[1] = packet[length + 1];
        FBitPosition -= 8 * length;
        std::fill(packet.begin() + 2, packet.end(), 0);
    }
    uint32_t value = static_cast<uint32_t>(code);
    while (n > 0) {
        const int32_t shift = FBitPosition % 8;
        packet[FBitPosition / 8] |= static_cast<uint8_t>((value << shift) & 0xFF);
        const int32_t k = 8 - shift;
        value >>= k;
        FBitPosition += std::min(n, k);
        n -= k;
    }
}

void TGIFAnimExport::encodeImage(const TFrame& frame, int32_t stride, int32_t bits)
{
    const int32_t source = GifImageProgressId();
    ReportProgress(source, 1);
    const int32_t mask = (1 << bits) - 1;
    clearHash();
    const int32_t clear = 1 << bits;
    const int32_t end = clear + 1;
    int32_t next = clear + 2;
    int32_t codeWidth = bits + 1;
    int32_t limit = 1 << codeWidth;
    FBitPosition = 8;
    int32_t prefix = -1;

    FOut.append(static_cast<char>(bits));
    emitCode(clear, codeWidth);
    const uint8_t* pixels = frame.picture().getPointer(0);
    const int32_t width = std::min(stride, frame.width());
    const int32_t rows = std::min<int32_t>(FHeight, frame.height());
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* row = pixels + int64_t{y} * stride;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t c = static_cast<uint8_t>(row[x] & mask);
            if (prefix < 0) {
                prefix = c;
                continue;
            }
            const int32_t slot = findSlot(prefix, c);
            if (hash[slot].prefix >= 0) {
                prefix = hash[slot].code;
                continue;
            }
            hash[slot].prefix = prefix;
            hash[slot].suffix = c;
            hash[slot].code = next;
            emitCode(prefix, codeWidth);
            prefix = c;
            if (next == limit) {
                ++codeWidth;
                if (codeWidth > 12) {
                    // Never a 13-bit code: start a new table instead.
                    emitCode(clear, 12);
                    codeWidth = bits + 1;
                    next = clear + 1;
                    clearHash();
                }
                limit = 1 << codeWidth;
            }
            ++next;
        }
        if (y % 10 == 0 && rows > 0)
            ReportProgress(source, y * 100 / rows);
    }
    if (prefix >= 0)
        emitCode(prefix, codeWidth);
    emitCode(end, codeWidth);
    emitCode(0, 0);
    FOut.append('\0');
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
    if (!writer.open())
        return finish(FileError(QStringLiteral("STRING_CONST.001A"), name));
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

    // Colours of the previously written frame, per pixel, as 0x00RRGGBB.
    std::vector<uint32_t> previous(static_cast<size_t>(int64_t{width} * height), 0);
    std::vector<uint8_t> row(static_cast<size_t>(std::max(width, 1)));
    TFrame crop;
    for (size_t index = 0; index < range.size(); ++index) {
        const TFrame& frame = *range[index].second;
        const TRGBTable8& table = *frame.getRgbTablePtr();
        int32_t minX = 32000;
        int32_t minY = 32000;
        int32_t maxX = -1;
        int32_t maxY = -1;
        for (int32_t y = 0; y < height; ++y) {
            std::fill(row.begin(), row.end(), 0);
            if (y < frame.height())
                frame.getPixels(0, y, row.data(), std::min(width, frame.width()));
            uint32_t* stored = previous.data() + int64_t{y} * width;
            for (int32_t x = 0; x < width; ++x) {
                const TRGBTableEntry& entry = table[row[x]];
                const uint32_t color = (uint32_t{entry.red} << 16) | (uint32_t{entry.green} << 8) | entry.blue;
                if (!useTransparentColor && color != stored[x]) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
                stored[x] = color;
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
        ReportProgress(fileSource, static_cast<int32_t>((index + 1) * 100 / range.size()));
    }
    FOut.append('\x3B');

    if (!writer.write(FOut))
        return finish(FileError(QStringLiteral("STRING_CONST.001F"), name));
    const QString commitError = writer.commit();
    FOut.clear();
    if (!commitError.isEmpty())
        return finish(FileError(QStringLiteral("STRING_CONST.001F"), name));
    return finish({});
}
