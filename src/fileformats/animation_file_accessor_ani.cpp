/*
 * Reads a RIFF animated cursor into indexed frames with an optional alpha plane, and writes such
 * frames back into one file. Loading parses the chunks into member tables (header, rates, step
 * order, icon positions), then decodes one icon per step; a second pass may decode some again so
 * that the frames agree on one transparent index. getFileInfo runs the same parse and stops there.
 * The icon table holds offsets into the byte array, so decodeStep needs the very bytes that parse
 * has just accepted. Writing codes each frame as an icon, collects the chunks in memory and
 * replaces the target file at the end.
 */
#include "fileformats/animation_file_accessor_ani.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "core/progress.h"
#include "core/safe_file_writer.h"
#include "fileformats/format_bytes.h"
#include "fileformats/image_file_accessor_ico.h"
#include "model/project/project.h"

using namespace formatbytes;

namespace {

int32_t AniProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

constexpr int32_t JiffyMilliseconds = 16;
constexpr int32_t ZeroDelayReplacement = 20;

bool Is(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

// Chunk walk over [begin, end); visit(id, offset, size) with the size cut to
// what the bytes hold; visit answers false to stop.
template <typename TVisit>
void Walk(const uint8_t* data, int64_t begin, int64_t end, TVisit visit)
{
    // Positions count from the start of data, not from begin, so a nested walk yields offsets that
    // stay valid for the whole file.
    int64_t at = begin;
    while (at + 8 <= end) {
        const uint8_t* id = data + at;
        // Each byte is widened before its shift; in 32 bits a top byte of 0x80 or more would reach
        // the sign bit and make the size negative.
        const int64_t size = int64_t{data[at + 4]} | (int64_t{data[at + 5]} << 8) | (int64_t{data[at + 6]} << 16)
                             | (int64_t{data[at + 7]} << 24);
        const int64_t offset = at + 8;
        // A chunk that claims more bytes than are left is still visited once, with its size cut,
        // and then the walk ends.
        if (!visit(id, offset, std::min(size, end - offset)) || size > end - offset)
            break;
        // Chunks start at even distances: a size of 5 is followed by one pad byte that the size
        // does not count.
        at = offset + size + (size & 1);
    }
}

void PutId(QByteArray& out, const char* id)
{
    out.append(id, 4);
}

// The highest index that no frame after firstFrame shows opaque (a pixel not
// of that frame's mask index), or -1.
int32_t SharedMaskColor(const TFramePlanes& planes, int32_t firstFrame, const std::vector<int32_t>& masks)
{
    // masks[k - 1] belongs to frame firstFrame + k. With masks 255 and 254, where frame 1 shows
    // 254 opaque and frame 2 shows 255 opaque, the result is 253 if neither frame uses it.
    std::array<bool, 256> opaque{};
    for (int32_t k = 1; k <= int32_t(masks.size()); ++k) {
        const TFrame* color = planes.getFrame(fctIndexedColor, firstFrame + k);
        for (int32_t y = 0; y < color->height(); ++y)
            for (int32_t x = 0; x < color->width(); ++x)
                if (const uint8_t index = color->getPixel(x, y); index != masks[size_t(k - 1)])
                    opaque[index] = true;
    }
    for (int32_t index = 255; index >= 0; --index)
        if (!opaque[size_t(index)])
            return index;
    return -1;
}

} // namespace

QString TAnimationFileAccessorAni::parse(const QByteArray& bytes, const QString& fileName)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int64_t size = bytes.size();
    if (size < 4)
        return Text("STRING_CONST.0037");
    if (size < 12 || !Is(data, "RIFF") || !Is(data + 8, "ACON"))
        return Text("STRING_CONST.0048");
    const QString invalid = Text("STRING_CONST.0048");
    bool haveHeader = false;
    bool haveFrames = false;
    bool bad = false;
    // The accessor may parse more than once, and the tables are filled by appending, so old
    // entries must go first.
    Fanih = TAniHeader();
    FRates.clear();
    FSeq.clear();
    FIcons.clear();
    const auto readTable = [&](int64_t offset, int64_t length, std::vector<uint32_t>& table) {
        // Checked before anything is stored, so a table holds at most 256 entries. One to three
        // bytes left over are ignored: a length of 10 gives 2 entries.
        if (length / 4 > MaxSteps) {
            bad = true;
            return;
        }
        TByteReader r(data + offset, length);
        table.clear();
        for (int64_t i = 0; i < length / 4; ++i)
            table.push_back(r.u32le());
    };
    // Starts behind the RIFF id, its size and the form type. The stored RIFF size is not
    // consulted; the length of the byte array is the limit.
    Walk(data, 12, size, [&](const uint8_t* id, int64_t offset, int64_t length) {
        if (Is(id, "anih")) {
            TByteReader r(data + offset, length);
            uint32_t* fields[] = {&Fanih.cbSizeOf, &Fanih.cFrames, &Fanih.cSteps, &Fanih.cx, &Fanih.cy,
                                  &Fanih.cBitCount, &Fanih.cPlanes, &Fanih.JifRate, &Fanih.flags};
            for (uint32_t* field : fields)
                *field = r.u32le();
            haveHeader = true;
        } else if (Is(id, "rate")) {
            readTable(offset, length, FRates);
        } else if (Is(id, "seq ")) {
            readTable(offset, length, FSeq);
        } else if (Is(id, "LIST") && length >= 4 && Is(data + offset, "fram")) {
            haveFrames = true;
            Walk(data, offset + 4, offset + length, [&](const uint8_t* inner, int64_t o, int64_t s) {
                // The first chunk that is not an icon, or a full table, ends the list without an
                // error. A step that names an icon dropped this way fails the range check below.
                if (!Is(inner, "icon") || int32_t(FIcons.size()) >= MaxSteps)
                    return false;
                // One oversized icon refuses the whole file, once the inner walk has returned.
                if (s > MaxIconSize)
                    bad = true;
                FIcons.emplace_back(o, s);
                return true;
            });
        }
        return !bad;
    });
    if (bad || !haveHeader || !haveFrames || FIcons.empty())
        return invalid;
    // Only the low 16 bits count, so 0x10003 means 3 steps.
    const int32_t steps = int32_t(Fanih.cSteps & 0xFFFF);
    if (steps < 1 || steps > MaxSteps)
        return invalid;
    // Without a step table the icons play in list order: 3 steps become 0, 1, 2.
    if (FSeq.empty())
        for (int32_t i = 0; i < steps; ++i)
            FSeq.push_back(uint32_t(i));
    // Every step must name an icon of the list.
    if (int32_t(FSeq.size()) < steps)
        return invalid;
    // decodeStep indexes FIcons through FSeq with no check of its own and relies on this one.
    // Entries past the step count are not looked at.
    for (int32_t i = 0; i < steps; ++i)
        if (FSeq[size_t(i)] >= FIcons.size())
            return invalid;

    TImageFileAccessorIco icon;
    // Size and alpha are taken from the first icon of the list, which need not be the one that
    // step 1 shows.
    const QByteArray first = bytes.mid(qsizetype(FIcons[0].first), qsizetype(FIcons[0].second));
    const QString error = icon.parseInfo(first, fileName);
    if (!error.isEmpty())
        return Text("STRING_CONST.0037");
    FWidth = icon.getWidth();
    FHeight = icon.getHeight();
    FAlphaEnabled = icon.isAlphaEnabled();
    FTransparentColor = icon.transparentColor();
    FColorBitDepth = 8;
    FNumberOfFrames = steps;
    return QString();
}

QString TAnimationFileAccessorAni::getFileInfo(const QString& fileName)
{
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return TextWithFile("STRING_CONST.001A", fileName);
    return parse(bytes, fileName);
}

QString TAnimationFileAccessorAni::loadAnimation(TFramePlanes& framePlanes)
{
    QByteArray bytes;
    if (!ReadFile(FFilename, bytes))
        return TextWithFile("STRING_CONST.001A", FFilename);
    QString error = parse(bytes, FFilename);
    if (!error.isEmpty())
        return error;
    const int32_t steps = FFramesToProcess > 0 ? std::min(FFramesToProcess, FNumberOfFrames) : FNumberOfFrames;
    if (FProject != nullptr) {
        // Frames are numbered from 1 behind FFirstFrame, the rate table from 0. Steps past the
        // table use the header's rate. The product is formed in 64 bits and capped to fit the
        // 16-bit delay: 10 jiffies give 160, 5000 give 65535 instead of 80000.
        for (int32_t k = 1; k <= steps && FFirstFrame + k < int32_t(FProject->delays.size()); ++k) {
            const uint32_t jiffies = size_t(k - 1) < FRates.size() ? FRates[size_t(k - 1)] : Fanih.JifRate;
            FProject->delays[size_t(FFirstFrame + k)] = uint16_t(std::min<uint64_t>(uint64_t{jiffies} * JiffyMilliseconds, 65535));
        }
    }
    TProgressScope progress(AniProgressId());
    // The transparent index each icon chose for its mask.
    std::vector<int32_t> masks;
    for (int32_t k = 1; k <= steps; ++k) {
        TImageFileAccessorIco icon;
        // A missing frame ends the load without an error, so masks can be shorter than steps. The
        // second pass therefore counts by masks.
        if (framePlanes.getFrame(fctIndexedColor, FFirstFrame + k) == nullptr)
            break;
        if (!decodeStep(bytes, framePlanes, k, -1, icon))
            return Text("STRING_CONST.0037");
        if (k == 1) {
            if (FProject != nullptr) {
                FProject->projectSettings()->setCursorHotSpotX(icon.hotX);
                FProject->projectSettings()->setCursorHotSpotY(icon.hotY);
            }
            FTransparentColor = icon.transparentColor();
        }
        masks.push_back(icon.transparentColor());
        progress.row(k, steps);
    }
    // Each icon frees its own index for its mask, but the frames share one
    // transparent colour: icons that chose another index are read again with
    // one that no frame shows opaque.
    if (std::adjacent_find(masks.begin(), masks.end(), std::not_equal_to<>()) == masks.end())
        return QString();
    const int32_t shared = SharedMaskColor(framePlanes, FFirstFrame, masks);
    // With all 256 indexes in opaque use somewhere, the frames keep their own mask indexes and
    // FTransparentColor stays that of step 1.
    if (shared < 0)
        return QString();
    for (int32_t k = 1; k <= int32_t(masks.size()); ++k) {
        TImageFileAccessorIco icon;
        if (masks[size_t(k - 1)] != shared && !decodeStep(bytes, framePlanes, k, shared, icon))
            return Text("STRING_CONST.0037");
    }
    FTransparentColor = shared;
    return QString();
}

bool TAnimationFileAccessorAni::decodeStep(const QByteArray& bytes, TFramePlanes& framePlanes, int32_t k,
                                           int32_t maskColor, TImageFileAccessorIco& icon)
{
    TFramePlanes one(framePlanes.getFrame(fctIndexedColor, FFirstFrame + k),
                     framePlanes.getFrame(fctAlpha, FFirstFrame + k));
    // Steps may share an icon, which is then decoded afresh into each of their frames.
    const auto [offset, size] = FIcons[FSeq[size_t(k - 1)]];
    icon.setQuantizeColorCount(256);
    icon.setQuantizeDither(true);
    icon.setQuantizeUseColorTable(false);
    icon.setProject(FProject);
    return icon.decode(bytes.mid(qsizetype(offset), qsizetype(size)), one, FFilename, maskColor).isEmpty();
}

QString TAnimationFileAccessorAni::sizeRefusal(TPoint size) const
{
    return size == TPoint{CursorSide, CursorSide} ? QString() : Text("STRING_CONST.0191");
}

QString TAnimationFileAccessorAni::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet)
{
    if (const QString refusal = planesRefusal(framePlanes); !refusal.isEmpty())
        return refusal;
    TProgressScope progress(AniProgressId());
    const int32_t count = std::min(getFramesToProcess(framePlanes), framePlanes.frameCount() - FFirstFrame);
    if (count < 1)
        return TextWithFile("STRING_CONST.001F", fileName);
    const TDelays delays = getDelays();
    // -1 stands for no hot spot, as when there is no project; the file header gets 0 in its place.
    int32_t hotX = -1;
    int32_t hotY = -1;
    if (FProject != nullptr) {
        hotX = FProject->projectSettings()->cursorHotSpotX();
        hotY = FProject->projectSettings()->cursorHotSpotY();
    }

    QByteArray frames;
    for (int32_t k = 1; k <= count; ++k) {
        TFrame* alpha = framePlanes.getFrame(fctAlpha, FFirstFrame + k);
        TFramePlanes one(framePlanes.getFrame(fctIndexedColor, FFirstFrame + k), alpha);
        TImageFileAccessorIco icon;
        icon.hotX = hotX;
        icon.hotY = hotY;
        // The transparent index is handed on only when the frame has no alpha plane to carry its
        // transparency.
        if (alpha == nullptr && FTransparentColor != -1)
            icon.setTransparentColor(FTransparentColor);
        QByteArray coded;
        const QString error = icon.encode(one, coded);
        if (!error.isEmpty())
            return error;
        PutId(frames, "icon");
        // The size leaves out the pad byte added below, which matches how Walk steps over odd
        // chunks.
        PutU32LE(frames, uint32_t(coded.size()));
        frames += coded;
        if (coded.size() % 2 != 0)
            frames.append('\0');
        progress.row(k, count);
    }

    QByteArray out("RIFF");
    // Holds the place of the total size, which is known only when all chunks are appended.
    PutU32LE(out, 0);
    PutId(out, "ACON");
    PutId(out, "anih");
    PutU32LE(out, 36);
    // Nine 32-bit values, 36 bytes, in the order in which parse reads them. Frame and step counts
    // are equal, so no step table is written and reading falls back to list order.
    const uint32_t header[] = {36, uint32_t(count), uint32_t(count), uint32_t(std::max(hotX, 0)),
                               uint32_t(std::max(hotY, 0)), 0, 0, 1, 1};
    for (uint32_t v : header)
        PutU32LE(out, v);
    PutId(out, "rate");
    PutU32LE(out, uint32_t(4 * count));
    for (int32_t k = 1; k <= count; ++k) {
        const int32_t frame = FFirstFrame + k;
        int32_t delay = frame < int32_t(delays.size()) ? delays[size_t(frame)] : 0;
        // Without this a zero delay would be stored as a rate of 0; 20 / 16 gives 1.
        if (delay == 0)
            delay = ZeroDelayReplacement;
        // The division drops the remainder: a delay of 100 is stored as 6 and read back as 96.
        PutU32LE(out, uint32_t(delay / JiffyMilliseconds));
    }
    PutId(out, "LIST");
    // The 4 covers the list type, which belongs to the chunk's data.
    PutU32LE(out, uint32_t(frames.size() + 4));
    PutId(out, "fram");
    out += frames;
    // Leaves out the 8 bytes of the RIFF id and of the size itself. One frame whose icon takes
    // 1000 bytes makes 1088 bytes in all, so 1080 is stored.
    SetU32LE(out, 4, uint32_t(out.size() - 8));
    // The error names the file, says why and that the old file is unchanged;
    // a file that cannot be made is reported as not opened.
    return WriteFileReplacing(fileName, out, Text("STRING_CONST.001A"));
}

QString TAnimationFileAccessorAni::getFileBoxDescription()
{
    return Text("STRING_CONST.fileBoxDescription.ani");
}
