/*
 * Reads and writes PNG images through libpng, between files and pixel buffers that the caller
 * owns. Each exported function returns a text, empty on success, that stays in a per-thread buffer
 * until the next result. Reading goes through OpenForReading, which checks the file and takes its
 * header, palette and transparency; PNGLoadImage then decodes into a buffer of its own and copies
 * the part that fits. The writers check their arguments, describe the output in a TWriteJob and
 * leave the file to WritePng, which asks the job's fill function for one row at a time.
 */
#include "libs/pngio/pngio.h"

#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// libpng reports errors by longjmp. Every function that calls setjmp keeps no
// object with a destructor of its own: buffers and handles live in the
// caller's TReader / TWriter, so a jump never skips a destructor.

namespace {

constexpr size_t kMessageSize = 512;
// The largest image we decode or encode: the caller indexes its buffers with
// 32-bit integers.
constexpr uint64_t kMaxImageBytes = 0x7fffffffu;
// The widest and highest image read: the program's frames are no larger.
constexpr png_uint_32 kMaxImageSide = 32000;
// The most libpng may allocate for one chunk or its inflated contents.
// Palettes and transparency tables are far smaller; a forged chunk length
// must not allocate more.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
// Deflate turns one byte into at most 1032: a file with fewer bytes left than
// its image data needs by that measure is cut short or forged.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint64_t kDeflateSlack = 1 << 16;

// Trivially destructible, so the text stays valid however the library is
// unloaded.
thread_local char gResult[kMessageSize];

// The text must be copied, because callers pass r.message or w.message, which die with the local
// TReader or TWriter on return. Text beyond 511 bytes is cut, and strncpy writes no terminator
// then, hence the explicit one.
const char* Result(const char* text)
{
    std::strncpy(gResult, text, kMessageSize - 1);
    gResult[kMessageSize - 1] = '\0';
    return gResult;
}

const char* Success() { return Result(""); }

// "Unable to open PNG file: " and the reason.
const char* OpenFailure(const char* reason)
{
    std::snprintf(gResult, kMessageSize, "Unable to open PNG file: %s", reason);
    return gResult;
}

// "Unable to create PNG file: " and the reason.
const char* CreateFailure(const char* reason)
{
    std::snprintf(gResult, kMessageSize, "Unable to create PNG file: %s", reason);
    return gResult;
}

// "Error writing PNG file: " and the system's reason (a full disk, a file
// size limit), so that the user learns why.
void WriteFailure(char* target, int code)
{
    // A short write can leave errno at 0, whose text would speak of success; EIO stands in for it.
    std::snprintf(target, kMessageSize, "Error writing PNG file: %s", std::strerror(code != 0 ? code : EIO));
}

void CopyMessage(char* target, const char* text)
{
    std::strncpy(target, text ? text : "", kMessageSize - 1);
    target[kMessageSize - 1] = '\0';
}

// UTF-16 to the UTF-8 that the file system takes; a lone surrogate becomes
// U+FFFD.
std::string ToUtf8(const char16_t* text)
{
    std::string out;
    for (size_t i = 0; text[i] != 0; ++i) {
        uint32_t c = text[i];
        // Reading text[i + 1] stays in bounds: at the last unit it is the terminating 0, which is
        // no low surrogate. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and
        // the extra ++i steps over the second half.
        if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // The lead byte tells the length and each following byte carries six bits: U+00E9 becomes
        // C3 A9.
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The error pointer is the message array of the TReader or TWriter, so the text outlives the jump.
// It is copied first because it may lie on the stack of the function being left, as in WriteData.
// Control lands at the latest setjmp, in ReadHeader, ReadRows or WriteRows, which then returns
// false.
[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    CopyMessage(static_cast<char*>(png_get_error_ptr(png)), message);
    png_longjmp(png, 1);
}

// An empty handler keeps libpng from printing warnings to stderr, as its default one does.
void OnWarning(png_structp, png_const_charp) {}

// Reports a percentage only when it changed, so a tall image does not flood
// the main window.
struct TProgress
{
    TPngioProgress callback = nullptr;
    // Starts at -1 so that 0 percent is reported as well.
    int32_t last = -1;

    void report(uint64_t done, uint64_t total)
    {
        if (!callback || total == 0)
            return;
        // Rounds down and stops at 100. Writing 2000 rows gives 101 callbacks, for 0 to 100
        // percent, instead of 2000.
        const auto percent = int32_t(std::min<uint64_t>(done * 100 / total, 100));
        if (percent != last) {
            last = percent;
            callback(percent);
        }
    }
};

// ---------------------------------------------------------------- reading

struct TReader
{
    char message[kMessageSize] = "";
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    TProgress progress;
    // 1 for a plain file, 7 for an interlaced one; RowRead scales its progress with it.
    int passes = 1;
    // Unknown until the file is open.
    uint64_t fileSize = UINT64_MAX;

    uint32_t width = 0;
    uint32_t height = 0;
    int fileDepth = 0;
    int colorType = 0;
    bool indexed = false;
    // Set when opacity cannot be told by one transparent index or colour. For an indexed file the
    // levels are in alphaTable; otherwise the decoded pixels carry a fourth byte.
    bool alphaFlag = false;
    int32_t colorCount = 0;
    // 256 entries of red, green and blue; entries from colorCount on stay 0.
    uint8_t palette[768] = {};
    uint8_t alphaTable[256] = {};
    // The first fully transparent index, or -1 for none. It stays -1 for files that are not
    // indexed.
    int32_t transparent = -1;
    size_t rowBytes = 0;

    // The decoded pixels without padding; rows points into this buffer, so it must not be resized
    // once rows is filled.
    std::vector<uint8_t> image;
    std::vector<png_bytep> rows;

    ~TReader()
    {
        // Opening can stop at each step, so each handle is released just when it was obtained.
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }

    // An indexed image stays at one byte even with alphaFlag set, since its opacity comes from
    // alphaTable. ReadHeader compares this with libpng's own row size.
    int bytesPerPixel() const { return indexed ? 1 : (alphaFlag ? 4 : 3); }

    // The most image data the rest of the file can inflate to.
    uint64_t inflateLimit() const
    {
        // Called right after the header is read, so the position stands near the start of the
        // pixel data. With 100 bytes left the limit is 100 * 1032 + 65536 = 168736 bytes. If size
        // or position is unknown, no limit applies.
        const long position = std::ftell(file);
        if (fileSize == UINT64_MAX || position < 0)
            return UINT64_MAX;
        const uint64_t left = uint64_t(position) > fileSize ? 0 : fileSize - uint64_t(position);
        return left * kMaxDeflateRatio + kDeflateSlack;
    }
};

// A short read must not return to libpng, which would go on with unfilled data; png_error jumps
// out instead.
void ReadData(png_structp png, png_bytep data, size_t length)
{
    auto* reader = static_cast<TReader*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, reader->file) != length)
        png_error(png, "Unexpected end of PNG file");
}

// libpng calls this after each row of each pass. For 100 rows in 7 passes, row 50 of pass 2 counts
// as 250 of 700, which is 35 percent. The reader comes from the I/O pointer, so png_set_read_fn
// must have run before.
void RowRead(png_structp png, png_uint_32 row, int pass)
{
    auto* reader = static_cast<TReader*>(png_get_io_ptr(png));
    reader->progress.report(uint64_t(pass) * reader->height + row, uint64_t(reader->passes) * reader->height);
}

bool ReadHeader(TReader& r)
{
    // An error raised by the calls below returns here a second time with a non-zero value; the
    // reason is then in r.message.
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_read_fn(r.png, &r, ReadData);
    // OpenForReading has already consumed the eight signature bytes, so libpng must not look for
    // them again.
    png_set_sig_bytes(r.png, 8);
    png_read_info(r.png, r.info);

    int interlace = 0;
    png_uint_32 width = 0, height = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &r.fileDepth, &r.colorType, &interlace, nullptr, nullptr);
    r.width = width;
    r.height = height;
    // Counts the pixels as the file stores them, before any expansion, and leaves out the filter
    // bytes, so it is a lower bound. The largest case, 32000 by 32000 with four 16-bit channels,
    // is 65536000000 bits and needs the 64-bit product. The check comes before the pixel buffer is
    // allocated.
    const uint64_t imageBits = uint64_t(width) * height * png_get_channels(r.png, r.info) * uint64_t(r.fileDepth);
    if (imageBits / 8 > r.inflateLimit())
        png_error(r.png, "PNG file too short for its image size");
    std::fill(std::begin(r.alphaTable), std::end(r.alphaTable), uint8_t(255));

    const bool hasTrns = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    png_bytep trans = nullptr;
    int transCount = 0;
    png_color_16p transColor = nullptr;
    if (hasTrns)
        png_get_tRNS(r.png, r.info, &trans, &transCount, &transColor);

    if (r.colorType == PNG_COLOR_TYPE_PALETTE) {
        r.indexed = true;
        png_colorp entries = nullptr;
        int count = 0;
        if (!png_get_PLTE(r.png, r.info, &entries, &count) || count <= 0)
            png_error(r.png, "PNG palette missing");
        r.colorCount = std::min(count, 256);
        for (int i = 0; i < r.colorCount; ++i) {
            r.palette[i * 3] = entries[i].red;
            r.palette[i * 3 + 1] = entries[i].green;
            r.palette[i * 3 + 2] = entries[i].blue;
        }
        int transparentEntries = 0;
        bool partialAlpha = false;
        // The transparency table may be shorter than the palette; the entries it leaves out keep
        // the 255 set above. Example: levels 255, 0 give transparent 1 and no alphaFlag, while 0,
        // 128 give transparent 0 and set alphaFlag because 128 lies between.
        for (int i = 0; trans && i < std::min(transCount, r.colorCount); ++i) {
            r.alphaTable[i] = trans[i];
            if (trans[i] == 0 && r.transparent < 0)
                r.transparent = i;
            transparentEntries += trans[i] == 0 ? 1 : 0;
            partialAlpha = partialAlpha || (trans[i] != 0 && trans[i] != 255);
        }
        // One transparent colour index says it all; levels between, or
        // several transparent entries, need the opacity of every pixel.
        r.alphaFlag = partialAlpha || transparentEntries > 1;
    } else if (r.colorType == PNG_COLOR_TYPE_GRAY && r.fileDepth <= 8) {
        // Gray levels are the indexes into a gray ramp.
        r.indexed = true;
        // Depth 2 gives maxLevel 3 and the ramp 0, 85, 170, 255; depth 8 gives each level itself.
        const int maxLevel = (1 << r.fileDepth) - 1;
        r.colorCount = maxLevel + 1;
        for (int i = 0; i <= maxLevel; ++i)
            std::memset(r.palette + i * 3, i * 255 / maxLevel, 3);
        // The bound keeps the index inside the ramp and alphaTable. One level at most becomes
        // transparent, so alphaFlag stays false.
        if (transColor && transColor->gray <= maxLevel) {
            r.transparent = transColor->gray;
            r.alphaTable[r.transparent] = 0;
        }
    } else {
        // Covers true colour, gray with alpha and 16-bit gray. A transparent colour counts as
        // alpha because png_set_expand below turns it into an alpha channel.
        r.alphaFlag = (r.colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTrns;
    }

    if (r.indexed) {
        // Spreads indexes of 1, 2 or 4 bits to one byte each without changing their values, so
        // they still fit the palette.
        if (r.fileDepth < 8)
            png_set_packing(r.png);
    } else {
        // Together these steps bring the remaining formats to 8-bit RGB or RGBA: transparency
        // becomes alpha, 16-bit samples are scaled down and gray is repeated in three channels.
        png_set_expand(r.png);
        if (r.fileDepth == 16)
            png_set_scale_16(r.png);
        png_set_gray_to_rgb(r.png);
    }
    // Must be requested before png_read_update_info, which fixes the transformations; the row size
    // read afterwards describes the converted rows.
    r.passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    r.rowBytes = png_get_rowbytes(r.png, r.info);
    // PNGLoadImage computes its copies from bytesPerPixel, so a row of another size than predicted
    // is refused here.
    if (r.rowBytes != size_t(r.width) * size_t(r.bytesPerPixel()))
        png_error(r.png, "Unsupported PNG pixel format");
    if (uint64_t(r.rowBytes) * r.height > kMaxImageBytes)
        png_error(r.png, "PNG image too large");
    return true;
}

// Needs r.rows pointing at allocated rows. png_read_image runs through all passes itself, and
// later passes of an interlaced file fill in rows begun by earlier ones, which is why the whole
// image is kept in memory.
bool ReadRows(TReader& r)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_read_status_fn(r.png, RowRead);
    png_read_image(r.png, r.rows.data());
    return true;
}

// Opens the file and reads everything up to the pixel data; on failure the
// result text is set and null returned.
const char* OpenForReading(TReader& r, const char16_t* fileName)
{
    if (!fileName || !fileName[0])
        return Result("No PNG file name given");
    // Opened without waiting, and only a regular file is read: a pipe or a
    // device would keep the program waiting in open() or read().
    const int handle = ::open(ToUtf8(fileName).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0)
        return OpenFailure(std::strerror(errno));
    struct stat status = {};
    // The check uses the open handle, not the name, so it concerns the very file that is read
    // afterwards.
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(handle);
        return OpenFailure("not a regular file");
    }
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK);
    r.file = ::fdopen(handle, "rb");
    if (!r.file) {
        // Saved before close, which may change errno. fdopen did not take the handle over, so it
        // is closed here; after success the TReader destructor closes it through the FILE.
        const int code = errno;
        ::close(handle);
        return OpenFailure(std::strerror(code));
    }
    // inflateLimit needs the size, so it is set before ReadHeader runs.
    r.fileSize = uint64_t(status.st_size);
    png_byte signature[8];
    if (std::fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return Result("Not a PNG file");
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r.message, OnError, OnWarning);
    if (r.png)
        r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info)
        return Result("Not enough memory to read the PNG file");
    // Set before the header is read, so that libpng itself rejects a larger width or height.
    png_set_user_limits(r.png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(r.png, kMaxChunkBytes);
    // Only the header, palette, transparency and pixels are used: every other
    // chunk is stepped over unread, so its length never sizes an allocation.
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (!ReadHeader(r))
        return Result(r.message);
    return nullptr;
}

// ---------------------------------------------------------------- writing

// Fills one output row (already in the file's channel order) from the
// caller's buffer.
using TRowFiller = void (*)(const void* context, uint32_t y, uint8_t* row);

// Describes one output file for WritePng. The pointers are borrowed: the callers keep palette,
// trans and context in their own locals or arguments, which must live until WritePng returns.
// trans holds opacity levels for palette entries, while transColor marks one RGB colour; a job
// uses at most one of them.
struct TWriteJob
{
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    // Size of a pixel in the row that fill produces, not in the file: it stays 1 for indexes of
    // fewer than 8 bits.
    int bytesPerPixel = 3;
    const png_color* palette = nullptr;
    int paletteCount = 0;
    const png_byte* trans = nullptr;
    int transCount = 0;
    bool hasTransColor = false;
    png_color_16 transColor = {};
    // Set when fill delivers blue first; libpng then swaps the channels while writing.
    bool bgr = false;
    TRowFiller fill = nullptr;
    const void* context = nullptr;
};

// Writes into a temporary file beside the target and renames it over the
// target only when everything was written, so a failure never destroys the
// user's file.
struct TWriter
{
    char message[kMessageSize] = "";
    std::string target;
    // While this is not empty the destructor deletes the file it names, so it is set as soon as
    // the file exists and cleared just after the rename.
    std::string temporary;
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    TProgress progress;
    std::vector<uint8_t> row;

    ~TWriter()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file)
            std::fclose(file);
        if (!temporary.empty())
            ::unlink(temporary.c_str());
    }
};

// The temporary file beside `target` for this attempt. A name the file system
// takes keeps a temporary name it takes too: the target's own name is cut
// short (at a whole UTF-8 character) as far as the ending needs.
std::string TemporaryNameBeside(const std::string& target, unsigned attempt)
{
    // The process number separates programs and the attempt number separates calls: with process
    // 123 and attempt 0, pic.png becomes pic.png.123-0.tmp.
    const std::string ending = "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    const size_t slash = target.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // pathconf needs an existing folder: a bare name lies in the current one, and for a name
    // directly under the root the part before the slash would be empty.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const size_t room = size_t(longest > 0 ? longest : NAME_MAX);
    size_t nameEnd = target.size();
    // With a limit of 255 and a 10-byte ending, a 255-byte ASCII name is cut to 245. The inner
    // loop goes on back over UTF-8 continuation bytes (10xxxxxx) until nameEnd stands on a lead
    // byte, so that character is dropped whole. At least one byte of the name stays.
    while (nameEnd - nameStart > 1 && nameEnd - nameStart + ending.size() > room) {
        --nameEnd;
        while (nameEnd - nameStart > 1 && (static_cast<unsigned char>(target[nameEnd]) & 0xC0) == 0x80)
            --nameEnd;
    }
    return target.substr(0, nameEnd) + ending;
}

void WriteData(png_structp png, png_bytep data, size_t length)
{
    auto* writer = static_cast<TWriter*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, writer->file) != length) {
        // A plain array, since png_error jumps out of this function; OnError copies the text
        // before the stack is left.
        char message[kMessageSize];
        WriteFailure(message, errno);
        png_error(png, message);
    }
}

// libpng's default flush would take the I/O pointer for a FILE, but here it is a TWriter.
void FlushData(png_structp png)
{
    auto* writer = static_cast<TWriter*>(png_get_io_ptr(png));
    std::fflush(writer->file);
}

bool WriteRows(TWriter& w, const TWriteJob& job)
{
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_set_write_fn(w.png, &w, WriteData, FlushData);
    png_set_IHDR(w.png, w.info, job.width, job.height, job.bitDepth, job.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency must be set before png_write_info, which writes them ahead of the
    // pixels.
    if (job.palette)
        png_set_PLTE(w.png, w.info, job.palette, job.paletteCount);
    if (job.trans)
        png_set_tRNS(w.png, w.info, job.trans, job.transCount, nullptr);
    if (job.hasTransColor)
        png_set_tRNS(w.png, w.info, nullptr, 0, &job.transColor);
    png_write_info(w.png, w.info);
    // Lets libpng pack the one-byte indexes from fill: ten pixels of depth 1 take two bytes in the
    // file.
    if (job.bitDepth < 8)
        png_set_packing(w.png);
    if (job.bgr)
        png_set_bgr(w.png);
    for (uint32_t y = 0; y < job.height; ++y) {
        // One buffer serves for all rows, so fill must write the full row each time.
        job.fill(job.context, y, w.row.data());
        png_write_row(w.png, w.row.data());
        w.progress.report(y + 1, job.height);
    }
    png_write_end(w.png, w.info);
    return true;
}

const char* WritePng(const char16_t* fileName, const TWriteJob& job, TPngioProgress progress)
{
    if (!fileName || !fileName[0])
        return Result("No PNG file name given");
    TWriter w;
    w.progress.callback = progress;
    try {
        w.row.resize(size_t(job.width) * size_t(job.bytesPerPixel));
    } catch (const std::bad_alloc&) {
        return Result("Not enough memory to write the PNG file");
    }
    w.target = ToUtf8(fileName);
    // Shared by all threads, so two saves running at once try different names.
    static std::atomic<unsigned> counter{0};
    // The reason reported if all 100 names are taken.
    int createError = EEXIST;
    for (int attempt = 0; attempt < 100 && !w.file; ++attempt) {
        std::string name = TemporaryNameBeside(w.target, counter++);
        // O_EXCL makes open fail on an existing name instead of writing into someone else's file.
        // Just that failure is worth another name; other reasons end the loop.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            createError = errno;
            if (errno == EEXIST)
                continue;
            break;
        }
        w.temporary = name;
        w.file = ::fdopen(fd, "wb");
        if (!w.file) {
            createError = errno;
            ::close(fd);
            break;
        }
    }
    if (!w.file)
        return CreateFailure(std::strerror(createError));
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, w.message, OnError, OnWarning);
    if (w.png)
        w.info = png_create_info_struct(w.png);
    if (!w.png || !w.info)
        return Result("Not enough memory to write the PNG file");
    if (!WriteRows(w, job))
        return Result(w.message);
    // The data must reach the disk before the rename, or a crash could leave an incomplete file
    // under the target's name. The first failure is kept, as later calls may change errno.
    int failure = 0;
    if (std::fflush(w.file) != 0 || ::fsync(::fileno(w.file)) != 0)
        failure = errno;
    // A network file system may report a failed write only here.
    if (std::fclose(w.file) != 0 && failure == 0)
        failure = errno;
    // fclose releases the file even when it fails, so the destructor must not close it again.
    w.file = nullptr;
    if (failure != 0) {
        WriteFailure(gResult, failure);
        return gResult;
    }
    // Replaces the target in one step, which works because both names lie in the same folder. On
    // failure the old target stays and the destructor removes the temporary file.
    if (::rename(w.temporary.c_str(), w.target.c_str()) != 0) {
        std::snprintf(gResult, kMessageSize, "Unable to replace the PNG file: %s", std::strerror(errno));
        return gResult;
    }
    w.temporary.clear();
    return Success();
}

// Checks the frame arguments shared by the writers.
const char* CheckFrame(const void* pixels, int32_t rowLength, int32_t width, int32_t height, int32_t bytesPerPixel)
{
    // Returns a constant text or null; callers pass the text through Result.
    if (!pixels)
        return "No pixel buffer given";
    // Bounding width first keeps the product in the next check within 32 bits: with 4 bytes per
    // pixel the largest width is 536870911. It also makes an accepted rowLength positive, so the
    // unsigned casts below hold.
    if (width <= 0 || height <= 0 || width > 0x7fffffff / bytesPerPixel)
        return "Invalid PNG image size";
    if (rowLength < width * bytesPerPixel)
        return "Row length is smaller than the image width";
    if (uint64_t(rowLength) * uint64_t(height) > kMaxImageBytes)
        return "PNG image too large";
    return nullptr;
}

// -1 means no transparent colour; other values are read as 0xRRGGBB.
const char* CheckTransparentColor(int32_t transparentColor)
{
    if (transparentColor < -1 || transparentColor > 0xFFFFFF)
        return "Invalid transparent colour";
    return nullptr;
}

// 0xFF8000 gives red 255, green 128, blue 0. The fields are 16 bits wide, but for 8-bit images
// they hold plain 0 to 255 levels.
png_color_16 RgbTransColor(int32_t color)
{
    png_color_16 result = {};
    result.red = png_uint_16((color >> 16) & 0xFF);
    result.green = png_uint_16((color >> 8) & 0xFF);
    result.blue = png_uint_16(color & 0xFF);
    return result;
}

// Context for FillFromPalette. rowLength is the step between rows of pixels; the alpha plane, null
// when there is none, has no padding and steps by width.
struct TPaletteSource
{
    const uint8_t* palette;
    const uint8_t* pixels;
    const uint8_t* alpha;
    size_t rowLength;
    uint32_t width;
};

void FillFromPalette(const void* context, uint32_t y, uint8_t* row)
{
    const auto* s = static_cast<const TPaletteSource*>(context);
    const uint8_t* indexes = s->pixels + y * s->rowLength;
    const uint8_t* alpha = s->alpha ? s->alpha + size_t(y) * s->width : nullptr;
    for (uint32_t x = 0; x < s->width; ++x) {
        // Index 5 takes palette bytes 15 to 17. The output pixel is three bytes, or four with
        // alpha, matching the bytesPerPixel that PNGWriteImage24 sets.
        std::memcpy(row, s->palette + indexes[x] * 3, 3);
        row += 3;
        if (alpha)
            *row++ = alpha[x];
    }
}

// Context for FillCopy. rowLength is the step between rows in the caller's buffer, rowBytes the
// part that holds pixels, so padding stays out of the file.
struct TCopySource
{
    const uint8_t* pixels;
    size_t rowLength;
    size_t rowBytes;
};

void FillCopy(const void* context, uint32_t y, uint8_t* row)
{
    const auto* s = static_cast<const TCopySource*>(context);
    std::memcpy(row, s->pixels + y * s->rowLength, s->rowBytes);
}

} // namespace

extern "C" {

// Reads the header without decoding pixels. Each output may be null, and on failure none is
// written. palette must have room for 768 bytes.
const char* PNGGetInfo(const char16_t* fileName, int32_t* width, int32_t* height, int32_t* bitDepth,
                       int32_t* colorCount, uint8_t* palette, uint8_t* alphaFlag, int32_t* transparentColor)
{
    TReader r;
    if (const char* error = OpenForReading(r, fileName))
        return error;
    if (width)
        *width = int32_t(r.width);
    if (height)
        *height = int32_t(r.height);
    // An indexed file reports its own depth, others the size of the pixels PNGLoadImage delivers,
    // so 16-bit RGB without transparency gives 24.
    if (bitDepth)
        *bitDepth = r.indexed ? r.fileDepth : (r.alphaFlag ? 32 : 24);
    if (colorCount)
        *colorCount = r.colorCount;
    if (palette)
        std::memcpy(palette, r.palette, sizeof r.palette);
    if (alphaFlag)
        *alphaFlag = r.alphaFlag ? 1 : 0;
    if (transparentColor)
        *transparentColor = r.transparent;
    return Success();
}

const char* PNGLoadImage(const char16_t* fileName, uint8_t* palette, uint8_t* alphaTable, uint8_t* pixels,
                         uint8_t* alpha, int32_t rowLength, int32_t height, TPngioProgress progress)
{
    if (!pixels)
        return Result("No pixel buffer given");
    if (rowLength <= 0 || height <= 0)
        return Result("Invalid pixel buffer size");
    TReader r;
    r.progress.callback = progress;
    if (const char* error = OpenForReading(r, fileName))
        return error;
    try {
        // ReadHeader has limited this product to 0x7fffffff bytes. The allocation is done here,
        // outside the functions that call setjmp, so a jump cannot skip its cleanup.
        r.image.resize(r.rowBytes * r.height);
        r.rows.resize(r.height);
    } catch (const std::bad_alloc&) {
        return Result("Not enough memory to read the PNG file");
    }
    for (uint32_t y = 0; y < r.height; ++y)
        r.rows[y] = r.image.data() + y * r.rowBytes;
    if (!ReadRows(r))
        return Result(r.message);

    const size_t bytesPerPixel = size_t(r.bytesPerPixel());
    // An image larger than the buffer is cut at the right and bottom; a smaller one leaves the
    // rest of the buffer untouched. With rowLength 100 and 3 bytes per pixel, 33 columns fit and
    // the last byte stays as it was.
    const size_t columns = std::min<size_t>(r.width, size_t(rowLength) / bytesPerPixel);
    const size_t rows = std::min<size_t>(r.height, size_t(height));
    for (size_t y = 0; y < rows; ++y) {
        std::memcpy(pixels + y * size_t(rowLength), r.rows[y], columns * bytesPerPixel);
        // The alpha plane of an indexed file: the index, looked up in the
        // opacity table.
        if (r.indexed && alpha)
            std::memcpy(alpha + y * size_t(rowLength), r.rows[y], columns);
    }
    // The tables are copied at full size whatever the colour count, so palette needs 768 bytes and
    // alphaTable 256.
    if (palette)
        std::memcpy(palette, r.palette, sizeof r.palette);
    if (alphaTable)
        std::memcpy(alphaTable, r.alphaTable, sizeof r.alphaTable);
    return Success();
}

const char* PNGWriteImage(const char16_t* fileName, const uint8_t* palette, const uint8_t* pixels,
                          int32_t rowLength, int32_t width, int32_t height, int32_t bitDepth,
                          int32_t transparentIndex, TPngioProgress progress)
{
    if (const char* error = CheckFrame(pixels, rowLength, width, height, 1))
        return Result(error);
    if (!palette)
        return Result("No palette given");
    if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8)
        return Result("Invalid PNG bit depth");
    const int colorCount = 1 << bitDepth;
    if (transparentIndex < -1 || transparentIndex > 255)
        return Result("Invalid transparent index");
    // Checks every index before a file is created, since libpng would pack an oversized one into
    // too few bits. Padding beyond width is not looked at; at depth 8 each byte value fits.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* line = pixels + size_t(y) * size_t(rowLength);
        if (std::any_of(line, line + width, [&](uint8_t index) { return index >= colorCount; }))
            return Result("Colour index does not fit into the PNG bit depth");
    }

    png_color entries[256];
    for (int i = 0; i < colorCount; ++i)
        entries[i] = png_color{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
    // Opaque entries up to the transparent one; an index the depth cannot
    // hold never occurs in the image.
    png_byte trans[256];
    std::fill(std::begin(trans), std::end(trans), png_byte(255));
    TWriteJob job;
    job.width = uint32_t(width);
    job.height = uint32_t(height);
    job.bitDepth = bitDepth;
    job.colorType = PNG_COLOR_TYPE_PALETTE;
    job.bytesPerPixel = 1;
    job.palette = entries;
    job.paletteCount = colorCount;
    // With depth 4, index 200 passes the range check above but is ignored here. Index 3 writes
    // four levels, 255, 255, 255, 0; entries after the last one written count as opaque.
    if (transparentIndex >= 0 && transparentIndex < colorCount) {
        trans[transparentIndex] = 0;
        job.trans = trans;
        job.transCount = transparentIndex + 1;
    }
    // Lives until WritePng returns, as job.context points to it.
    const TCopySource source{pixels, size_t(rowLength), size_t(width)};
    job.fill = FillCopy;
    job.context = &source;
    return WritePng(fileName, job, progress);
}

const char* PNGWriteImage24(const char16_t* fileName, const uint8_t* palette, const uint8_t* pixels,
                            const uint8_t* alpha, int32_t rowLength, int32_t width, int32_t height,
                            int32_t transparentColor, TPngioProgress progress)
{
    // One byte per pixel, because the input is indexes; the wider output row is sized from
    // job.bytesPerPixel. The indexes themselves are not compared with the palette, so it must
    // cover each one used, up to 768 bytes.
    if (const char* error = CheckFrame(pixels, rowLength, width, height, 1))
        return Result(error);
    if (!palette)
        return Result("No palette given");
    if (const char* error = CheckTransparentColor(transparentColor))
        return Result(error);
    TWriteJob job;
    job.width = uint32_t(width);
    job.height = uint32_t(height);
    job.colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    job.bytesPerPixel = alpha ? 4 : 3;
    // PNG allows no transparent colour beside an alpha channel, so the alpha plane takes
    // precedence and the colour is dropped.
    if (!alpha && transparentColor >= 0) {
        job.hasTransColor = true;
        job.transColor = RgbTransColor(transparentColor);
    }
    const TPaletteSource source{palette, pixels, alpha, size_t(rowLength), uint32_t(width)};
    job.fill = FillFromPalette;
    job.context = &source;
    return WritePng(fileName, job, progress);
}

const char* PNGWriteImageTrueColor(const char16_t* fileName, const uint8_t* pixels, int32_t bitsPerPixel,
                                   int32_t rowLength, int32_t width, int32_t height, int32_t transparentColor,
                                   TPngioProgress progress)
{
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return Result("Unsupported pixel size");
    const int32_t bytesPerPixel = bitsPerPixel / 8;
    if (const char* error = CheckFrame(pixels, rowLength, width, height, bytesPerPixel))
        return Result(error);
    if (const char* error = CheckTransparentColor(transparentColor))
        return Result(error);
    TWriteJob job;
    job.width = uint32_t(width);
    job.height = uint32_t(height);
    job.colorType = bytesPerPixel == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    job.bytesPerPixel = bytesPerPixel;
    // The caller's pixels have blue first. The swap applies to rows alone, so transColor below is
    // still given as red, green, blue.
    job.bgr = true;
    // For 32-bit pixels the fourth byte is written as alpha and transparentColor has no effect.
    if (bytesPerPixel == 3 && transparentColor >= 0) {
        job.hasTransColor = true;
        job.transColor = RgbTransColor(transparentColor);
    }
    const TCopySource source{pixels, size_t(rowLength), size_t(width) * size_t(bytesPerPixel)};
    job.fill = FillCopy;
    job.context = &source;
    return WritePng(fileName, job, progress);
}

} // extern "C"
