// A write that fails half-way (the file-size limit stands in for a full disk)
// leaves the file it was to replace byte for byte as it was.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "fileformats/animation_file_accessor_flc.h"
#include "fileformats/gif_file_accessors.h"
#include "fileformats/image_file_accessor_bmp.h"
#include "fileformats/image_file_accessor_png.h"
#include "fileformats/simple_map_file_accessor.h"
#include "format_test_support.h"
#include "model/image/frame_planes.h"
#include "model/tilemap/tile_map.h"

using namespace formats_test;

namespace {

// Runs the write with files limited to `limit` bytes.
QString WithFileSizeLimit(rlim_t limit, const std::function<QString()>& write)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &limited);
    const QString error = write();
    setrlimit(RLIMIT_FSIZE, &old);
    return error;
}

class FailedWriteTest : public FormatTest
{
};

TEST_F(FailedWriteTest, EveryWriterKeepsTheOldFile)
{
    auto small = TestFrame(4, 4, 1, 4);
    auto large = TestFrame(400, 400, 2, 256);
    TFramePlanes smallPlanes(small.get(), nullptr);
    TFramePlanes largePlanes(large.get(), nullptr);
    TImageFileAccessorBmp24 bmp24;
    TImageFileAccessorPng png(QStringLiteral(TESSARY_PNGIO_DIR));
    TImageFileAccessorGif gif;
    TAnimationFileAccessorFlc flc;
    TSimpleMapFileAccessor stm;
    TTileMap smallMap;
    TTileMap largeMap;
    largeMap.resize(300, 300);
    for (int32_t i = 0; i < 300; ++i)
        largeMap.setTile(i, i, uint16_t(i));

    struct Case
    {
        const char* name;
        std::function<QString(bool large)> write;
    };
    const std::vector<Case> cases = {
        {"k.bmp", [&](bool big) {
             bmp24.setFilename(path(QStringLiteral("k.bmp")));
             return bmp24.writeImage(big ? large.get() : small.get(), nullptr, QString());
         }},
        {"k.png", [&](bool big) {
             png.setFilename(path(QStringLiteral("k.png")));
             return png.writeImage(big ? large.get() : small.get(), nullptr, QString());
         }},
        {"k.gif", [&](bool big) {
             gif.setFilename(path(QStringLiteral("k.gif")));
             return gif.writeImage(big ? large.get() : small.get(), nullptr, QString());
         }},
        {"k.flc", [&](bool big) {
             flc.setFilename(path(QStringLiteral("k.flc")));
             return flc.writeAnimation(big ? largePlanes : smallPlanes, QString());
         }},
        {"k.stm", [&](bool big) {
             return stm.saveToFile(path(QStringLiteral("k.stm")), big ? largeMap : smallMap) ? QString()
                                                                                               : stm.lastError();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.write(false), QString());
        const QByteArray before = ReadAll(path(QString::fromLatin1(c.name)));
        ASSERT_FALSE(before.isEmpty());
        EXPECT_FALSE(WithFileSizeLimit(before.size() + 200, [&] { return c.write(true); }).isEmpty());
        EXPECT_EQ(ReadAll(path(QString::fromLatin1(c.name))), before);
    }
}

} // namespace
