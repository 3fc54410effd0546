/*
 * Drives the image and animation accessors through a read, a write and a second read, and compares
 * what the two reads gave. A read takes the size from the header and refuses it before any frame
 * is allocated, so callers test ok() before using the frames. Write and compare steps abort the
 * process through FUZZ_CHECK, after printing details where they have some. Animations also borrow
 * one of two shared projects, which stays valid for writing only until its slot is used again. The
 * tile helpers at the end build maps and a library directly, with no file involved.
 */
#include "format_fuzzing.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "fileformats/animation_file_accessor.h"
#include "fileformats/image_file_accessor.h"
#include "fuzz_support.h"
#include "model/project/project.h"
#include "model/project/project_settings.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_map.h"

namespace {

// Resolves the pixel through its own frame's palette and packs it as 0xRRGGBB: red 255, green 128,
// blue 0 gives ff8000.
uint32_t Rgb(const TFrame& frame, int32_t x, int32_t y)
{
    const TRGBTableEntry e = frame.getRgbTableEntry(frame.getPixel(x, y));
    return (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue;
}

// Compares raw indexes without looking at a palette, which suits alpha planes, where the index is
// itself the value. The size check comes first so that the loop stays inside both frames.
void CheckSamePixels(const TFrame& first, const TFrame& second)
{
    FUZZ_CHECK(first.width() == second.width() && first.height() == second.height());
    for (int32_t y = 0; y < first.height(); ++y)
        for (int32_t x = 0; x < first.width(); ++x) {
            if (first.getPixel(x, y) != second.getPixel(x, y))
                std::fprintf(stderr, "pixel %d,%d: %d read back as %d\n", x, y, first.getPixel(x, y),
                             second.getPixel(x, y));
            FUZZ_CHECK(first.getPixel(x, y) == second.getPixel(x, y));
        }
}

// The same colours and, where both have an alpha plane, the same alpha. A
// fully transparent pixel's colour counts only without alpha: true-colour
// files store such pixels without their colour.
void CheckSamePlanes(const TFrame& firstColor, const TFrame* firstAlpha, const TFrame& secondColor,
                     const TFrame* secondAlpha)
{
    // The sizes are printed ahead of the check because a failing check aborts and reports only the
    // text of its condition.
    if (firstColor.width() != secondColor.width() || firstColor.height() != secondColor.height())
        std::fprintf(stderr, "size %dx%d read back as %dx%d\n", firstColor.width(), firstColor.height(),
                     secondColor.width(), secondColor.height());
    FUZZ_CHECK(firstColor.width() == secondColor.width() && firstColor.height() == secondColor.height());
    // With alpha on one side only, alpha is not compared at all and the colour of every pixel
    // counts.
    const bool alpha = firstAlpha != nullptr && secondAlpha != nullptr;
    if (alpha)
        CheckSamePixels(*firstAlpha, *secondAlpha);
    for (int32_t y = 0; y < firstColor.height(); ++y)
        for (int32_t x = 0; x < firstColor.width(); ++x) {
            // Testing the first frame is enough: CheckSamePixels has already shown that both alpha
            // planes are equal.
            if (alpha && firstAlpha->getPixel(x, y) == 0)
                continue;
            // Colours are compared rather than indexes, so a copy may order its palette
            // differently: index 3 in one frame matches index 7 in the other if both entries hold
            // the same red.
            if (Rgb(firstColor, x, y) != Rgb(secondColor, x, y))
                std::fprintf(stderr, "pixel %d,%d: index %d colour %06x read back as index %d colour %06x\n", x, y,
                             firstColor.getPixel(x, y), Rgb(firstColor, x, y), secondColor.getPixel(x, y),
                             Rgb(secondColor, x, y));
            FUZZ_CHECK(Rgb(firstColor, x, y) == Rgb(secondColor, x, y));
        }
}

} // namespace

// A refusal is returned as an error text, never as an abort, since most inputs are not valid
// pictures. FuzzCheckSameImage turns such an error into a failure when it concerns a copy.
TFuzzImage FuzzReadImage(TImageFileAccessor& accessor, const QString& path, int32_t withAlpha)
{
    TFuzzImage image;
    accessor.setProject(nullptr);
    accessor.reset();
    accessor.setFilename(path);
    image.error = accessor.getFileInfo();
    if (!image.error.isEmpty())
        return image;
    const int32_t width = accessor.getWidth();
    const int32_t height = accessor.getHeight();
    // Checked in 64 bits and before allocation: 1024x1024 is exactly the limit and passes,
    // 1025x1024 does not.
    if (width < 1 || height < 1 || int64_t{width} * height > FuzzMaxPixels) {
        image.error = QStringLiteral("not for a fuzz run");
        return image;
    }
    image.color = std::make_unique<TFrame>();
    // Asked only after getFileInfo has read the header. A caller that passes 0 or 1 overrides the
    // accessor's answer.
    const bool alpha = withAlpha < 0 ? accessor.isAlphaEnabled() : withAlpha > 0;
    if (alpha)
        image.alpha = std::make_unique<TFrame>();
    // The alpha test on the left keeps resize from being called through a null alpha pointer.
    if (!image.color->resize(width, height) || (alpha && !image.alpha->resize(width, height))) {
        image.error = QStringLiteral("no memory");
        return image;
    }
    // Frames hold 8-bit indexes, so deeper pictures must be reduced to at most 256 colours. The
    // settings are fixed here so that the first read and the read of its copy are reduced under
    // the same ones.
    if (accessor.getColorBitDepth() > 8 && !accessor.separatePaletteFileExists()) {
        accessor.setQuantizeDither(false);
        accessor.setQuantizeUseColorTable(false);
        accessor.setQuantizeColorCount(256);
    }
    // After a failed load color is still set, so only the error tells that its pixels do not
    // count.
    image.error = accessor.loadImage(image.color.get(), image.alpha.get());
    return image;
}

// Needs an image whose ok() is true. Without alpha the writer is handed a null alpha frame.
QString FuzzWriteImage(TImageFileAccessor& accessor, const QString& name, const TFuzzImage& image)
{
    const QString path = FuzzFolder() + QLatin1Char('/') + name;
    accessor.setProject(nullptr);
    accessor.reset();
    // The 1- and 4-bit writers too, where the indexes fit.
    accessor.setMinimizeColorDepth(true);
    accessor.setTransparentColor(-1);
    accessor.setFilename(path);
    const QString error = accessor.writeImage(image.color.get(), image.alpha.get(), QString());
    if (!error.isEmpty())
        std::fprintf(stderr, "write: %s\n", qPrintable(error));
    FUZZ_CHECK(error.isEmpty());
    return path;
}

// An input the reader refuses ends the test without a failure. Once it is accepted, each writer
// starts from the same first image, so one copy's result does not feed into the next.
void FuzzImageRoundTrips(TImageFileAccessor& reader, const QString& path,
                         std::initializer_list<TImageFileAccessor*> writers)
{
    const TFuzzImage first = FuzzReadImage(reader, path);
    if (!first.ok())
        return;
    int32_t copy = 0;
    for (TImageFileAccessor* writer : writers) {
        // The number keeps copies apart when two writers share an extension: the first is copy1,
        // the second copy2.
        const QString name = QStringLiteral("copy%1.").arg(++copy) + writer->getFileExtension();
        const QString written = FuzzWriteImage(*writer, name, first);
        // The copy is read with alpha exactly when the first image had it, whatever the accessor
        // reports for the copy, so the alpha planes are compared whenever there is one.
        FuzzCheckSameImage(first, FuzzReadImage(reader, written, first.alpha ? 1 : 0));
    }
}

void FuzzCheckSameImage(const TFuzzImage& first, const TFuzzImage& second)
{
    if (!second.error.isEmpty())
        std::fprintf(stderr, "copy read: %s\n", qPrintable(second.error));
    // Must precede the next line, which dereferences both colour frames.
    FUZZ_CHECK(first.ok() && second.ok());
    CheckSamePlanes(*first.color, first.alpha.get(), *second.color, second.alpha.get());
}

// The reference is to shared state: a later call with the same slot resets that project under
// whoever still holds it. Two animations that are alive together therefore need different slots. A
// slot other than 0 or 1 makes at() throw.
TProject& FuzzProject(int32_t slot, int32_t frameCount)
{
    // Never changed, it only supplies the starting values copied below. A project setting that a
    // reader changes and that is not copied here carries over to the next use of the slot.
    static const TProject pristine(true);
    static std::array<std::unique_ptr<TProject>, 2> projects;
    std::unique_ptr<TProject>& project = projects.at(size_t(slot));
    if (!project)
        project = std::make_unique<TProject>(true);
    project->delays = pristine.delays;
    project->spriteSheetRows = pristine.spriteSheetRows;
    project->AviCompressOptions = pristine.AviCompressOptions;
    project->AviCompressOptionsDefined = pristine.AviCompressOptionsDefined;
    project->projectSettings()->setCursorHotSpotX(pristine.projectSettings()->cursorHotSpotX());
    project->projectSettings()->setCursorHotSpotY(pristine.projectSettings()->cursorHotSpotY());
    project->projectSettings()->setExpandDelayForAVI(pristine.projectSettings()->expandDelayForAVI());
    // Cleared before the count is set, so that no key frames of the previous use remain. A count
    // of 0 becomes 1, and one above MaxFrames becomes MaxFrames.
    project->timeLine()->clear();
    project->timeLine()->setFrameCount(std::clamp(frameCount, 1, TAnimationFileAccessor::MaxFrames));
    return *project;
}

TFuzzAnimation FuzzReadAnimation(TAnimationFileAccessor& accessor, const QString& path, int32_t projectSlot)
{
    TFuzzAnimation animation;
    accessor.setProject(nullptr);
    accessor.reset();
    accessor.setFilename(path);
    animation.error = accessor.getFileInfo();
    if (!animation.error.isEmpty())
        return animation;
    const int32_t width = accessor.getWidth();
    const int32_t height = accessor.getHeight();
    // A file may report no frames: the load is still tried on one.
    animation.frameCount = accessor.numberOfFrames();
    // A reported count of 0 stays 0 in animation.frameCount, while the planes and the project get
    // one frame.
    const int32_t frames = std::max(animation.frameCount, 1);
    if (width < 1 || height < 1 || int64_t{width} * height * frames > FuzzMaxPixels) {
        animation.error = QStringLiteral("not for a fuzz run");
        return animation;
    }
    // The set of planes is fixed before loading: colour is always there, alpha only if the header
    // read reported it.
    TPlaneTypeSet types{fctIndexedColor};
    if (accessor.isAlphaEnabled())
        types.include(fctAlpha);
    animation.planes = std::make_unique<TFramePlanes>(false);
    if (!animation.planes->setDimensions(types, width, height, frames)) {
        animation.error = QStringLiteral("no memory");
        return animation;
    }
    accessor.setFirstFrame(0);
    accessor.setFramesToProcess(0);
    // The project is bound only for the load and released from the accessor afterwards. The
    // animation keeps its pointer, because FuzzWriteAnimation needs the delays and key frames
    // stored there.
    animation.project = &FuzzProject(projectSlot, frames);
    accessor.setProject(animation.project);
    animation.error = accessor.loadAnimation(*animation.planes);
    accessor.setProject(nullptr);
    return animation;
}

// Takes the timing from the project as it is now, so the animation must be written before its slot
// is used for another read.
QString FuzzWriteAnimation(TAnimationFileAccessor& accessor, const QString& name, TFuzzAnimation& animation)
{
    const QString path = FuzzFolder() + QLatin1Char('/') + name;
    accessor.reset();
    accessor.setProject(animation.project);
    accessor.setFilename(path);
    accessor.setTransparentColor(-1);
    accessor.setFirstFrame(0);
    accessor.setFramesToProcess(0);
    const QString error = accessor.writeAnimation(*animation.planes, QString());
    accessor.setProject(nullptr);
    if (!error.isEmpty())
        std::fprintf(stderr, "write: %s\n", qPrintable(error));
    FUZZ_CHECK(error.isEmpty());
    return path;
}

void FuzzCheckSameFrames(const TFramePlanes& first, const TFramePlanes& second)
{
    if (first.frameCount() != second.frameCount())
        std::fprintf(stderr, "%d frames read back as %d\n", first.frameCount(), second.frameCount());
    // Has to hold before the loop, which uses the first animation's count to index the second.
    // Frames are numbered from 1.
    FUZZ_CHECK(first.frameCount() == second.frameCount());
    for (int32_t f = 1; f <= first.frameCount(); ++f)
        CheckSamePlanes(*first.getFrame(fctIndexedColor, f), first.getFrame(fctAlpha, f),
                        *second.getFrame(fctIndexedColor, f), second.getFrame(fctAlpha, f));
}

void FuzzCheckSameColors(const TFrame& first, const TFrame& second)
{
    // With no alpha planes passed, no pixel is skipped as transparent.
    CheckSamePlanes(first, nullptr, second, nullptr);
}

// Each input byte is used once and in order, and short input gives fewer set cells rather than an
// error. For one map of 2x1 cells, bytes 0 to 2 are the header, byte 3 the opacity, bytes 4 to 9
// the cells, and names start at byte 10.
std::vector<std::unique_ptr<TTileMap>> FuzzTileMaps(const uint8_t* data, size_t size)
{
    std::vector<std::unique_ptr<TTileMap>> maps;
    if (size < 3)
        return maps;
    // The remainder keeps the size in range for each byte value: 63 gives 64, and 64 gives 1
    // again.
    const int32_t width = 1 + data[0] % 64;
    const int32_t height = 1 + data[1] % 64;
    const int32_t count = 1 + data[2] % 4;
    size_t at = 3;
    // The -1 at the end of the input is raised to opacity 0 by the caller below.
    const auto next = [&]() -> int32_t { return at < size ? data[at++] : -1; };
    for (int32_t m = 0; m < count; ++m) {
        auto map = std::make_unique<TTileMap>();
        FUZZ_CHECK(map->resize(width, height));
        map->setOpacity(std::max(next(), 0));
        maps.push_back(std::move(map));
    }
    // A second pass, because the opacities of all maps come before the first cell.
    for (const auto& map : maps)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                // The position does not move here, so one or two bytes too few for a cell are left
                // for the names.
                if (at + 3 > size)
                    continue;
                // Low byte first: 0x34 then 0x12 is tile 0x1234. A third byte of 3 mirrors both
                // ways.
                const auto index = uint16_t(data[at] | (data[at + 1] << 8));
                const uint8_t flags = data[at + 2];
                at += 3;
                map->setTile(x, y, index, TTileOrientation{(flags & 1) != 0, (flags & 2) != 0});
            }
    // An input used up by the cells still splits into one empty name, which goes to the first map.
    // Names beyond the number of maps are dropped, and maps beyond the names keep the name they
    // were made with.
    const QList<QByteArray> names =
        QByteArray(reinterpret_cast<const char*>(data + std::min(at, size)), qsizetype(size - std::min(at, size)))
            .split('\0');
    for (size_t m = 0; m < maps.size() && qsizetype(m) < names.size(); ++m)
        maps[m]->setName(QString::fromUtf8(names[qsizetype(m)]));
    return maps;
}

std::shared_ptr<TTileLibrary> FuzzTileLibrary(int32_t tileWidth, int32_t tileHeight, int32_t count)
{
    auto library = std::make_shared<TTileLibrary>();
    library->initialize(tileWidth, tileHeight, false);
    // Starts at 1 because tile 0 comes from initialize, so a count of 1 or less adds nothing.
    for (int32_t i = 1; i < count; ++i) {
        auto tile = std::make_unique<TTile>(tileWidth, tileHeight, false);
        tile->colorFrame()->fill(uint8_t(i));
        // Each third tile gets a nonzero code, 33 for tile 3 and 66 for tile 6, and the others get
        // 0.
        tile->setCode(uint16_t(i % 3 == 0 ? i * 11 : 0));
        library->addTile(std::move(tile));
    }
    return library;
}
