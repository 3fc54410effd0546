/*
 * Checks what the base class TTileMapFileAccessor keeps for its callers: the option set, the tile
 * library and the last error. A small subclass fills in the required methods with fixed answers,
 * so the results come from the base class and the options set in the constructor.
 */
#include "fileformats/tile_map_file_accessor.h"

#include <gtest/gtest.h>

namespace {

// A write-only format as the exporters declare it.
class TExportOnlyAccessor : public TTileMapFileAccessor
{
public:
    // Options are set by the subclass; one left out, such as tmfaSupportsLayers, must be reported
    // as absent.
    TExportOnlyAccessor() { FOptions = {tmfaRequiresLibrary}; }
    bool getInfo(const QString&) override { return true; }
    QString getFileExtension() const override { return QStringLiteral("txt"); }
    QString getFileBoxDescription() const override { return QString(); }
    QString getFileTypeId() const override { return QStringLiteral("export"); }
    bool loadFromFile(const QString&, TTileMap&) override { return false; }
    bool saveToFile(const QString&, const TTileMap&) override { return false; }
    bool loadFromFile(const QString&, const QList<TTileMap*>&) override { return false; }
    bool saveToFile(const QString&, const QList<TTileMap*>&) override { return false; }
};

TEST(TileMapFileAccessorTest, OptionsAndLibraryAreKeptForTheCaller)
{
    TExportOnlyAccessor accessor;
    EXPECT_TRUE(accessor.options().contains(TTileMapFileAccessor::tmfaRequiresLibrary));
    EXPECT_FALSE(accessor.options().contains(TTileMapFileAccessor::tmfaSupportsLayers));
    // Without a call to setTileLibrary the library stays null, even for a format that requires
    // one.
    EXPECT_EQ(accessor.tileLibrary(), nullptr);
    EXPECT_TRUE(accessor.lastError().isEmpty());
    // A load of a write-only format fails without an error text.
    EXPECT_FALSE(accessor.loadFromFile(QStringLiteral("x"), QList<TTileMap*>()));
    EXPECT_TRUE(accessor.lastError().isEmpty());
}

} // namespace
