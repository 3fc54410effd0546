// Device-independent bitmaps from the system clipboard: decoded, and pasted
// as the editor pastes a foreign image. A bitmap that decodes is made into a
// bitmap again by our clipboard writer and must decode to the same pixels.

#include "core/ui_services.h"
#include "fuzz_support.h"
#include "model/image/base_bitmap.h"
#include "model/imaging/bitmap_conversion.h"
#include "model/selection/clipboard_dib.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/frame_clipboard.h"

namespace {

// A clipboard holding the input's bitmap; every other question answered no.
class TFuzzClipboard : public IUiServices
{
public:
    bool isEscapeKeyDown() const override { return false; }
    bool isControlKeyDown() const override { return false; }
    std::optional<int32_t> penPressureOpacity(int32_t) const override { return std::nullopt; }
    void refreshMouseCursor() override {}
    int32_t showMessageDialog(const QString&, TMsgDlgType, TMsgDlgButtons) override { return 0; }
    bool selectFolder(QObject*, const QString&, QString&) override { return false; }
    void setClipboardText(const QString&) override {}
    QString getClipboardText() const override { return QString(); }
    QByteArray clipboardDib() const override { return dib; }
    void setClipboardImage(const QByteArray&, const QString&) override {}
    int32_t reportProgress(int32_t, int32_t) override { return 0; }

    // Replaced at the start of each run, because the clipboard object outlives a single input.
    QByteArray dib;
};

// Rebuilds a frame from the decoded indexes and colour table, turns it into a bitmap and decodes
// that. Called only for pictures within the frame size limit, as the resize must succeed.
void CheckIndexedCopy(const TClipboardImage& first)
{
    TFrame frame;
    FUZZ_CHECK(frame.resize(first.info.width, first.info.height));
    frame.setPalette(first.table, fpsOverrideBackup);
    // The indexes are stored row after row without padding, so row y starts at y * width: in a
    // picture 10 wide, row 2 starts at 20.
    for (int32_t y = 0; y < first.info.height; ++y)
        frame.setPixels(0, y, first.indices.data() + size_t(y) * size_t(first.info.width), first.info.width);
    TClipboardImage second;
    FUZZ_CHECK(DecodeClipboardDib(TBitmapUtils::createDib(frame, nullptr, first.markedTransparentIndex), second));
    // Comparing the whole index lists also compares their lengths, and so the number of pixels.
    FUZZ_CHECK(second.indexed && second.indices == first.indices);
    FUZZ_CHECK(second.table == first.table && second.markedTransparentIndex == first.markedTransparentIndex);
}

// Compares the pixels row by row by their whole stored value, using two row buffers that are
// filled again for each row.
void CheckTrueColorCopy(const TClipboardImage& first)
{
    TClipboardImage second;
    FUZZ_CHECK(DecodeClipboardDib(TBitmapUtils::createDib(*first.bitmap), second));
    FUZZ_CHECK(!second.indexed);
    // The sizes must agree before the loop, which reads both bitmaps with the width and height of
    // the first.
    FUZZ_CHECK(second.info.width == first.info.width && second.info.height == first.info.height);
    std::vector<TPixel> a(size_t(first.info.width));
    std::vector<TPixel> b(a.size());
    for (int32_t y = 0; y < first.info.height; ++y) {
        first.bitmap->getPixels(0, y, first.info.width, a.data());
        second.bitmap->getPixels(0, y, first.info.width, b.data());
        for (size_t x = 0; x < a.size(); ++x)
            FUZZ_CHECK(a[x].data == b[x].data);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    // Static, so that the pointer registered on the next line stays valid after this call returns.
    static TFuzzClipboard clipboard;
    SetUiServices(&clipboard);
    clipboard.dib = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    TClipboardImage first;
    // The input is decoded directly here, while the frame clipboard is handed no bitmap and has to
    // get it from the registered services. Both ways must agree on whether it is a readable
    // picture.
    const bool decoded = DecodeClipboardDib(clipboard.dib, first);
    TFrameClipboard frames;
    TFrameClipboard::TDetails details;
    TFloatingPixelDefinition pasted(nullptr);
    FUZZ_CHECK(frames.getDetails(details) == decoded);
    // Frames are at most MaxRunLength wide and high: larger pictures decode but do not paste.
    const bool fits = decoded && first.info.width <= TFrame::MaxRunLength && first.info.height <= TFrame::MaxRunLength;
    // Checked in both directions: a picture that fits must paste, and one that is too large or
    // unreadable must be refused.
    FUZZ_CHECK(frames.pasteTo(pasted) == fits);
    if (!fits)
        return 0;
    FUZZ_CHECK(details.width == first.info.width && details.height == first.info.height);
    FUZZ_CHECK(pasted.size() == (TPoint{first.info.width, first.info.height}));
    // An indexed picture is compared by indexes and colour table, any other by its pixel values.
    if (first.indexed)
        CheckIndexedCopy(first);
    else
        CheckTrueColorCopy(first);
    return 0;
}
