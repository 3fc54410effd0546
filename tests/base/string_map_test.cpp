/*
 * Tests TStringMap, a list of QString pairs kept sorted by key, and its text file form with one
 * key=value line per entry. The first tests work in memory only: order, replacement, deletion by
 * an empty value, lookup by index and search by value. Those on the StringMapFile fixture save and
 * load in a temporary folder, often comparing the raw bytes or reading back into a second map.
 * Both save and load return an error text, where an empty string means success, so that result is
 * checked before the contents.
 */
#include "base/string_map.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

#include "support/file_size_limit.h"

namespace {

// Collects the keys in index order, so one comparison checks the contents and the sorting
// together.
QStringList Keys(const TStringMap& map)
{
    QStringList keys;
    for (int32_t i = 0; i < map.getNumberOfItems(); ++i)
        keys.append(map.getKey(i));
    return keys;
}

// GoogleTest builds a new fixture for each test, so files from one test cannot affect another.
class StringMapFile : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // Writes the bytes unchanged, without text mode. The QFile is closed on return, so the data is
    // on file before the name is used; a second call in one test replaces the same file.
    QString writeRaw(const QByteArray& bytes) const
    {
        const QString name = path(QStringLiteral("raw.lang"));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return name;
    }

    // Opened without text mode, so line ends show up as the exact bytes that were written.
    QByteArray readRaw(const QString& name) const
    {
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Deletes the folder with its files when the fixture is destroyed.
    QTemporaryDir dir;
};

} // namespace

TEST(StringMap, KeysAreSortedOrdinallyAndCaseSensitively)
{
    TStringMap map;
    // The last key is U+00E9 in UTF-8. By code unit the order is the empty key, upper case from
    // 0x41, lower case from 0x61, then 0xE9.
    for (const char* key : {"b", "a", "ab", "B", "", "A", "\xc3\xa9"})
        map.put(QString::fromUtf8(key), QStringLiteral("v"));
    EXPECT_EQ(Keys(map), (QStringList{"", "A", "B", "a", "ab", "b", QString::fromUtf8("\xc3\xa9")}));

    // UTF-16 code units, not code points: a surrogate pair sorts before U+FFFD.
    TStringMap wide;
    wide.put(QString(QChar(0xFFFD)), QStringLiteral("1"));
    // U+1F600 is stored as a surrogate pair that starts with 0xD83D, which is below 0xFFFD.
    wide.put(QString::fromUcs4(U"\U0001F600"), QStringLiteral("2"));
    EXPECT_EQ(wide.getValue(0), QStringLiteral("2"));
}

TEST(StringMap, PutInsertsReplacesAndDeletes)
{
    TStringMap map;
    map.put(QStringLiteral("k"), QStringLiteral("one"));
    map.put(QStringLiteral("k"), QStringLiteral("two"));
    map.put(QStringLiteral("other"), QStringLiteral("x"));
    EXPECT_EQ(map.getNumberOfItems(), 2);
    EXPECT_EQ(map.get(QStringLiteral("k")), QStringLiteral("two"));

    // An empty value removes the key, so the map cannot hold an entry without a value, and get
    // answers an empty string for a missing key.
    map.put(QStringLiteral("k"), QString());
    EXPECT_EQ(map.getNumberOfItems(), 1);
    EXPECT_EQ(map.get(QStringLiteral("k")), QString());

    map.put(QStringLiteral("absent"), QString());
    EXPECT_EQ(map.getNumberOfItems(), 1);

    map.clear();
    EXPECT_EQ(map.getNumberOfItems(), 0);
}

TEST(StringMap, ManyKeysStayFindable)
{
    TStringMap map;
    // Adds every third number in falling order, so insertion order differs from the sorted one;
    // the numbers between must not be found.
    for (int i = 999; i >= 0; i -= 3)
        map.put(QString::number(i), QString::number(i * 2));
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(map.get(QString::number(i)), i % 3 == 0 ? QString::number(i * 2) : QString()) << i;
    // Strictly ascending, which rules out duplicate keys as well.
    for (int32_t i = 1; i < map.getNumberOfItems(); ++i)
        EXPECT_LT(map.getKey(i - 1), map.getKey(i));
}

TEST(StringMap, IndexOutsideTheListThrows)
{
    TStringMap map;
    map.put(QStringLiteral("a"), QStringLiteral("1"));
    // With one entry the only valid index is 0; the count itself is already outside.
    EXPECT_THROW(map.getKey(1), std::out_of_range);
    EXPECT_THROW(map.getValue(-1), std::out_of_range);
}

TEST(StringMap, GetKeyByValueScansFromTheGivenIndex)
{
    TStringMap map;
    map.put(QStringLiteral("a"), QStringLiteral("x"));
    map.put(QStringLiteral("b"), QStringLiteral("y"));
    map.put(QStringLiteral("c"), QStringLiteral("x"));

    // The index goes in as the start of the scan and comes out as the position of the match, or -1
    // if there is none.
    int32_t idx = 0;
    EXPECT_EQ(map.getKeyByValue(idx, QStringLiteral("x")), QStringLiteral("a"));
    EXPECT_EQ(idx, 0);
    // The scan includes its start index, so without this step it would return the same entry
    // again.
    ++idx;
    EXPECT_EQ(map.getKeyByValue(idx, QStringLiteral("x")), QStringLiteral("c"));
    EXPECT_EQ(idx, 2);
    ++idx;
    EXPECT_EQ(map.getKeyByValue(idx, QStringLiteral("x")), QString());
    EXPECT_EQ(idx, -1);
    // A start beyond the end counts as no match, where getKey would throw.
    idx = 10;
    EXPECT_EQ(map.getKeyByValue(idx, QStringLiteral("y")), QString());
    EXPECT_EQ(idx, -1);
}

TEST(StringMap, IncludePutsEveryEntry)
{
    TStringMap map;
    map.put(QStringLiteral("a"), QStringLiteral("1"));
    map.put(QStringLiteral("b"), QStringLiteral("2"));
    TStringMap other;
    other.put(QStringLiteral("b"), QStringLiteral("3"));
    other.put(QStringLiteral("c"), QStringLiteral("4"));
    map.include(other);
    EXPECT_EQ(Keys(map), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(map.get(QStringLiteral("b")), QStringLiteral("3"));
}

TEST_F(StringMapFile, SaveWritesSortedCrLfLinesAndLoadReadsThemBack)
{
    TStringMap map;
    map.put(QStringLiteral("z"), QStringLiteral("last"));
    // The line break in the value is written as the four characters \r\n, which keeps the entry on
    // one line.
    map.put(QStringLiteral("two lines"), QStringLiteral("first\r\nsecond"));
    // Blanks are not trimmed, and the equals sign in the value survives because loading splits at
    // the first one.
    map.put(QStringLiteral(" spaced "), QStringLiteral(" = kept "));
    const QString name = path(QStringLiteral("map.lang"));
    ASSERT_EQ(map.save(name), QString());
    EXPECT_EQ(readRaw(name), QByteArray(" spaced = = kept \r\ntwo lines=first\\r\\nsecond\r\nz=last\r\n"));

    TStringMap loaded;
    ASSERT_EQ(loaded.load(name), QString());
    EXPECT_EQ(Keys(loaded), Keys(map));
    for (int32_t i = 0; i < map.getNumberOfItems(); ++i)
        EXPECT_EQ(loaded.getValue(i), map.getValue(i));
}

TEST_F(StringMapFile, SaveCutShortByAFullDiskIsReportedAndKeepsTheOldFile)
{
    using namespace file_size_limit;
    const QString name = path(QStringLiteral("map.lang"));
    TStringMap map;
    map.put(QStringLiteral("k"), QStringLiteral("old"));
    ASSERT_EQ(map.save(name), QString());
    for (int32_t i = 0; i < 200; ++i)
        map.put(QStringLiteral("key%1").arg(i), QStringLiteral("a value of some length"));
    // A full save to a second file gives the length from which the limits are derived. It is
    // removed before the snapshot, so it cannot disturb the comparison.
    const QString probe = path(QStringLiteral("probe.lang"));
    ASSERT_EQ(map.save(probe), QString());
    const qint64 fullLength = readRaw(probe).size();
    QFile::remove(probe);
    const auto before = FolderSnapshot(dir.path());
    for (const rlim_t limit : LimitsBelow(fullLength)) {
        SCOPED_TRACE(testing::Message() << "limit " << limit);
        // Turns the text from save into an outcome code; an empty text under a limit would mean
        // that a truncated save passed for a good one.
        const int outcome =
            RunWithFileSizeLimit(limit, [&] { return map.save(name).isEmpty() ? ReportedSuccess : ReportedError; });
        EXPECT_EQ(outcome, ReportedError);
        EXPECT_EQ(FolderSnapshot(dir.path()), before);
    }
}

TEST_F(StringMapFile, LoneLineBreaksDoNotSurviveARoundTrip)
{
    // Only the pair CR LF is escaped. A single one goes out as it is and ends the line on loading,
    // so "a" is kept and "b" becomes a line of its own.
    for (const QString& value : {QStringLiteral("a\rb"), QStringLiteral("a\nb")}) {
        TStringMap map;
        map.put(QStringLiteral("k"), value);
        const QString name = path(QStringLiteral("lone.lang"));
        ASSERT_EQ(map.save(name), QString());
        TStringMap loaded;
        ASSERT_EQ(loaded.load(name), QString());
        EXPECT_EQ(loaded.get(QStringLiteral("k")), QStringLiteral("a"));
        EXPECT_EQ(loaded.getNumberOfItems(), 1) << "the rest of the line has no '='";
    }
}

TEST_F(StringMapFile, ByteOrderMarksAtTheStartOfKeysSurviveARoundTrip)
{
    const QString bom(QChar::ByteOrderMark);
    // In the first two sets the mark opens the file, where it could be taken for a signature; in
    // the third, "a" sorts first and the marks come later.
    const QList<QStringList> keySets = {{bom + QStringLiteral("first")},
                                        {bom, QString(QChar(0xFF21))}, // the bare mark sorts first
                                        {QStringLiteral("a"), bom + bom + QStringLiteral("b")}};
    for (const QStringList& keys : keySets) {
        TStringMap map;
        for (const QString& key : keys)
            map.put(key, QStringLiteral("v") + key);
        const QString name = path(QStringLiteral("bom.lang"));
        ASSERT_EQ(map.save(name), QString());
        TStringMap loaded;
        ASSERT_EQ(loaded.load(name), QString());
        EXPECT_EQ(Keys(loaded), Keys(map));
        for (const QString& key : keys)
            EXPECT_EQ(loaded.get(key), QStringLiteral("v") + key);
    }
    // A file an editor saved with a signature: the first key comes without it.
    TStringMap edited;
    // EF BB BF is the byte order mark in UTF-8.
    ASSERT_EQ(edited.load(writeRaw("\xEF\xBB\xBFkey=value\r\n")), QString());
    EXPECT_EQ(Keys(edited), QStringList{QStringLiteral("key")});
}

TEST_F(StringMapFile, LoadSplitsAtTheFirstEqualsSignAndMergesIntoTheMap)
{
    // One line for each case: a second equals sign, no separator, an empty key, an empty value,
    // and a repeated key, where the last line wins. The single LF ends a line too.
    const QString name = writeRaw("a=b=c\r\nno separator\r\n=empty key\r\nremoved=\r\nlater=1\nlater=2\r\n");
    TStringMap map;
    // Loading does not clear the map first: this entry goes because the file gives it an empty
    // value, while "kept" stays because the file does not mention it.
    map.put(QStringLiteral("removed"), QStringLiteral("before"));
    map.put(QStringLiteral("kept"), QStringLiteral("yes"));
    ASSERT_EQ(map.load(name), QString());
    EXPECT_EQ(map.get(QStringLiteral("a")), QStringLiteral("b=c"));
    EXPECT_EQ(map.get(QString()), QStringLiteral("empty key"));
    EXPECT_EQ(map.get(QStringLiteral("removed")), QString());
    EXPECT_EQ(map.get(QStringLiteral("later")), QStringLiteral("2"));
    EXPECT_EQ(map.get(QStringLiteral("kept")), QStringLiteral("yes"));
    EXPECT_EQ(Keys(map), (QStringList{"", "a", "kept", "later"}));
}

TEST_F(StringMapFile, FailuresNameTheFileAndLeaveTheMapAlone)
{
    TStringMap map;
    map.put(QStringLiteral("k"), QStringLiteral("v"));
    const QString missing = path(QStringLiteral("missing.lang"));
    const QString error = map.load(missing);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.endsWith(QLatin1Char('(') + missing + QLatin1Char(')'))) << error.toStdString();
    EXPECT_EQ(map.getNumberOfItems(), 1);

    // The parent folders do not exist, so the file cannot be created.
    const QString unwritable = path(QStringLiteral("no/such/folder/out.lang"));
    const QString saveError = map.save(unwritable);
    EXPECT_TRUE(saveError.endsWith(QLatin1Char('(') + unwritable + QLatin1Char(')'))) << saveError.toStdString();
    // Some message has to stand before the bracketed path.
    EXPECT_FALSE(saveError.startsWith(QLatin1Char('(')));
}
