/*
 * Keeps the program's own copy with its layers, frames and planes, and puts one flattened frame of
 * it on the system clipboard together with a marker text. The marker tells this picture apart from
 * another program's, which has to be decoded from the system's bitmap and fitted to indexed
 * colours. Pastes into a floating selection, a brush or a new project take a source first and then
 * read it in work that can be stopped while the windows answer. Brushes and existing frames are
 * changed only after that work has succeeded, from results made aside.
 */
#include "model/selection/frame_clipboard.h"

#include <QSize>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/file_utils.h"
#include "core/shared_drawing_state.h"
#include "core/ui_services.h"
#include "model/history/operation_history.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame_planes_compositing.h"
#include "model/imaging/bitmap_conversion.h"
#include "model/imaging/color_quantization.h"
#include "model/project/project.h"
#include "model/render/frame_flattener.h"
#include "model/selection/clipboard_dib.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_selection_utils.h"
#include "model/tilemap/tile_map_engine.h"

// Written by storeToWindowsClipboard and compared as a whole by windowsClipboardHoldsOwnData, so
// both must use this constant.
const QString TFrameClipboard::MarkerText = QStringLiteral("[Tessary image data]");

namespace {

// Null before InitializeFrameClipboard and again after FinalizeFrameClipboard, and
// FrameClipboard() then returns null.
TFrameClipboard* GlobalFrameClipboard = nullptr;

// An empty array stands both for no picture and for no installed services.
QByteArray SystemDib()
{
    IUiServices* services = InstalledUiServices();
    return services != nullptr ? services->clipboardDib() : QByteArray();
}

std::optional<TRefusedClipboardPicture> RefusedSystemPicture()
{
    IUiServices* services = InstalledUiServices();
    return services != nullptr ? services->refusedClipboardPicture() : std::nullopt;
}

// The size a bitmap's header declares; empty when it is too short to tell.
QSize DeclaredDibSize(const QByteArray& dib)
{
    // The empty result is a QSize of -1 x -1, for which isValid() is false. foreignImageRefusal
    // tests for exactly that.
    if (dib.size() < DibHeaderSize)
        return {};
    const auto* bytes = reinterpret_cast<const uint8_t*>(dib.constData());
    // Puts a little-endian number together byte by byte, which needs no alignment: the bytes 40 01
    // 00 00 in hexadecimal give 320. In a bitmap info header the width is at offset 4 and the
    // height at offset 8.
    auto read = [bytes](int offset) {
        return static_cast<int32_t>(uint32_t{bytes[offset]} | uint32_t{bytes[offset + 1]} << 8
                                    | uint32_t{bytes[offset + 2]} << 16 | uint32_t{bytes[offset + 3]} << 24);
    };
    const int32_t width = read(4);
    const int32_t height = read(8);
    // A negative height is allowed and means that the rows run from top to bottom, so -200 is told
    // as 200. INT32_MIN is turned away because it cannot be negated in 32 bits.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return {};
    return {width, height < 0 ? -height : height};
}

QString ProblemText(const char* key)
{
    return FileProblemText(QStringLiteral("STRING_CONST.clipboard.error.") + QLatin1String(key));
}

bool SizeTaken(const QSize& size)
{
    // Each side and the number of pixels have their own limit. The product is taken in 64 bits, so
    // two large sides cannot overflow it.
    return size.width() <= MaxClipboardSide && size.height() <= MaxClipboardSide
           && int64_t{size.width()} * size.height() <= MaxClipboardPixels;
}

// What is too large is told with the largest a paste takes.
QString TooLargeText(const QString& what)
{
    // arg fills the lowest numbered placeholder first, so the text must name the pixel limit
    // before the side limit.
    return what + QLatin1Char(' ') + ProblemText("imageLargest").arg(MaxClipboardPixels).arg(MaxClipboardSide);
}

// What a bound in bytes is told as: whole megabytes, rounded down.
int64_t WholeMegabytes(int64_t bytes)
{
    // 50,000,000 bytes are told as 47, so the number shown does not exceed the real bound.
    return bytes >> 20;
}

QString RefusalText(const TRefusedClipboardPicture& refused)
{
    using TSender = TRefusedClipboardPicture::TSender;
    const QSize& size = refused.size;
    QString reason;
    // The first matching reason wins, so the order is part of the result: what the sending program
    // did comes first, then what went wrong with the data, then the limits. Reasons that quote a
    // size need a valid one, and without it the choice moves on, at the end to the general text.
    if (refused.sender == TSender::OffersNoReadableType)
        reason = ProblemText("imageTypeNotOffered");
    else if (refused.sender == TSender::Refused)
        reason = ProblemText("imageRefusedBySender");
    else if (refused.sender == TSender::DidNotAnswer)
        reason = ProblemText("imageNotAnswered");
    else if (refused.notReceived)
        reason = ProblemText("imageNotReceived");
    else if (refused.dataMismatch && size.isValid())
        reason = ProblemText("imageDataMismatch").arg(size.width()).arg(size.height());
    else if (refused.byteBound > 0)
        reason = ProblemText("imageBeyondByteBound").arg(WholeMegabytes(refused.byteBound));
    else if (refused.tooLarge && size.isValid())
        reason = TooLargeText(ProblemText("imageTooLarge").arg(size.width()).arg(size.height()));
    else
        reason = ProblemText("imageUnreadable");
    return ProblemText("imageNotPasted") + QStringLiteral("\r\n") + reason;
}

} // namespace

TFrameClipboard* FrameClipboard()
{
    return GlobalFrameClipboard;
}

void InitializeFrameClipboard()
{
    // A second call keeps the existing clipboard and its content.
    if (GlobalFrameClipboard == nullptr)
        GlobalFrameClipboard = new TFrameClipboard();
}

void FinalizeFrameClipboard()
{
    delete GlobalFrameClipboard;
    // Lets a later InitializeFrameClipboard make a new one, and makes a second call here do
    // nothing.
    GlobalFrameClipboard = nullptr;
}

TFrameClipboard::TFrameClipboard() = default;
TFrameClipboard::~TFrameClipboard() = default;

// --- System clipboard --------------------------------------------------------------------------------

bool TFrameClipboard::windowsClipboardHasImage() const
{
    // Asked for every menu state: the offer alone, never the picture itself.
    IUiServices* services = InstalledUiServices();
    return services != nullptr && services->clipboardOffersImage();
}

bool TFrameClipboard::windowsClipboardHoldsOwnData() const
{
    IUiServices* services = InstalledUiServices();
    return services != nullptr && services->getClipboardText() == MarkerText;
}

// Empty when there is nothing to tell: the program's own data, no refused picture, one whose
// transfer was cancelled, or a bitmap that can be read. Otherwise the reason comes from the UI
// services if no bitmap arrived, or from the bitmap's own header if one did.
QString TFrameClipboard::foreignImageRefusal() const
{
    if (windowsClipboardHoldsOwnData())
        return {};
    const QByteArray dib = SystemDib();
    if (dib.isEmpty()) {
        const std::optional<TRefusedClipboardPicture> refused = RefusedSystemPicture();
        if (!refused || refused->cancelled)
            return {};
        return RefusalText(*refused);
    }
    TClipboardDibInfo info;
    if (ReadClipboardDibInfo(dib, info))
        return {};
    TRefusedClipboardPicture refused;
    refused.size = DeclaredDibSize(dib);
    // Set only for a size that could be read and is beyond the limits, so a damaged header of
    // acceptable size is not blamed on its size.
    refused.tooLarge = refused.size.isValid() && !SizeTaken(refused.size);
    return RefusalText(refused);
}

// Lets a caller tell a cancelled transfer from an empty clipboard, as foreignImageRefusal returns
// an empty text for both.
bool TFrameClipboard::foreignImageCancelled() const
{
    if (windowsClipboardHoldsOwnData() || !SystemDib().isEmpty())
        return false;
    const std::optional<TRefusedClipboardPicture> refused = RefusedSystemPicture();
    return refused && refused->cancelled;
}

// Replaces the picture and the marker text together, so that the marker does not outlive the data
// it stands for.
void TFrameClipboard::clearWindowsClipboard()
{
    if (IUiServices* services = InstalledUiServices())
        services->setClipboardImage(QByteArray(), QString());
}

// Puts a single flattened frame on the system clipboard, while layers and further frames stay in
// FFrameData. On failure the system clipboard is cleared, so it does not offer an older picture
// than the one held here.
bool TFrameClipboard::storeToWindowsClipboard()
{
    TFloatingPixelData* data = FFrameData ? FFrameData->pixelData() : nullptr;
    TBaseBitmap bitmap;
    if (data == nullptr || !bitmap.resize(data->getWidth(), data->getHeight(), true)) {
        clearWindowsClipboard();
        return false;
    }
    std::unique_ptr<TFrameProviderList> providers = data->getFrameProviders();
    // Takes the copy's active frame, or frame 1 when the index is below 1.
    TFrameFlattener::flatten(*providers, bitmap, data->activeFrameIndex() < 1 ? 1 : data->activeFrameIndex());
    const QByteArray dib = TBitmapUtils::createDib(bitmap);
    if (dib.isEmpty()) {
        clearWindowsClipboard();
        return false;
    }
    if (IUiServices* services = InstalledUiServices())
        services->setClipboardImage(dib, MarkerText);
    return true;
}

// --- State ----------------------------------------------------------------------------------------------

bool TFrameClipboard::isEmpty() const
{
    return FFrameData == nullptr && !windowsClipboardHasImage();
}

// Both places have to be emptied: with the marker left behind, the system clipboard would still be
// taken for the program's own data.
void TFrameClipboard::clear()
{
    FFrameData.reset();
    clearWindowsClipboard();
}

// Takes ownership of the definition. The system clipboard is emptied and not filled again here,
// unlike in the copy methods, so other programs are not offered this data.
void TFrameClipboard::setData(std::unique_ptr<TFloatingPixelDefinition> pixelDefinition)
{
    clear();
    FFrameData = std::move(pixelDefinition);
}

namespace {

// What a paste of another program's picture makes, read from its pixels:
// one layer of its size, with an alpha plane for levels between opaque and
// transparent, and its transparent colour.
bool ForeignDetails(const TClipboardImage& image, TFrameClipboard::TDetails& details, const TWorkSpan& span)
{
    details.frameCount = 1;
    details.numberOfLayers = 1;
    details.planes = {fctIndexedColor};
    details.width = image.info.width;
    details.height = image.info.height;
    // An indexed picture carries its transparency as a marked index, so its pixels need no scan
    // and it gets no alpha plane.
    if (image.indexed) {
        details.transparentColorIndex = image.markedTransparentIndex;
        return true;
    }
    if (!image.hasAlpha)
        return true;
    std::vector<TPixel> row(static_cast<size_t>(details.width));
    bool anyTransparent = false;
    bool anyPartial = false;
    for (int32_t y = 0; y < details.height; ++y) {
        // The details are only partly filled at this point, so a caller must not use them after
        // false.
        if (span.stopped())
            return false;
        image.bitmap->getPixels(0, y, details.width, row.data());
        for (const TPixel& pixel : row) {
            // Levels of only 0 and 255 fit into one transparent colour and need no alpha plane. A
            // single pixel at 128 is enough to ask for one.
            anyTransparent = anyTransparent || pixel.alpha == 0;
            anyPartial = anyPartial || (pixel.alpha > 0 && pixel.alpha < 255);
        }
        span.tell(y + 1, details.height);
    }
    // Pixels at 0 and 255 give transparent colour 0 without an alpha plane, pixels at 128 and 255
    // give -1 with one, and a mixture of 0, 128 and 255 gives both.
    details.transparentColorIndex = anyTransparent ? 0 : -1;
    if (anyPartial)
        details.planes.include(fctAlpha);
    return true;
}

bool ForeignDetails(const QByteArray& dib, TFrameClipboard::TDetails& details, const TWorkSpan& span)
{
    TClipboardImage image;
    // Decoding fills the first 80 percent of the progress and the scan the rest. A failed or
    // stopped decoding ends the work before the scan.
    return DecodeClipboardDib(dib, image, span.part(0, 80)) && ForeignDetails(image, details, span.part(80, 100));
}

// Another program's picture as a frame with its own colours (1, 4 and 8 bits
// as they are, placed at the origin; other depths quantised) and, for a
// picture with alpha, its alpha levels; `imageTransparent` is its
// transparent colour. False for any damage, and once the work was stopped.
bool ReadForeignFrames(const TClipboardImage& image, int32_t originX, int32_t originY, TFrame& temporary,
                       std::unique_ptr<TFrame>& readAlpha, int32_t& imageTransparent, const TWorkSpan& span)
{
    if (!temporary.resize(image.info.width, image.info.height))
        return false;
    if (image.indexed) {
        temporary.setPalette(image.table, fpsOverrideBackup);
        for (int32_t y = 0; y < image.info.height; ++y) {
            if (span.stopped())
                return false;
            // The frame has the picture's size, so an origin shifts the picture inside it and cuts
            // off what leaves it. With a width of 10 and originX = -2, column 2 lands on column 0,
            // column 9 on column 7, and columns 0 and 1 are dropped.
            const int32_t targetY = y + originY;
            if (targetY < 0 || targetY >= temporary.height())
                continue;
            for (int32_t x = 0; x < image.info.width; ++x) {
                const int32_t targetX = x + originX;
                // The position in the index list is calculated in 64 bits, as row times width
                // could pass the range of 32.
                if (targetX >= 0 && targetX < temporary.width())
                    temporary.setPixel(targetX, targetY,
                                       image.indices[static_cast<size_t>(int64_t{y} * image.info.width + x)]);
            }
            span.tell(y + 1, image.info.height);
        }
        imageTransparent = image.markedTransparentIndex;
    } else {
        const bool alpha = image.hasAlpha;
        if (alpha) {
            readAlpha = std::make_unique<TFrame>();
            if (!readAlpha->resize(image.info.width, image.info.height))
                return false;
            // The plane's colour indexes serve as alpha levels, and 8 bits give each of the 256
            // levels an index.
            readAlpha->setGrayPalette(8);
        }
        bool anyTransparent = false;
        if (alpha) {
            std::vector<TPixel> row(static_cast<size_t>(image.info.width));
            // Ends with the first row that holds a fully transparent pixel, since one is enough to
            // need a transparent colour.
            for (int32_t y = 0; y < image.info.height && !anyTransparent; ++y) {
                image.bitmap->getPixels(0, y, image.info.width, row.data());
                anyTransparent = std::any_of(row.begin(), row.end(), [](const TPixel& p) { return p.alpha == 0; });
            }
        }
        // The same rule as in ForeignDetails. The two must agree, because ReadForeignPicture uses
        // the colour from there as the target and this one as the picture's.
        imageTransparent = anyTransparent ? 0 : -1;
        QuantizeBitmap32(*image.bitmap, temporary, readAlpha.get(), imageTransparent, span);
        // Assigns the frame's own table to itself so that the backup table also holds the
        // quantised colours. PlaceForeignFrames later maps the pixels from there.
        temporary.setPalette(*temporary.getRgbTablePtr(), fpsOverrideBackup);
    }
    // Quantising reports no result of its own, so a stop during it becomes a failure here.
    return !span.stopped();
}

bool ReadForeignFrames(const QByteArray& dib, int32_t originX, int32_t originY, TFrame& temporary,
                       std::unique_ptr<TFrame>& readAlpha, int32_t& imageTransparent, const TWorkSpan& span)
{
    TClipboardImage image;
    return DecodeClipboardDib(dib, image, span.part(0, 20))
           && ReadForeignFrames(image, originX, originY, temporary, readAlpha, imageTransparent, span.part(20, 100));
}

// Puts what ReadForeignFrames made into the target frames: in the
// picture's own colours (import mode other than 1) or mapped onto the
// colour frame's table (1), keeping the target's transparent colour free
// for transparent pixels.
bool PlaceForeignFrames(TFrame& temporary, TFrame* readAlpha, int32_t imageTransparent, TFrame& colorFrame,
                        TFrame* alphaFrame, int32_t colorImportMode, int32_t targetTransparentColor)
{
    // Maps the alpha levels onto the target's table, which may have fewer of them. The old table
    // has to become the backup first, as remapColors needs to know what the indexes meant.
    if (alphaFrame != nullptr && readAlpha != nullptr) {
        readAlpha->setPalette(*alphaFrame->getRgbTablePtr(), fpsBackupCurrent);
        readAlpha->remapColors(-1);
    }
    if (colorImportMode != 1) {
        // With target colour 0 and a picture without a transparent colour (-1), opaque pixels may
        // use index 0 and would vanish in the target. Freeing the index moves them elsewhere.
        // Nothing is needed when both use the same index.
        if (targetTransparentColor != -1 && targetTransparentColor != imageTransparent)
            temporary.freeIndex(targetTransparentColor);
        // Comes after freeIndex, so that the target receives the table the pixels now refer to.
        colorFrame.setPalette(*temporary.getRgbTablePtr(), fpsOverrideBackup);
    } else if (targetTransparentColor != -1) {
        int32_t found = -1;
        // In this mode the picture's transparent colour is looked for in its pixels: by zero alpha
        // where levels were read, otherwise by a guess at the background. The guess is left out
        // when both tables are equal.
        if (readAlpha != nullptr)
            found = TFramePlanesCompositing::findTransparentColorByZeroAlpha(temporary, *readAlpha);
        else if (*temporary.getRgbTablePtr() != *colorFrame.getRgbTablePtr())
            found = temporary.guessBackgroundColor();
        if (found != -1 && found != targetTransparentColor)
            temporary.freeIndex(targetTransparentColor);
    }
    // Writes only the current table, so the backup still describes the picture's colours.
    // remapColors needs the two side by side to find a matching index for each pixel.
    temporary.setPalette(*colorFrame.getRgbTablePtr(), fpsOnlyWriteCurrent);
    temporary.remapColors(targetTransparentColor);
    if (!colorFrame.assign(temporary))
        return false;
    if (alphaFrame != nullptr && readAlpha != nullptr)
        alphaFrame->assign(*readAlpha);
    return true;
}

// Another program's picture as the one anonymous layer of a floating
// selection: its own colours, its alpha levels where it has some between
// opaque and transparent, and its transparent colour. Decoded once.
bool ReadForeignPicture(const QByteArray& dib, TFloatingPixelDefinition& definition, const TWorkSpan& span)
{
    TClipboardImage image;
    TFrameClipboard::TDetails details;
    // The details come before any frame is made, because they decide whether the planes include
    // alpha.
    if (!DecodeClipboardDib(dib, image, span.part(0, 20)) || !ForeignDetails(image, details, span.part(20, 25)))
        return false;
    TFramePlanes planes(false);
    if (!planes.setDimensions(details.planes, details.width, details.height, 1))
        return false;
    // Must precede PlaceForeignFrames, which fits the picture's levels to the table that this
    // plane has by then.
    if (planes.contains(fctAlpha))
        TFramePlanesCompositing(planes).setAlphaBitDepth(8);
    TFrame temporary;
    std::unique_ptr<TFrame> readAlpha;
    int32_t imageTransparent = -1;
    TFrame* color = planes.getFrame(fctIndexedColor, 1);
    // Import mode 0 keeps the picture's own colours. Its transparent colour is passed as the
    // target's too, so no index has to be freed.
    if (color == nullptr || !ReadForeignFrames(image, 0, 0, temporary, readAlpha, imageTransparent, span.part(25, 90))
        || !PlaceForeignFrames(temporary, readAlpha.get(), imageTransparent, *color, planes.getFrame(fctAlpha, 1), 0,
                               details.transparentColorIndex))
        return false;
    const bool made = definition.setup(planes, details.transparentColorIndex);
    span.tell(100, 100);
    return made;
}

} // namespace

bool TFrameClipboard::getWindowsClipboardDetails(TDetails& details) const
{
    details.reset();
    bool found = false;
    const QByteArray dib = SystemDib();
    // A large picture takes seconds to decode and scan: the windows answer meanwhile.
    if (!RunWhileAnswering([&dib, &details, &found](TWorkProgress& progress) {
            found = ForeignDetails(dib, details, TWorkSpan(progress));
        }))
        found = false;
    // Stopped or failed work may leave partly filled details, and they are cleared so that nobody
    // uses them.
    if (!found)
        details.reset();
    return found;
}

// Needs a definition with pixel data. The first layer's transparent colour stands for the whole
// content, and without layers it is -1.
TFrameClipboard::TDetails TFrameClipboard::detailsOf(const TFloatingPixelDefinition& definition)
{
    TDetails details;
    const TFloatingPixelData& data = *definition.pixelData();
    details.width = definition.size().x;
    details.height = definition.size().y;
    details.frameCount = data.frameCount();
    details.planes = data.enabledFramePlanes();
    details.transparentColorIndex = data.layers().empty() ? -1 : data.layers().front()->transparentColor();
    details.maskAvailable = true;
    details.numberOfLayers = static_cast<int32_t>(data.layers().size());
    return details;
}

bool TFrameClipboard::getDetails(TDetails& details) const
{
    // Asked first, so that the program's own older pixels, still held here, do not hide what
    // another program has copied since.
    if (hasForeignImage())
        return getWindowsClipboardDetails(details);
    if (FFrameData != nullptr && FFrameData->isActive()) {
        details = detailsOf(*FFrameData);
        return true;
    }
    details.reset();
    return false;
}

// --- Copying ------------------------------------------------------------------------------------------

bool TFrameClipboard::copySelectedPixels(TProject& project, bool merge, bool cut)
{
    const TFloatingPixelDefinition* floating = TFloatingPixelDefinition::of(project);
    // An active floating selection has priority over the layers below it, as its pixels are what
    // the user is working on.
    if (floating != nullptr && floating->isActive())
        return copyFloatingSelection(project, merge, cut);
    return copyFromLayers(project, merge, cut);
}

bool TFrameClipboard::copyFromLayers(TProject& project, bool merge, bool cut)
{
    // Emptied before the attempt, so a copy that fails leaves an empty clipboard and not the
    // previous content.
    clear();
    TProjectLayerStack& stack = *project.layerStack();
    const TProjectLayer::TLayerTypes types{TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame};
    TProjectLayerStack::TFilterOptions options{TProjectLayerStack::foIncludeLayersOfSelectedGroups};
    // Keeps locked layers out of a cut. This is the only place to do it, because cutOff changes
    // each layer it finds in the definition.
    if (cut)
        options.include(TProjectLayerStack::foNotLocked);
    // Counts locked layers too, so a lock does not change the choice made next.
    const int32_t selectedCount =
        stack.getLayerCount(flsSelected, types, {TProjectLayerStack::foIncludeLayersOfSelectedGroups});
    // Merging a single layer would have no effect, so a merged copy with fewer than two selected
    // layers takes the visible ones. With three selected, those three are merged; without merge,
    // the selection is copied as it is.
    const TFrameLayerSelection selection = merge && selectedCount < 2 ? flsVisible : flsSelected;
    const QStringList ids = stack.getLayerIds(selection, types, options);
    TIntegerArray frames = project.timeLine()->getSelectedFrames();
    // Without frames selected in the time line, the active frame is copied.
    if (frames.empty())
        frames.push_back(project.getActiveFrameIndex());
    FFrameData = std::make_unique<TFloatingPixelDefinition>(nullptr);
    const TBooleanMap* mask = project.isPixelSelectionEnabled() ? project.pixelSelection()->map() : nullptr;
    if (!FFrameData->setup(stack, ids, TTileMapEngine::of(project), frames, project.getActiveFrameIndex(),
                           project.getFrameCount(), mask)) {
        clear();
        return false;
    }
    // The cut has to come before the merge, because cutOff finds the project's layers by the ids
    // of the separate lifted layers.
    if (cut) {
        // Used only for layers that have no transparent colour of their own.
        const uint8_t fill =
            SharedGlobalUIValues != nullptr ? static_cast<uint8_t>(SharedGlobalUIValues->backgroundDrawingColor()) : 0;
        std::unique_ptr<TCombinedOperation> step = TFloatingSelectionUtils::cutOff(project, *FFrameData, fill);
        if (TOperationHistory* history = TOperationHistory::of(project))
            history->append(std::move(step));
        project.setUnsavedChanges(true);
    }
    if (merge)
        FFrameData->merge();
    // The result is not tested: the copy in FFrameData is complete even when no system picture
    // could be made.
    storeToWindowsClipboard();
    return true;
}

bool TFrameClipboard::copyFloatingSelection(TProject& project, bool merge, bool cut)
{
    clear();
    const TFloatingPixelDefinition* floating = TFloatingPixelDefinition::of(project);
    if (floating == nullptr || !floating->isActive())
        return false;
    FFrameData = std::make_unique<TFloatingPixelDefinition>(nullptr);
    // A copy of its own is needed, because a cut removes the project's floating selection right
    // afterwards.
    if (!FFrameData->assign(*floating)) {
        clear();
        return false;
    }
    if (cut)
        TFloatingSelectionUtils::remove(project, false);
    if (merge)
        FFrameData->merge();
    storeToWindowsClipboard();
    return true;
}

bool TFrameClipboard::copyFrames(const TBitmapBrush& brush)
{
    clear();
    FFrameData = std::make_unique<TFloatingPixelDefinition>(nullptr);
    if (!FFrameData->setup(brush.framePlanes(), brush.transparentColor())) {
        clear();
        return false;
    }
    storeToWindowsClipboard();
    return true;
}

// Replaces the earlier list. On false it holds the copies made before the entry that failed.
bool TFrameClipboard::storeBrushes(const std::vector<const TBitmapBrush*>& brushes)
{
    FBrushes.clear();
    for (const TBitmapBrush* brush : brushes) {
        auto copy = std::make_unique<TBitmapBrush>();
        if (brush == nullptr || !copy->assign(*brush))
            return false;
        FBrushes.push_back(std::move(copy));
    }
    return true;
}

// --- Pasting ------------------------------------------------------------------------------------------

TFrameClipboard::TPasteSource TFrameClipboard::pasteSource() const
{
    // The source is fetched before the work starts, so reading needs no further access to this
    // object. The program's own pixels are shared and not copied: a new copy command during the
    // work replaces FFrameData but leaves them alive.
    TPasteSource source;
    if (hasForeignImage()) {
        source.foreign = true;
        source.foreignDib = SystemDib();
    } else if (FFrameData != nullptr && FFrameData->isActive()) {
        source.own = FFrameData;
    }
    return source;
}

bool TFrameClipboard::readPasteSource(const TPasteSource& source, TFloatingPixelDefinition& definition,
                                      const TWorkSpan& span)
{
    if (source.foreign)
        return ReadForeignPicture(source.foreignDib, definition, span);
    // An empty source has neither a foreign picture nor own pixels and ends here as false.
    const bool read = source.own != nullptr && definition.assign(*source.own);
    span.tell(100, 100);
    return read;
}

bool TFrameClipboard::readWhileAnswering(TPasteSource source, TFloatingPixelDefinition& definition,
                                         const TPixelsUse& make, int32_t readPercent)
{
    bool made = false;
    // A large picture takes seconds to decode and quantise: the windows
    // answer meanwhile, and what the work no longer needs is freed there.
    const bool finished = RunWhileAnswering([&](TWorkProgress& progress) {
        const TWorkSpan span(progress);
        // Reading takes the first readPercent of the progress and make the rest. A definition that
        // was read but is not active counts as a failure.
        made = readPasteSource(source, definition, span.part(0, readPercent)) && definition.isActive();
        // Another program's bitmap may take a gigabyte: when this is its
        // last holder, it is given back on this thread.
        source = {};
        if (made && make)
            made = make(definition, span.part(readPercent, 100));
        // A stop that came during make also counts, even when make itself succeeded.
        made = made && !span.stopped();
        // Released inside the work, so that freeing a large result does not hold up the windows
        // either.
        if (!made)
            definition.release();
    });
    if (finished && made)
        return true;
    // Covers the case that the work was reported as unfinished although it had made a result. A
    // failed paste thus always leaves the definition empty.
    definition.release();
    return false;
}

bool TFrameClipboard::pasteTo(TFloatingPixelDefinition& floatingPixelDefinition) const
{
    return readWhileAnswering(pasteSource(), floatingPixelDefinition);
}

bool TFrameClipboard::getImageDataFromWindowsClipboard(TFrame& colorFrame, TFrame* alphaFrame, int32_t originX,
                                                       int32_t originY, int32_t colorImportMode,
                                                       int32_t targetTransparentColor) const
{
    // A picture shifted by the frame's whole width or height would not show, so the frames stay as
    // they are and this counts as success. With a frame 100 wide that holds for originX = 100 and
    // -100. The 64-bit value keeps abs from overflowing at the smallest 32-bit number.
    if (std::abs(int64_t{originX}) >= colorFrame.width() || std::abs(int64_t{originY}) >= colorFrame.height())
        return true;
    // Made aside in the frames' tables while the windows answer (a large
    // picture takes seconds to decode and quantise), then exchanged with
    // their content; what they held is freed with the frames made aside.
    TFrame color;
    // The target's tables are needed for import mode 1, which maps the picture onto existing
    // colours.
    color.setPalettes(colorFrame);
    TFrame alpha;
    if (alphaFrame != nullptr)
        alpha.setPalettes(*alphaFrame);
    bool placed = false;
    bool alphaPlaced = false;
    const QByteArray dib = SystemDib();
    if (!RunWhileAnswering([&](TWorkProgress& progress) {
            TFrame temporary;
            int32_t imageTransparent = -1;
            std::unique_ptr<TFrame> readAlpha;
            placed = ReadForeignFrames(dib, originX, originY, temporary, readAlpha, imageTransparent,
                                       TWorkSpan(progress))
                     && PlaceForeignFrames(temporary, readAlpha.get(), imageTransparent, color,
                                           alphaFrame != nullptr ? &alpha : nullptr, colorImportMode,
                                           targetTransparentColor);
            // The alpha frame made aside is filled only when the picture brought levels. Without
            // them the caller's alpha frame is not exchanged.
            alphaPlaced = alphaFrame != nullptr && readAlpha != nullptr;
        })
        || !placed)
        return false;
    // Reached only after success, so a stopped or damaged paste leaves both frames untouched.
    colorFrame.exchangeContent(color);
    if (alphaPlaced)
        alphaFrame->exchangeContent(alpha);
    return true;
}

namespace {

// The share of the progress that reading the pixels fills before they are
// made into a brush or a new project's frames.
constexpr int32_t ReadPercent = 80;

// The brush's picture made of read pixels: the size, frames and planes of
// the pixels, frame by frame the only layer or all layers merged; its
// transparent colour that of the pixels, else one no pixel uses.
bool FillBrush(TFloatingPixelDefinition& pixels, TBitmapBrush& brush)
{
    const TFrameClipboard::TDetails details = TFrameClipboard::detailsOf(pixels);
    if (!brush.resize(details.width, details.height, details.frameCount, details.planes))
        return false;
    if (details.transparentColorIndex != -1)
        brush.setTransparentColor(static_cast<uint8_t>(details.transparentColorIndex));
    // The flattening below draws onto these frames, and they must start out transparent where no
    // layer covers them.
    brush.framePlanes().clearFrames(brush.transparentColor());
    TFloatingPixelData& data = *pixels.pixelData();
    bool done = false;
    // A single layer with planes is copied directly, which keeps its colour indexes and levels.
    // Several layers, or one without planes, go through the flattener for each frame.
    if (data.layers().size() == 1 && data.layers().front()->planes() != nullptr) {
        done = brush.framePlanes().assign(*data.layers().front()->planes());
    } else {
        std::unique_ptr<TFrameProviderList> providers = data.getFrameProviders();
        done = TFrameFlattener::flatten(*providers, brush.framePlanes(), 1, data.frameCount());
    }
    // Has to wait for the finished picture, since only then is it known which colours are unused.
    if (done && details.transparentColorIndex == -1)
        brush.setTransparentColor(brush.findUnusedColor());
    return done;
}

// A copy of the frame; null without one or memory for it.
std::unique_ptr<TFrame> CopyOf(const TFrame* frame)
{
    auto copy = std::make_unique<TFrame>();
    if (frame == nullptr || !copy->assign(*frame))
        return nullptr;
    return copy;
}

// The target's frames exchanged with the source's, plane by plane, where
// both have the same planes, size and frame count; a copy otherwise.
bool TakeFrames(TFramePlanes& target, TFramePlanes& source)
{
    // Exchanging needs no memory for a second set of frames, but leaves the target's old content
    // in the source. A caller must therefore not read the source as the picture afterwards.
    if (target.enabledPlaneTypes() != source.enabledPlaneTypes() || target.width() != source.width()
        || target.height() != source.height() || target.frameCount() != source.frameCount())
        return target.assign(source);
    for (const TFrameContainerType plane : AllFrameContainerTypes)
        for (int32_t i = 1; target.contains(plane) && i <= target.frameCount(); ++i)
            target.getFrame(plane, i)->exchangeContent(*source.getFrame(plane, i));
    return true;
}

} // namespace

bool TFrameClipboard::pasteTo(TBitmapBrush& brush, std::unique_ptr<TBitmapBrush>* copy) const
{
    // Made aside in the brush's colours, then taken over by the brush.
    TBitmapBrush made;
    // The new picture starts with the brush's transparent colour, which FillBrush replaces when
    // the pixels bring their own.
    made.setTransparentColor(brush.transparentColor());
    if (const TRGBTable8* colors = brush.framePlanes().getRootRGBTablePtr())
        made.framePlanes().setPalette(fctIndexedColor, *colors);
    std::unique_ptr<TBitmapBrush> madeCopy;
    TFloatingPixelDefinition pixels(nullptr);
    const bool filled = readWhileAnswering(
        pasteSource(), pixels,
        [&made, &madeCopy, copy](TFloatingPixelDefinition& read, const TWorkSpan& span) {
            bool done = FillBrush(read, made);
            // The pixels read are no longer needed once the brush is filled, and releasing them
            // before the clone lowers the peak of memory.
            read.release();
            if (done && copy != nullptr) {
                madeCopy = made.clone();
                done = madeCopy != nullptr;
            }
            span.tell(1, 1);
            return done;
        },
        ReadPercent);
    // Neither the brush nor the caller's copy has been touched so far.
    if (!filled)
        return false;
    // Comes before assignSettings, so that the copy receives the settings as the brush has them
    // after taking the picture.
    brush.takePicture(made);
    if (copy != nullptr) {
        // The picture's copy, with the settings the brush kept.
        madeCopy->assignSettings(brush);
        *copy = std::move(madeCopy);
    }
    return true;
}

TFrameClipboard::TNewProjectContent::TNewProjectContent() = default;
TFrameClipboard::TNewProjectContent::~TNewProjectContent() = default;

// False as soon as one layer comes without planes, as pasteDataToNewProject skips such a layer and
// its frames would stay unfilled.
bool TFrameClipboard::TNewProjectContent::fillsEveryFrame() const
{
    if (pixels == nullptr || !pixels->isActive())
        return false;
    const auto& layers = pixels->pixelData()->layers();
    return std::all_of(layers.begin(), layers.end(), [](const auto& layer) { return layer->planes() != nullptr; });
}

// Reads the content ahead of the project's creation, so that the project can be given the size,
// frames and planes found in the details. pasteDataToNewProject then moves the frames over.
bool TFrameClipboard::readForNewProject(TNewProjectContent& content) const
{
    content.foreign = hasForeignImage();
    content.pixels = std::make_unique<TFloatingPixelDefinition>(nullptr);
    const bool foreign = content.foreign;
    return readWhileAnswering(
        pasteSource(), *content.pixels,
        [&content, foreign](TFloatingPixelDefinition& read, const TWorkSpan& span) {
            content.details = detailsOf(read);
            // A project with alpha keeps colour 0 for transparency: no pixel
            // of a picture without a transparent colour lands on it.
            TFloatingPixelLayer& layer = *read.pixelData()->layers().front();
            TFrame* color = layer.planes() != nullptr ? layer.planes()->getFrame(fctIndexedColor, 1) : nullptr;
            // The frame is passed both as the picture and as the target: target colour 0 differs
            // from -1, so index 0 is freed and the frame keeps its own colours. This concerns
            // pictures with levels such as 128 but no pixel at 0.
            if (foreign && color != nullptr && content.details.planes.contains(fctAlpha)
                && content.details.transparentColorIndex == -1)
                PlaceForeignFrames(*color, nullptr, -1, *color, nullptr, 0, 0);
            const TFrame* alpha = layer.planes() != nullptr ? layer.planes()->getFrame(fctAlpha, 1) : nullptr;
            // Copied after colour 0 was freed, so the backup matches the pixels the project gets.
            // Real copies are needed, because TakeFrames may exchange the originals away.
            content.backupColor = CopyOf(color);
            content.backupAlpha = CopyOf(alpha);
            span.tell(1, 1);
            return true;
        },
        ReadPercent);
}

// Uses content up: afterwards its layers may hold the project's former frames. Expects a project
// whose active layer has frames, and content filled by readForNewProject.
bool TFrameClipboard::pasteDataToNewProject(TProject& project, TNewProjectContent& content)
{
    TProjectLayerStack& stack = *project.layerStack();
    TProjectLayer* active = stack.activeLayer();
    if (active == nullptr || !active->hasFrames() || content.pixels == nullptr || !content.pixels->isActive())
        return false;
    TFloatingPixelData& data = *content.pixels->pixelData();
    if (content.foreign) {
        // Another program's picture has a single layer, which goes into the active layer. The
        // layer's caption, blend mode and opacity stay as they are.
        TFramePlanes* picture = data.layers().front()->planes();
        return picture != nullptr && TakeFrames(*active->framePlanes(), *picture);
    }
    // Adds layers until each lifted one has a partner at the same index. Layers that the project
    // has beyond that are left alone.
    while (stack.count() < static_cast<int32_t>(data.layers().size()))
        if (stack.appendLayer(TProjectLayer::ltMultiFrame) == nullptr)
            return false;
    for (size_t k = 0; k < data.layers().size(); ++k) {
        TFloatingPixelLayer& lifted = *data.layers()[k];
        TProjectLayer* layer = stack.layer(static_cast<int32_t>(k));
        if (layer == nullptr || !layer->hasFrames() || lifted.planes() == nullptr)
            continue;
        layer->setTransparentColor(lifted.transparentColor());
        if (!lifted.caption().isEmpty())
            layer->setCaption(lifted.caption());
        layer->setBlendModeId(lifted.blendModeId());
        // An opacity of -1 means that none was lifted, and the layer keeps its own.
        if (lifted.opacity() != -1)
            layer->opacity = lifted.opacity();
        if (!TakeFrames(*layer->framePlanes(), *lifted.planes()))
            return false;
    }
    // The exchanged frames bring their own colour tables, so whether the layers share one can only
    // be determined once all of them are filled.
    stack.setLayerColorPalettesEqual(stack.scanIfLayerColorPalettesEqual());
    return true;
}
