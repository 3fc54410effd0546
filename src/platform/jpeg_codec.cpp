#include "platform/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

namespace jpegcodec {

namespace {

// The codec reports fatal errors by calling error_exit, which must not
// return: it jumps back to the setjmp of the calling function. Nothing with a
// destructor lives between the setjmp and the codec calls.
struct TErrorManager
{
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool dataEnded;   // the source ran out and the codec made up an end
    bool imageCutOff; // image data was missing where the codec needed it
};

void ErrorExit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<TErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    longjmp(manager->jump, 1);
}

void SilentOutput(j_common_ptr) {}

// Warnings are counted as the codec does. The ones for data running out are
// remembered, since the codec goes on with made-up data after them: a file
// that lacks only its end marker has every row, one cut in its image data
// has not.
void NoteMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    ++info->err->num_warnings;
    auto* manager = reinterpret_cast<TErrorManager*>(info->err);
    if (info->err->msg_code == JWRN_JPEG_EOF)
        manager->dataEnded = true;
    else if (info->err->msg_code == JWRN_HIT_MARKER)
        manager->imageCutOff = true;
}

// A destination that grows one malloc'd block, so that the block is known
// and freed whether the coding ends normally or by a jump.
struct TGrowingDestination
{
    jpeg_destination_mgr base;
    unsigned char* data;
    size_t capacity;
    size_t used; // bytes final after term
};

constexpr size_t DestinationStep = 65536;

void InitDestination(j_compress_ptr info)
{
    auto* dest = reinterpret_cast<TGrowingDestination*>(info->dest);
    dest->base.next_output_byte = dest->data;
    dest->base.free_in_buffer = dest->capacity;
}

boolean GrowDestination(j_compress_ptr info)
{
    auto* dest = reinterpret_cast<TGrowingDestination*>(info->dest);
    const size_t newCapacity = dest->capacity * 2;
    auto* grown = static_cast<unsigned char*>(std::realloc(dest->data, newCapacity));
    if (grown == nullptr)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    dest->base.next_output_byte = grown + dest->capacity;
    dest->base.free_in_buffer = newCapacity - dest->capacity;
    dest->data = grown;
    dest->capacity = newCapacity;
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    auto* dest = reinterpret_cast<TGrowingDestination*>(info->dest);
    dest->used = dest->capacity - dest->base.free_in_buffer;
}

enum TDecodeResult { drOk, drCodecError, drSizeRefused, drNoTarget, drDataEnded };

TDecodeResult DecodeWithJump(jpeg_decompress_struct& info, TErrorManager& errors, const uint8_t* data, size_t size,
                             const std::function<bool(int32_t, int32_t)>& sizeAccepted,
                             const std::function<uint8_t*(int32_t)>& rowTarget)
{
    if (setjmp(errors.jump) != 0)
        return drCodecError;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&info);
    if (!sizeAccepted(static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height)))
        return drSizeRefused;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rowTarget(static_cast<int32_t>(info.output_scanline));
        if (row == nullptr)
            return drNoTarget;
        jpeg_read_scanlines(&info, &row, 1);
        if (errors.dataEnded && errors.imageCutOff)
            return drDataEnded;
    }
    jpeg_finish_decompress(&info);
    return errors.dataEnded && errors.imageCutOff ? drDataEnded : drOk;
}

bool EncodeWithJump(jpeg_compress_struct& info, TErrorManager& errors, int32_t width, int32_t height,
                    const std::function<const uint8_t*(int32_t)>& rowSource, int32_t quality, bool progressive,
                    TGrowingDestination& destination)
{
    if (setjmp(errors.jump) != 0)
        return false;
    info.dest = &destination.base;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.dct_method = JDCT_ISLOW;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The codec only reads the row.
        auto* row = const_cast<JSAMPROW>(rowSource(static_cast<int32_t>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

bool Decode(const uint8_t* data, size_t size, const std::function<bool(int32_t, int32_t)>& sizeAccepted,
            const std::function<uint8_t*(int32_t)>& rowTarget, std::string& error)
{
    jpeg_decompress_struct info{};
    TErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    errors.base.output_message = SilentOutput;
    errors.base.emit_message = NoteMessage;
    jpeg_create_decompress(&info);
    const TDecodeResult result = DecodeWithJump(info, errors, data, size, sizeAccepted, rowTarget);
    jpeg_destroy_decompress(&info);
    switch (result) {
    case drOk: return true;
    case drCodecError: error = errors.dataEnded ? DataEndsEarly : errors.message; break;
    case drDataEnded: error = DataEndsEarly; break;
    case drSizeRefused: error = "size refused"; break;
    case drNoTarget: error = "no row target"; break;
    }
    return false;
}

bool Encode(int32_t width, int32_t height, const std::function<const uint8_t*(int32_t)>& rowSource, int32_t quality,
            bool progressive, std::vector<uint8_t>& out, std::string& error)
{
    if (width < 1 || height < 1 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
        error = "image size not supported";
        return false;
    }
    jpeg_compress_struct info{};
    TErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    errors.base.output_message = SilentOutput;
    jpeg_create_compress(&info);
    TGrowingDestination destination{};
    destination.data = static_cast<unsigned char*>(std::malloc(DestinationStep));
    if (destination.data == nullptr) {
        jpeg_destroy_compress(&info);
        error = "out of memory";
        return false;
    }
    destination.capacity = DestinationStep;
    destination.base.init_destination = InitDestination;
    destination.base.empty_output_buffer = GrowDestination;
    destination.base.term_destination = TermDestination;
    const int32_t clamped = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
    const bool ok = EncodeWithJump(info, errors, width, height, rowSource, clamped, progressive, destination);
    jpeg_destroy_compress(&info);
    if (ok)
        out.assign(destination.data, destination.data + destination.used);
    std::free(destination.data);
    if (!ok)
        error = errors.message;
    return ok;
}

} // namespace jpegcodec
