// The colour remover: unused or duplicate colours blackened or compacted over
// a whole project, pixels following, one undo step, transparent colours kept
// on their entries.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "commands_test_support.h"
#include "model/commands/color_remover.h"

namespace {

// Red rises while green falls, so no two entries are equal, and blue 7 keeps each of them from
// being black. The 9 in the fourth byte shows whether a removal leaves that byte alone.
TRGBTableEntry Distinct(int i)
{
    return {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, 9};
}

// Paints layers with known indices and colours, then runs the remover. A test can so tell a moved
// pixel index from a moved palette entry.
class ColorRemoverTest : public CommandsTestBase
{
protected:
    // Every frame of the active layer: the distinct palette, pixels of row 0
    // taken from `used` (repeated), row 1 of the first used index.
    TProject& makeUsing(const std::vector<int>& used, int32_t transparent, int32_t frames = 1)
    {
        TProject& project = makeProject(6, 2, frames);
        TProjectLayer& layer = *project.layerStack()->activeLayer();
        paintLayer(layer, used);
        layer.setTransparentColor(transparent);
        return project;
    }

    // Gives each frame of the layer the same table and the same pixels. The list must not be
    // empty, since front() and the modulo need an element, and only its first six values fit into
    // the row.
    static void paintLayer(TProjectLayer& layer, const std::vector<int>& used)
    {
        TRGBTable8 table;
        for (int i = 0; i < 256; ++i)
            table[static_cast<size_t>(i)] = Distinct(i);
        for (int32_t f = 1; f <= layer.framePlanes()->frameCount(); ++f) {
            TFrame* frame = layer.framePlanes()->getFrame(fctIndexedColor, f);
            frame->setPalette(table, fpsOverrideBackup);
            // Filling comes first, as it covers row 0 too. The loop then repeats the list over
            // that row: {0, 3, 7} becomes 0 3 7 0 3 7.
            frame->fill(static_cast<uint8_t>(used.front()));
            for (int32_t x = 0; x < 6; ++x)
                frame->setPixel(x, 0, static_cast<uint8_t>(used[static_cast<size_t>(x) % used.size()]));
        }
    }

    // Reads palette indices and not colours, so a pixel that follows its entry to a new place
    // shows up as a changed number.
    static std::vector<int> row0(const TProjectLayer& layer, int32_t frameNumber = 1)
    {
        std::vector<int> values;
        const TFrame* frame = layer.framePlanes()->getFrame(fctIndexedColor, frameNumber);
        for (int32_t x = 0; x < 6; ++x)
            values.push_back(frame->getPixel(x, 0));
        return values;
    }

    static const TRGBTable8& tableOf(const TProjectLayer& layer, int32_t frameNumber = 1)
    {
        return *layer.framePlanes()->getFrame(fctIndexedColor, frameNumber)->getRgbTablePtr();
    }

    // Runs one removal and proves that it is a single step which can be undone and redone. The
    // project is left in the redone state, so callers check the result of the removal afterwards.
    // A failed ASSERT ends this helper but not the test that called it.
    void removeAndCheckUndo(TProject& project, TColorRemovalMethod method, TColorRemovalDetection detection)
    {
        const QStringList before = snapshot(project);
        ASSERT_TRUE(TColorRemover(project).removeColors(method, detection));
        const QStringList after = snapshot(project);
        ASSERT_EQ(historyOf(project).getPosition(), 1);
        historyOf(project).undo();
        EXPECT_EQ(snapshot(project), before);
        historyOf(project).redo();
        EXPECT_EQ(snapshot(project), after);
    }
};

TEST_F(ColorRemoverTest, UnusedColoursBlackenedKeepTheirPixelsAndFourthByte)
{
    TProject& project = makeUsing({0, 3, 7}, 0);
    const TProjectLayer& layer = *project.layerStack()->activeLayer();
    removeAndCheckUndo(project, crmBlacken, crdUnused);
    // Blackening leaves the entries where they are, so no pixel index may change.
    EXPECT_EQ(row0(layer), (std::vector<int>{0, 3, 7, 0, 3, 7}));
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        const TRGBTableEntry entry = tableOf(layer)[static_cast<size_t>(i)];
        const bool kept = i == 0 || i == 3 || i == 7;
        EXPECT_EQ(entry, kept ? Distinct(i) : TRGBTableEntry{});
        // The entry has just compared equal to a default one although its fourth byte is 9, so the
        // comparison does not cover that byte and it is checked apart.
        EXPECT_EQ(entry.padder, 9);
    }
}

TEST_F(ColorRemoverTest, UnusedColoursCompactedMoveToTheFront)
{
    TProject& project = makeUsing({0, 3, 7}, 0, 2);
    const TProjectLayer& layer = *project.layerStack()->activeLayer();
    removeAndCheckUndo(project, crmCompact, crdUnused);
    for (int32_t f = 1; f <= 2; ++f) {
        // The kept entries close up in their old order: 0 stays, 3 becomes 1 and 7 becomes 2.
        EXPECT_EQ(row0(layer, f), (std::vector<int>{0, 1, 2, 0, 1, 2}));
        const TRGBTable8& table = tableOf(layer, f);
        EXPECT_EQ(table[0], Distinct(0));
        EXPECT_EQ(table[1], Distinct(3));
        EXPECT_EQ(table[2], Distinct(7));
        for (size_t i = 3; i < 256; ++i)
            EXPECT_EQ(table[i], TRGBTableEntry{}) << i;
    }
}

TEST_F(ColorRemoverTest, DuplicatesBlackenedMovePixelsToTheLowerEntry)
{
    // Index -1 lies outside the table, so no entry has to be held back as the transparent one.
    TProject& project = makeUsing({2, 9, 4}, -1);
    TProjectLayer& layer = *project.layerStack()->activeLayer();
    TFrame* frame = layer.framePlanes()->getFrame(fctIndexedColor, 1);
    (*frame->getRgbTablePtr())[2] = {255, 0, 0, 0};
    (*frame->getRgbTablePtr())[9] = {255, 0, 0, 0};
    removeAndCheckUndo(project, crmBlacken, crdDuplicates);
    EXPECT_EQ(tableOf(layer)[9], TRGBTableEntry{});
    EXPECT_EQ(tableOf(layer)[2], (TRGBTableEntry{255, 0, 0, 0}));
    // Entries 2 and 9 hold the same red, so the pixels with 9 move to 2, while 4 is unique and
    // stays.
    EXPECT_EQ(row0(layer), (std::vector<int>{2, 2, 4, 2, 2, 4}));
}

TEST_F(ColorRemoverTest, DuplicatesCompactedKeepTheTransparentEntryApart)
{
    // Entries 1, 4 and 6 equal entry 0; 4 is the transparent colour.
    TProject& project = makeUsing({0, 1, 4, 5, 6}, 4);
    TProjectLayer& layer = *project.layerStack()->activeLayer();
    // This is a reference to the frame's own table, so the assignments below change the palette
    // that the remover will see.
    TRGBTable8& table = *layer.framePlanes()->getFrame(fctIndexedColor, 1)->getRgbTablePtr();
    table[1] = table[0];
    table[4] = table[0];
    table[6] = table[0];
    removeAndCheckUndo(project, crmCompact, crdDuplicates);
    // New palette: 0, 2, 3, 4 (transparent), 5, then 7...; 1 and 6 merge into 0.
    EXPECT_EQ(row0(layer), (std::vector<int>{0, 0, 3, 4, 0, 0}));
    EXPECT_EQ(tableOf(layer)[1], Distinct(2));
    // Old entry 4 carried the colour of entry 0. It is kept as an entry of its own because it is
    // transparent; merging it would make the pixels of entry 0 transparent as well.
    EXPECT_EQ(tableOf(layer)[3], Distinct(0));
    EXPECT_EQ(tableOf(layer)[4], Distinct(5));
    EXPECT_EQ(layer.transparentColor(), 3);
}

TEST_F(ColorRemoverTest, CompactionCarriesTheTransparentIndexWithItsEntry)
{
    // Transparent 2 and entry 1 unused: the transparent entry lands on 1.
    TProject& project = makeUsing({0, 2, 3}, 2);
    TProjectLayer& layer = *project.layerStack()->activeLayer();
    ASSERT_TRUE(TColorRemover(project).removeColors(crmCompact, crdUnused));
    // Entries 0, 2 and 3 survive and become 0, 1 and 2, so the layer's index has to go from 2 to 1
    // with its entry.
    EXPECT_EQ(layer.transparentColor(), 1);
    EXPECT_EQ(row0(layer), (std::vector<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(tableOf(layer)[1], Distinct(2));
    ASSERT_EQ(historyOf(project).getPosition(), 1);
    historyOf(project).undo();
    // The transparent index belongs to the same undo step as pixels and tables. Without it the
    // layer would show the wrong colour as transparent after an undo.
    EXPECT_EQ(layer.transparentColor(), 2);
    EXPECT_EQ(row0(layer), (std::vector<int>{0, 2, 3, 0, 2, 3}));
}

TEST_F(ColorRemoverTest, AnUnusedTransparentColourOfASharingLayerIsKept)
{
    TProject& project = makeUsing({0, 3}, -1);
    TProjectLayerStack& stack = *project.layerStack();
    TProjectLayer* upper = stack.insertLayer(stack.layer(0), TProjectLayer::ltMultiFrame, false);
    paintLayer(*upper, {0, 3});
    upper->setTransparentColor(5); // no pixel uses it
    // The case depends on both layers being treated as sharing one palette, so the test stops if
    // painting has ended that.
    ASSERT_TRUE(stack.isLayerColorPalettesEqual());
    ASSERT_TRUE(TColorRemover(project).removeColors(crmCompact, crdUnused));
    // Pixels use 0 and 3, and entry 5 survives as the transparent colour alone, so 0, 3 and 5
    // become 0, 1 and 2.
    EXPECT_EQ(upper->transparentColor(), 2);
    EXPECT_EQ(tableOf(*upper)[2], Distinct(5));
}

TEST_F(ColorRemoverTest, FramesWithTablesOfTheirOwnAreCompactedApartWithTheTransparentEntryInPlace)
{
    TProject& project = makeUsing({0, 5}, 3, 2);
    TProjectLayer& layer = *project.layerStack()->activeLayer();
    TFrame* second = layer.framePlanes()->getFrame(fctIndexedColor, 2);
    // One more used index and one changed colour make the second frame differ from the first in
    // both pixels and table.
    second->setPixel(0, 0, 9);
    (*second->getRgbTablePtr())[200] = {1, 2, 3, 0};
    // Both flags have to be lowered by hand, because the table was changed directly and the
    // remover should now handle each frame by itself.
    project.layerStack()->setLayerColorPalettesEqual(false);
    layer.setIndexedColorTablesEqual(false);
    removeAndCheckUndo(project, crmCompact, crdUnused);
    // The layer has one transparent index for both frames, while each frame is compacted in its
    // own way. The entry therefore stays at 3 and the others close up around it.
    EXPECT_EQ(layer.transparentColor(), 3);
    // Frame 1 keeps 0, 5 and transparent 3: 0 -> 0, 5 -> 1, 3 stays.
    EXPECT_EQ(row0(layer, 1), (std::vector<int>{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(tableOf(layer, 1)[3], Distinct(3));
    // Frame 2 also uses 9: 0 -> 0, 5 -> 1, 9 -> 2.
    EXPECT_EQ(row0(layer, 2), (std::vector<int>{2, 1, 0, 1, 0, 1}));
    EXPECT_EQ(tableOf(layer, 2)[2], Distinct(9));
    EXPECT_EQ(tableOf(layer, 2)[3], Distinct(3));
}

TEST_F(ColorRemoverTest, ASingleImageLayerIsCompactedOnce)
{
    // The project has four frames, but the layer added below holds a single image, which must not
    // be processed again for each frame.
    TProject& project = makeUsing({0, 2, 5}, 0, 4);
    TProjectLayerStack& stack = *project.layerStack();
    TProjectLayer* single = stack.insertLayer(stack.layer(0), TProjectLayer::ltSingleFrame, false);
    ASSERT_NE(single, nullptr);
    paintLayer(*single, {0, 2, 5});
    single->setTransparentColor(0);
    ASSERT_TRUE(TColorRemover(project).removeColors(crmCompact, crdUnused));
    // Twice would carry 5 -> 2 -> 1.
    EXPECT_EQ(row0(*single), (std::vector<int>{0, 1, 2, 0, 1, 2}));
}

TEST_F(ColorRemoverTest, AFailedRecordLeavesTheProjectAsItWas)
{
    TProject& project = makeUsing({0, 3, 7}, 0, 3);
    const QStringList before = snapshot(project);
    // This writer opens its file but fails on each write, so the removal breaks while its undo
    // data is being recorded.
    UndoDataFiles::setWriterFactory([](int32_t) { return std::make_unique<TFailingWriter>(); });
    EXPECT_FALSE(TColorRemover(project).removeColors(crmCompact, crdUnused));
    UndoDataFiles::setWriterFactory(nullptr);
    // Pixels, tables and transparent index must all be as before, and no step may be left in the
    // history.
    EXPECT_EQ(snapshot(project), before);
    EXPECT_EQ(historyOf(project).getPosition(), 0);
}

} // namespace
