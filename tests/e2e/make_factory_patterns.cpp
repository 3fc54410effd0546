// Writes the factory halftone patterns, made from the pattern class's own
// ordered-dither matrices, as 8-bit gray PNG files into a folder:
//
//   make_factory_patterns <folder>

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "model/image/frame.h"
#include "model/imaging/halftone_pattern.h"

namespace {

// Takes each frame pixel unchanged as a gray level and returns false if the image cannot be saved.
bool WritePattern(const THalftonePattern& pattern, const QString& fileName)
{
    const std::unique_ptr<TFrame> frame = pattern.getAsImage();
    QImage image(pattern.width(), pattern.height(), QImage::Format_Grayscale8);
    // Rows are addressed through scanLine because QImage pads each to a multiple of four bytes.
    for (int32_t y = 0; y < pattern.height(); ++y)
        for (int32_t x = 0; x < pattern.width(); ++x)
            image.scanLine(y)[x] = frame->getPixel(x, y);
    return image.save(fileName, "PNG");
}

} // namespace

// Returns 2 for a wrong argument count and 1 at the first file that cannot be written; files
// written before that stay.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: make_factory_patterns <folder>\n");
        return 2;
    }
    // Only joins paths and does not create the folder, so a missing one shows up as a failed
    // write.
    const QDir folder(arguments[1]);
    // Pairs each file name with the call that fills a fresh pattern; a further pattern needs just
    // another entry.
    const std::vector<std::pair<const char*, std::function<void(THalftonePattern&)>>> patterns = {
        {"Ordered Dither (Bayer 4x4).png", [](THalftonePattern& p) { p.setBayer4(); }},
        {"Ordered Dither (Bayer 8x8).png", [](THalftonePattern& p) { p.setBayer8(); }},
        {"Ordered Dither (Bayer 16x16).png", [](THalftonePattern& p) { p.setBayer16(); }},
    };
    for (const auto& [name, make] : patterns) {
        THalftonePattern pattern;
        make(pattern);
        const QString fileName = folder.filePath(QString::fromUtf8(name));
        if (!WritePattern(pattern, fileName)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(fileName));
            return 1;
        }
    }
    return 0;
}
