/*
 * Exercises a gradient collection from three sides: its list and selection, its questions about
 * the gradients it holds, and its storage in INI-like classes. The helpers build a gray palette,
 * fill a collection with three titled gradients and flatten gradients, titles and stored keys into
 * values that compare easily. Storage tests save a collection, check the raw keys, load them into
 * a second collection and compare the two with equals. Interpolated indexes appear only after
 * updateGradients has run with a palette, so tests that check them call it first.
 */
#include "model/paint/gradient_collection.h"

#include "core/ini_file.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace {

// Shared by save, load and the raw key checks, so a test reads the same section that the
// collection wrote.
const QString Section = QStringLiteral("Gradients");

// Entry i is gray i, so an interpolated gray names its own palette index: halfway between entries
// 10 and 30 lies gray 20, which is entry 20.
TRGBTable8 GrayTable()
{
    TRGBTable8 table{};
    // The counter is wider than a byte because a uint8_t wraps from 255 to 0 and would never reach
    // 256.
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = TRGBTableEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return table;
}

// Flattens the slots into their palette indexes in slot order, so one comparison covers both
// length and content; automatic slots without a result show as -1.
std::vector<int32_t> IndexesOf(const TGradient& gradient)
{
    std::vector<int32_t> indexes;
    for (int32_t i = 0; i < gradient.getLength(); ++i)
        indexes.push_back(gradient.getSlot(i)->paletteIndex);
    return indexes;
}

// Three gradients titled A, B, C.
void AddThree(TGradientCollection& collection)
{
    for (const char* title : {"A", "B", "C"})
        collection.addGradient()->title = QString::fromLatin1(title);
}

// Null becomes a readable text, so a test with no selection fails with a message instead of
// dereferencing a null pointer.
QString TitleOf(const TGradient* gradient)
{
    return gradient ? gradient->title : QStringLiteral("<none>");
}

// Keeps the order in which ReadSection delivers the keys. Comparing two QStringLists is order
// sensitive, so the tests using this also pin the order of writing.
QStringList KeysOf(const TMemIniFile& ini)
{
    QStringList keys;
    ini.ReadSection(Section, keys);
    return keys;
}

} // namespace

// Follows one selection through stepping, refused requests and removals; each step depends on the
// state left by the one before.
TEST(GradientCollection, AddSelectAndRemove)
{
    TGradientCollection collection(fctIndexedColor);
    EXPECT_TRUE(collection.isEmpty());
    AddThree(collection);
    // Adding gradients selects none of them, and index 3 is one past the last of three, which
    // answers null.
    EXPECT_EQ(collection.selectedGradient(), nullptr);
    EXPECT_EQ(collection.getGradient(3), nullptr);

    // From no selection a forward step lands on the first gradient. After that the steps wrap:
    // back from A gives C, forward from C gives A.
    collection.selectNextGradient(true);
    EXPECT_EQ(TitleOf(collection.selectedGradient()), QStringLiteral("A"));
    collection.selectNextGradient(false);
    EXPECT_EQ(TitleOf(collection.selectedGradient()), QStringLiteral("C"));
    collection.selectNextGradient(true);
    EXPECT_EQ(TitleOf(collection.selectedGradient()), QStringLiteral("A"));

    // An index outside 0 to 2 is ignored rather than clamped or turned into no selection, so A
    // stays selected.
    collection.setGradientIndex(7);
    EXPECT_EQ(TitleOf(collection.selectedGradient()), QStringLiteral("A"));
    TGradient stranger(fctIndexedColor);
    // A gradient that the collection does not hold and a null pointer are both refused; neither
    // clears the selection.
    collection.setSelectedGradient(&stranger);
    collection.setSelectedGradient(nullptr);
    EXPECT_EQ(TitleOf(collection.selectedGradient()), QStringLiteral("A"));

    // Removing the selected B hands the selection to C, which moves from index 2 into the freed
    // index 1.
    collection.setGradientIndex(1);
    collection.removeGradient(collection.getGradient(1));
    EXPECT_EQ(TitleOf(collection.selectedGradient()), QStringLiteral("C"));
    // Removal of a gradient from elsewhere leaves the count at 2.
    collection.removeGradient(&stranger);
    EXPECT_EQ(collection.getCount(), 2);
    // A sits before the selected C, so C slides from index 1 to 0. The selection has to follow the
    // gradient, not the old number.
    collection.removeGradient(collection.getGradient(0));
    EXPECT_EQ(TitleOf(collection.selectedGradient()), QStringLiteral("C"));
    // With the last gradient gone there is nothing to hand the selection to, and a later step has
    // to cope with a count of zero.
    collection.removeGradient(collection.getGradient(0));
    EXPECT_EQ(collection.selectedGradient(), nullptr);
    EXPECT_TRUE(collection.isEmpty());
    collection.selectNextGradient(true);
    EXPECT_EQ(collection.selectedGradient(), nullptr);
}

TEST(GradientCollection, LookupsByIdentifier)
{
    TGradientCollection collection(fctIndexedColor);
    AddThree(collection);
    TGradient* second = collection.getGradient(1);
    EXPECT_EQ(collection.getGradientById(second->id()), second);
    // Identifiers are compared case sensitively, so the lower-case spelling finds nothing.
    EXPECT_EQ(collection.getGradientById(second->id().toLower()), nullptr);
    EXPECT_EQ(collection.getGradientPosition(second), 1);
    TGradient stranger(fctIndexedColor);
    // An unknown gradient answers position 0, not -1, so a caller cannot tell it from the first
    // gradient by this result alone.
    EXPECT_EQ(collection.getGradientPosition(&stranger), 0);
    // Once it carries the third gradient's identifier the outsider is found at position 2: the
    // lookup compares identifiers, not addresses.
    stranger.setId(collection.getGradient(2)->id());
    EXPECT_EQ(collection.getGradientPosition(&stranger), 2);
}

// The two collections have different plane types on purpose, to show which parts of the source are
// taken over.
TEST(GradientCollection, AssignCopiesGradientsAndSelection)
{
    TGradientCollection source(fctAlpha);
    AddThree(source);
    source.getGradient(2)->setRange(4, 1);
    source.setGradientIndex(2);
    TGradientCollection copy(fctIndexedColor);
    // This gradient has to vanish in the assignment; if assign appended, the count would be 4
    // instead of 3.
    copy.addGradient();
    copy.assign(source);
    // The collection keeps its own plane type while the copied gradients bring theirs along.
    EXPECT_EQ(copy.planeType(), fctIndexedColor);
    EXPECT_EQ(copy.getGradient(0)->planeType(), fctAlpha);
    ASSERT_EQ(copy.getCount(), 3);
    // The selection is carried over by position and points at the copy's own gradient, not into
    // the source.
    EXPECT_EQ(copy.selectedGradient(), copy.getGradient(2));
    // Copies get new identifiers, and equals still holds, so it takes neither identifiers nor the
    // collection's plane type into account.
    EXPECT_NE(copy.getGradient(2)->id(), source.getGradient(2)->id());
    EXPECT_TRUE(copy.equals(source));
    // One differing speed, 1 against the default 25, is enough for inequality; the removal below
    // then makes the counts differ too, 2 against 3.
    copy.getGradient(0)->speed = 1;
    EXPECT_FALSE(copy.equals(source));
    copy.removeGradient(copy.getGradient(0));
    EXPECT_FALSE(copy.equals(source));
}

TEST(GradientCollection, QuestionsAboutAllGradients)
{
    TGradientCollection collection(fctIndexedColor);
    AddThree(collection);
    EXPECT_FALSE(collection.hasGradientWithColorCycling());
    EXPECT_FALSE(collection.hasGradientWithMultiShade());

    TGradient* first = collection.getGradient(0);
    // Cycling takes three things together: a range, cycleEnabled and a speed other than 0. The
    // test switches one at a time.
    first->setRange(1, 3);
    first->cycleEnabled = true;
    first->speed = 0;
    EXPECT_FALSE(collection.hasGradientWithColorCycling());
    first->speed = 5;
    EXPECT_TRUE(collection.hasGradientWithColorCycling());
    // The slots now read 1, 9, 3, which is no run of neighbouring indexes, so the gradient stops
    // counting as cycling although its flag and speed are still set.
    first->getSlot(1)->paletteIndex = 9;
    first->updateSlotLinks();
    EXPECT_FALSE(collection.hasGradientWithColorCycling());

    TGradient* third = collection.getGradient(2);
    third->setRange(9, 12);
    // The third gradient holds 9, 10, 11, 12 but is skipped until multiShadeEnabled is set.
    EXPECT_EQ(collection.findFirstMultiShadeGradientWithColor(9), nullptr);
    third->multiShadeEnabled = true;
    EXPECT_TRUE(collection.hasGradientWithMultiShade());
    EXPECT_EQ(collection.findFirstMultiShadeGradientWithColor(9), third);
    // Both gradients now hold index 9, the first one through its changed slot, and the earlier one
    // in the collection wins.
    first->multiShadeEnabled = true;
    EXPECT_EQ(collection.findFirstMultiShadeGradientWithColor(9), first);
    EXPECT_EQ(collection.findFirstMultiShadeGradientWithColor(200), nullptr);
}

TEST(GradientCollection, UpdateGradientsRecomputesEveryGradient)
{
    TGradientCollection collection(fctIndexedColor);
    for (int32_t i = 0; i < 2; ++i) {
        TGradient* gradient = collection.addGradient();
        // Two keys around one automatic slot. The links are rebuilt after the loop because they
        // depend on the key flags, which are set only after addSlot returns.
        for (int32_t index : {10, -1, 30}) {
            TGradientSlot* slot = gradient->addSlot();
            slot->paletteIndex = index;
            slot->isKeyIndex = index >= 0;
        }
        gradient->updateSlotLinks();
    }
    collection.updateGradients(GrayTable());
    for (const auto& gradient : collection.gradients()) {
        EXPECT_FALSE(gradient->calculationRequired());
        EXPECT_EQ(gradient->getSlot(1)->paletteIndex, 20);
    }
}

TEST(GradientCollection, SavesEmptyCollection)
{
    TMemIniFile ini(QString{});
    TGradientCollection collection(fctIndexedColor);
    collection.save(ini, Section);
    // Count and selection are written even when there are no gradients; no selection is stored as
    // -1.
    EXPECT_EQ(KeysOf(ini), (QStringList{QStringLiteral("gradient.count"), QStringLiteral("gradient.selected")}));
    EXPECT_EQ(ini.ReadString(Section, QStringLiteral("gradient.count"), {}), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString(Section, QStringLiteral("gradient.selected"), {}), QStringLiteral("-1"));
    TGradientCollection loaded(fctIndexedColor);
    // The gradient already present shows that load replaces the content instead of adding to it.
    loaded.addGradient();
    loaded.load(ini, Section);
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_EQ(loaded.selectedGradient(), nullptr);
}

TEST(GradientCollection, SavesRangeGradientAsItsEnds)
{
    TMemIniFile ini(QString{});
    TGradientCollection collection(fctAlpha);
    TGradient* gradient = collection.addGradient();
    gradient->setRange(9, 6);
    gradient->title = QStringLiteral("Fade");
    gradient->speed = 7;
    gradient->cycleEnabled = true;
    collection.setGradientIndex(0);
    collection.save(ini, Section);

    // The collection's own keys come first, then those of gradient 0. A range stores just its two
    // ends, so neither a size nor slot keys appear, and the alpha plane puts its own prefix before
    // each key.
    const QStringList expectedKeys = {
        "alpha-gradient.count",           "alpha-gradient.selected",       "alpha-gradient_0.isRange",
        "alpha-gradient_0.speed",         "alpha-gradient_0.multiShadeEnabled", "alpha-gradient_0.cycleEnabled",
        "alpha-gradient_0.title",         "alpha-gradient_0.rangeStart",   "alpha-gradient_0.rangeEnd"};
    EXPECT_EQ(KeysOf(ini), expectedKeys);
    // A missing key reads as an empty text and so fails the comparisons below.
    auto value = [&](const char* key) { return ini.ReadString(Section, QString::fromLatin1(key), {}); };
    EXPECT_EQ(value("alpha-gradient_0.isRange"), QStringLiteral("1"));
    EXPECT_EQ(value("alpha-gradient_0.rangeStart"), QStringLiteral("9"));
    EXPECT_EQ(value("alpha-gradient_0.rangeEnd"), QStringLiteral("6"));
    EXPECT_EQ(value("alpha-gradient_0.cycleEnabled"), QStringLiteral("1"));
    EXPECT_EQ(value("alpha-gradient_0.multiShadeEnabled"), QStringLiteral("0"));

    // The colour plane reads its own keys only.
    TGradientCollection colorPlane(fctIndexedColor);
    colorPlane.load(ini, Section);
    EXPECT_TRUE(colorPlane.isEmpty());

    TGradientCollection loaded(fctAlpha);
    loaded.load(ini, Section);
    ASSERT_EQ(loaded.getCount(), 1);
    EXPECT_TRUE(loaded.equals(collection));
    // The four slots are rebuilt from the stored ends 9 and 6, including the falling direction.
    EXPECT_EQ(IndexesOf(*loaded.getGradient(0)), (std::vector<int32_t>{9, 8, 7, 6}));
    EXPECT_EQ(loaded.selectedGradient(), loaded.getGradient(0));
}

TEST(GradientCollection, SavesOtherGradientsSlotBySlot)
{
    TMemIniFile ini(QString{});
    TGradientCollection collection(fctIndexedColor);
    // Gradient 0 is a range and gradient 1 is not, so one file holds both ways of saving.
    collection.addGradient()->setRange(1, 2);
    TGradient* gradient = collection.addGradient();
    for (int32_t index : {10, -1, 30}) {
        TGradientSlot* slot = gradient->addSlot();
        slot->paletteIndex = index;
        slot->isKeyIndex = index >= 0;
    }
    gradient->updateSlotLinks();
    gradient->multiShadeEnabled = true;
    collection.setGradientIndex(1);
    collection.save(ini, Section);

    auto value = [&](const char* key) { return ini.ReadString(Section, QString::fromLatin1(key), {}); };
    EXPECT_EQ(value("gradient.selected"), QStringLiteral("1"));
    EXPECT_EQ(value("gradient_1.isRange"), QStringLiteral("0"));
    EXPECT_EQ(value("gradient_1.size"), QStringLiteral("3"));
    // No update has run before saving, so the automatic slot is stored with index -1 and a cleared
    // key flag.
    EXPECT_EQ(value("gradient_1.slot_1.paletteIndex"), QStringLiteral("-1"));
    EXPECT_EQ(value("gradient_1.slot_1.keyIndex"), QStringLiteral("0"));
    EXPECT_EQ(value("gradient_1.slot_2.keyIndex"), QStringLiteral("1"));
    // The two layouts exclude each other: a slot-by-slot gradient has no rangeStart, and a range
    // has no size.
    EXPECT_FALSE(ini.ValueExists(Section, QStringLiteral("gradient_1.rangeStart")));
    EXPECT_FALSE(ini.ValueExists(Section, QStringLiteral("gradient_0.size")));

    TGradientCollection loaded(fctIndexedColor);
    loaded.load(ini, Section);
    EXPECT_TRUE(loaded.equals(collection));
    EXPECT_EQ(loaded.selectedGradient(), loaded.getGradient(1));
    TGradient* read = loaded.getGradient(1);
    // Load rebuilds the slot links at once but leaves the colours to be calculated, because it has
    // no palette; updateGradients then turns 10, -1, 30 into 10, 20, 30.
    EXPECT_TRUE(read->calculationRequired());
    EXPECT_EQ(read->getSlot(1)->previousKeySlot, read->getSlot(0));
    loaded.updateGradients(GrayTable());
    EXPECT_EQ(IndexesOf(*read), (std::vector<int32_t>{10, 20, 30}));
}

TEST(GradientCollection, SmallGradientsSurviveTheRoundTrip)
{
    // An empty gradient and a lone automatic slot count as ranges but have no
    // ends to save; they must come back as they were.
    TMemIniFile ini(QString{});
    TGradientCollection collection(fctIndexedColor);
    collection.addGradient();
    collection.addGradient()->addSlot();
    // Equal ends give a single key slot, which is a genuine range with something to save, unlike
    // the two gradients before it.
    collection.addGradient()->setRange(200, 200);
    collection.save(ini, Section);
    TGradientCollection loaded(fctIndexedColor);
    loaded.load(ini, Section);
    ASSERT_EQ(loaded.getCount(), 3);
    EXPECT_TRUE(loaded.getGradient(0)->isEmpty());
    ASSERT_EQ(loaded.getGradient(1)->getLength(), 1);
    EXPECT_FALSE(loaded.getGradient(1)->getSlot(0)->isKeyIndex);
    EXPECT_EQ(IndexesOf(*loaded.getGradient(2)), (std::vector<int32_t>{200}));
    EXPECT_TRUE(loaded.equals(collection));
}

// Hand-written keys cover values that save would not produce: missing entries, text in place of a
// number, and numbers out of range.
TEST(GradientCollection, LoadUsesDefaultsAndChecksValues)
{
    TMemIniFile ini(QString{});
    ini.WriteString(Section, QStringLiteral("gradient.count"), QStringLiteral("3"));
    // Only indexes 0 to 2 exist, so a stored 5 ends as no selection.
    ini.WriteString(Section, QStringLiteral("gradient.selected"), QStringLiteral("5"));
    // A flag of 2 still counts as set. The start 300 is reduced to a byte, 300 - 256 = 44, so the
    // range runs 44, 45, 46.
    ini.WriteString(Section, QStringLiteral("gradient_0.isRange"), QStringLiteral("2"));
    ini.WriteString(Section, QStringLiteral("gradient_0.rangeStart"), QStringLiteral("300"));
    ini.WriteString(Section, QStringLiteral("gradient_0.rangeEnd"), QStringLiteral("46"));
    // Without an isRange key the gradient is read slot by slot. The unreadable speed falls back to
    // 25, and slot 0 stays a key even though its missing index becomes -1.
    ini.WriteString(Section, QStringLiteral("gradient_1.size"), QStringLiteral("2"));
    ini.WriteString(Section, QStringLiteral("gradient_1.speed"), QStringLiteral("fast"));
    ini.WriteString(Section, QStringLiteral("gradient_1.slot_0.keyIndex"), QStringLiteral("1"));
    // Two thousand million slots would exhaust memory if each were created; the check at the end
    // allows at most 4096.
    ini.WriteString(Section, QStringLiteral("gradient_2.size"), QStringLiteral("2000000000"));
    TGradientCollection loaded(fctIndexedColor);
    loaded.load(ini, Section);
    ASSERT_EQ(loaded.getCount(), 3);
    EXPECT_EQ(loaded.selectedGradient(), nullptr);
    EXPECT_EQ(IndexesOf(*loaded.getGradient(0)), (std::vector<int32_t>{44, 45, 46}));
    const TGradient* second = loaded.getGradient(1);
    EXPECT_EQ(second->speed, 25);
    EXPECT_EQ(second->title, QString());
    EXPECT_EQ(IndexesOf(*second), (std::vector<int32_t>{-1, -1}));
    EXPECT_TRUE(second->getSlot(0)->isKeyIndex);
    EXPECT_FALSE(second->getSlot(1)->isKeyIndex);
    // An absurd slot count from a damaged file is not trusted.
    EXPECT_LE(loaded.getGradient(2)->getLength(), 4096);
}

TEST(GradientCollection, LoadsAndSavesThroughAnyIniClass)
{
    // The settings store's registry-like keys instead of an in-memory INI file.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Redirects the store into the temporary folder, so the keys written here stay apart from real
    // settings.
    TSettingsStore::setRootFolder(root.path());
    TGradientCollection collection(fctAlpha);
    // One range and one slot-by-slot gradient send both ways of saving through the registry-like
    // class.
    collection.addGradient()->setRange(3, 5);
    TGradient* gradient = collection.addGradient();
    for (int32_t index : {10, -1, 30}) {
        TGradientSlot* slot = gradient->addSlot();
        slot->paletteIndex = index;
        slot->isKeyIndex = index >= 0;
    }
    gradient->updateSlotLinks();
    // The equals sign separates key and value in INI text, so a title containing one, with spaces
    // around it, has to come back whole.
    gradient->title = QStringLiteral("Sky = blue");
    collection.setGradientIndex(1);
    {
        // The inner scope ends the writer's life before the cache is dropped and a second object
        // opens the same path.
        TRegIniFile reg(QStringLiteral("\\Software\\Velnara\\Tessary 8\\Preferences"));
        collection.save(reg, Section);
        EXPECT_EQ(reg.ReadString(Section, QStringLiteral("alpha-gradient_1.slot_1.paletteIndex"), {}),
                  QStringLiteral("-1"));
    }
    TSettingsStore::discardCache();
    // Declared const because loading needs read access only.
    const TRegIniFile reg(QStringLiteral("\\Software\\Velnara\\Tessary 8\\Preferences"));
    TGradientCollection loaded(fctAlpha);
    loaded.load(reg, Section);
    EXPECT_TRUE(loaded.equals(collection));
    EXPECT_EQ(loaded.selectedGradient(), loaded.getGradient(1));
    // The root folder is static and outlives this test, so it is pointed away from the folder
    // holding these keys before the test returns.
    TSettingsStore::setRootFolder(root.filePath(QStringLiteral("unused")));
}
