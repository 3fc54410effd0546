#pragma once

// Reading and writing single images through an accessor, and the pixels an
// outside program decodes, for the image format tests.

#include "fileformats/image_file_accessor.h"
#include "format_test_support.h"
#include "model/image/frame_planes.h"

namespace formats_test {

// reset, file name, header, frames sized to the file, load. Sizes above a
// few million pixels (damaged headers) are not allocated.
inline QString ReadImage(TImageFileAccessor& accessor, const QString& file, TFrame& color, TFrame* alpha = nullptr)
{
    accessor.reset();
    accessor.setFilename(file);
    const QString error = accessor.getFileInfo();
    if (!error.isEmpty())
        return error;
    if (int64_t{accessor.getWidth()} * accessor.getHeight() > 4000000)
        return QStringLiteral("too large for the test");
    color.resize(accessor.getWidth(), accessor.getHeight());
    if (alpha != nullptr)
        alpha->resize(accessor.getWidth(), accessor.getHeight());
    return accessor.loadImage(&color, alpha);
}

inline QString WriteImage(TImageFileAccessor& accessor, const QString& file, TFrame& color, TFrame* alpha = nullptr)
{
    accessor.setFilename(file);
    return accessor.writeImage(&color, alpha, QString());
}

// The RGB bytes ImageMagick decodes from the file (first image); empty on failure.
inline QByteArray MagickRgb(const QString& file)
{
    QByteArray out;
    QProcess process;
    process.start(Tool(QStringLiteral("convert")),
                  {file + QStringLiteral("[0]"), QStringLiteral("-auto-orient"), QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgb:-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// The RGB bytes Pillow decodes.
inline QByteArray PillowRgb(const QString& file)
{
    QProcess process;
    process.start(PythonWithPillow(),
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys; from PIL import Image; "
                                  "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())"),
                   file});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// The frame's colours equal the RGB bytes exactly.
inline ::testing::AssertionResult FrameMatchesRgb(const TFrame& frame, const QByteArray& rgb, int32_t tolerance = 0,
                                                  double meanTolerance = 0.0)
{
    if (rgb.size() != qsizetype(frame.width()) * frame.height() * 3)
        return ::testing::AssertionFailure() << "rgb size " << rgb.size() << " for " << frame.width() << "x"
                                             << frame.height();
    double sum = 0;
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x) {
            const TRGBTableEntry e = frame.getRgbTableEntry(frame.getPixel(x, y));
            const qsizetype at = (qsizetype(y) * frame.width() + x) * 3;
            const int32_t d[3] = {std::abs(int32_t(e.red) - uint8_t(rgb[at])),
                                  std::abs(int32_t(e.green) - uint8_t(rgb[at + 1])),
                                  std::abs(int32_t(e.blue) - uint8_t(rgb[at + 2]))};
            for (int32_t c : d) {
                sum += c;
                if (c > tolerance)
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs by " << c;
            }
        }
    const double mean = sum / (3.0 * frame.width() * frame.height());
    if (mean > meanTolerance)
        return ::testing::AssertionFailure() << "mean difference " << mean;
    return ::testing::AssertionSuccess();
}

// A frame whose colours are few (so quantising keeps them exact): blocks of
// the test palette's first `colors` entries.
inline std::unique_ptr<TFrame> BlockFrame(int32_t width, int32_t height, int32_t colors, int32_t block)
{
    auto frame = std::make_unique<TFrame>();
    frame->resize(width, height);
    frame->setPalette(TestPalette(3), fpsOverrideBackup);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            frame->setPixel(x, y, uint8_t(((x / block) + (y / block) * 3) % colors));
    return frame;
}

// Writes the frame as a PNG for outside programs to convert (through ImageMagick from raw RGB).
inline bool WritePng(const TFrame& frame, const QString& file)
{
    QByteArray rgb;
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x) {
            const TRGBTableEntry e = frame.getRgbTableEntry(frame.getPixel(x, y));
            rgb.append(char(e.red));
            rgb.append(char(e.green));
            rgb.append(char(e.blue));
        }
    const QString raw = file + QStringLiteral(".rgb");
    if (!WriteAll(raw, rgb))
        return false;
    return RunProgram(Tool(QStringLiteral("convert")),
                      {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height()),
                       QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgb:") + raw, file});
}

// The same alpha level (the gray of each pixel's table entry) everywhere.
inline ::testing::AssertionResult SameAlphaLevels(const TFrame& a, const TFrame& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return ::testing::AssertionFailure() << "alpha sizes differ";
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            if (a.getRgbTableEntry(a.getPixel(x, y)).red != b.getRgbTableEntry(b.getPixel(x, y)).red)
                return ::testing::AssertionFailure() << "alpha at " << x << "," << y;
    return ::testing::AssertionSuccess();
}

// Every truncation of the file, read under its own name (so side files still
// count), gives an error text or exactly the whole file's picture and alpha:
// never a shorter picture reported as success. The file is put back after.
inline ::testing::AssertionResult EveryTruncationFailsOrReadsWhole(TImageFileAccessor& accessor, const QString& file)
{
    const QByteArray whole = ReadAll(file);
    TFrame color, alpha;
    const QString error = ReadImage(accessor, file, color, &alpha);
    if (!error.isEmpty())
        return ::testing::AssertionFailure() << "the whole file gives " << error.toStdString();
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (qsizetype length = 0; length < whole.size() && result; ++length) {
        WriteAll(file, whole.left(length));
        TFrame cutColor, cutAlpha;
        if (!ReadImage(accessor, file, cutColor, &cutAlpha).isEmpty())
            continue;
        const ::testing::AssertionResult same = SameColors(color, cutColor);
        if (!same || !SameAlphaLevels(alpha, cutAlpha))
            result = ::testing::AssertionFailure() << "cut to " << length << " of " << whole.size()
                                                   << " bytes it reads as another picture: " << same.message();
    }
    WriteAll(file, whole);
    return result;
}

} // namespace formats_test
