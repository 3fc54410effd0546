/*
 * Pins down how INI text is parsed, looked up, changed and written back, from the integer parser
 * and the hashed line list up to whole files on disk. The file tests share a fixture that gives
 * each test its own temporary folder, puts raw bytes there, loads them through the INI class and
 * compares either the answers in memory or the bytes after saving. Some tests skip the disk and
 * feed lines straight into an object built with an empty path. Changes stay in memory until
 * UpdateFile, which returns an error text that is empty on success.
 */
#include "core/ini_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test
{
protected:
    QString path(const QString& name = QStringLiteral("test.ini")) const { return folder.filePath(name); }

    // The assertion inside this helper ends only the helper, so a test whose file could not be
    // opened carries on. The QFile closes at the end of the scope, which puts the bytes on disk
    // before a test opens the same path for reading.
    void writeBytes(const QByteArray& bytes, const QString& name = QStringLiteral("test.ini")) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that cannot be opened and an empty file both give an empty array, so comparisons here
    // should expect some content.
    QByteArray readBytes(const QString& name = QStringLiteral("test.ini")) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // GoogleTest builds a new fixture for each test, so no test sees files left by another; the
    // destructor removes the folder.
    QTemporaryDir folder;
};

TEST(IniIntegerParse, AcceptsDecimalAndHexForms)
{
    struct Case
    {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Hex text is taken as a 32-bit pattern, so "$FFFFFFFF" gives -1, while "$100000000" needs a
    // 33rd bit and fails. Decimal text must fit the signed range: 2147483648 is one too many. A
    // leading blank is accepted but a trailing one is not, and a prefix without digits is no
    // number.
    const Case cases[] = {
        {"42", true, 42},          {"-17", true, -17},        {" 8", true, 8},
        {"$1F", true, 31},         {"0x1f", true, 31},        {"$FFFFFFFF", true, -1},
        {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},  {"$100000000", false, 0},  {"abc", false, 0},
        {"", false, 0},            {"12a", false, 0},         {"$", false, 0},
        {"1.5", false, 0},         {"8 ", false, 0},
    };
    for (const Case& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(TryParseIniInteger(QString::fromLatin1(c.text), value), c.ok) << c.text;
        // The output is compared only after success; what a failed parse leaves in it is not fixed
        // here.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Lookups between appends use hashes kept current by the appends; they must
// answer what a list rebuilt from the same lines answers, the earliest of
// duplicates (in any letter case) winning.
TEST(HashedStringList, AppendsAfterLookupsAnswerLikeARebuiltList)
{
    const QStringList lines{"Alpha=1", "beta=2", "ALPHA=3", "no equals", "alpha=1", "=empty name",
                            "gamma=", "Beta=2", "ß=4", "SS=5"};
    for (TIniCaseRule rule : {icrCaseSensitive, icrIgnoreCase, icrIgnoreAsciiCase}) {
        SCOPED_TRACE(rule);
        THashedStringList appended;
        appended.setCaseRule(rule);
        for (const QString& line : lines) {
            appended.add(line);
            // The fresh list is filled in one go and builds its lookup from all the lines at once,
            // which makes it the reference. Probing after each append matters: the next append
            // then meets hashes that are already in use and has to extend them correctly.
            THashedStringList rebuilt;
            rebuilt.setCaseRule(rule);
            rebuilt.assign(appended.lines());
            for (const QString& probe : lines) {
                const QString name = THashedStringList::nameOf(probe);
                ASSERT_EQ(appended.indexOfName(name), rebuilt.indexOfName(name)) << probe.toStdString();
                // Lowering turns "Alpha=1" into "alpha=1", which is also a later line of its own,
                // so the case rule decides which index is right.
                ASSERT_EQ(appended.indexOf(probe.toLower()), rebuilt.indexOf(probe.toLower())) << probe.toStdString();
            }
        }
    }

    // Writing by name replaces the earliest line of the name in place; a name
    // holding "=" is appended and known by its part before the "=".
    THashedStringList written;
    for (const auto& [name, value] : {std::pair{"Key", "1"}, {"other", "2"}, {"KEY", "3"}, {"a=b", "4"}, {"A", "5"}})
        written.setValue(QString::fromLatin1(name), QString::fromLatin1(value));
    // "KEY" overwrites "Key=1" at index 0, spelling included. Writing "a=b" appends "a=b=4", whose
    // name reads back as "a", so the write to "A" replaces that line with "A=5".
    EXPECT_EQ(written.lines(), QStringList({"KEY=3", "other=2", "A=5"}));
}

TEST_F(IniFileTest, TrimsNamesAndValuesAndMatchesCaseInsensitively)
{
    writeBytes("[a]\r\n  key =  v  \r\n");
    TMemIniFile ini(path(), QStringConverter::Utf8);
    EXPECT_EQ(ini.ReadString("A", "KEY", "default"), "v");
    ASSERT_TRUE(ini.UpdateFile().isEmpty());
    // Saving normalises the text: the UTF-8 mark comes first, blanks around name and value are
    // gone, and an empty line closes the section.
    EXPECT_EQ(readBytes(), QByteArray("\xEF\xBB\xBF[a]\r\nkey=v\r\n\r\n"));
}

TEST_F(IniFileTest, DuplicateSectionsAreKeptAndTheFirstWins)
{
    writeBytes("[a]\nx=1\n[b]\ny=2\n[a]\nx=3\nz=4\n");
    TMemIniFile ini(path());
    EXPECT_EQ(ini.ReadString("a", "x", ""), "1");
    EXPECT_EQ(ini.ReadString("a", "z", "none"), "none");
    // The new key goes to the end of the first [a]; the second [a] keeps its own lines and stays
    // unreachable by name, which is why "z" read as missing.
    ini.WriteString("a", "w", "5");
    QStringList lines;
    ini.GetStrings(lines);
    EXPECT_EQ(lines, QStringList({"[a]", "x=1", "w=5", "", "[b]", "y=2", "", "[a]", "x=3", "z=4", ""}));
}

TEST_F(IniFileTest, DuplicateKeysReadTheFirstAndWritesReplaceInPlace)
{
    writeBytes("[s]\nk=first\nk=second\nother=1\n");
    TMemIniFile ini(path());
    EXPECT_EQ(ini.ReadString("s", "k", ""), "first");
    ini.WriteString("s", "other", "2");
    ini.WriteString("s", "other", "3");
    QStringList values;
    ini.ReadSectionValues("s", values);
    // Only the line being written changes. The second "k" survives although lookups by name never
    // return it.
    EXPECT_EQ(values, QStringList({"k=first", "k=second", "other=3"}));
}

TEST_F(IniFileTest, ParsingDropsCommentsLeadingLinesAndKeepsLinesWithoutEquals)
{
    TMemIniFile ini{QString()};
    ini.SetStrings({"orphan=1", "; comment", "[ s ]", "plain line", "", "k=v"});
    QStringList names;
    ini.ReadSection("s", names);
    // "orphan=1" precedes any header and is dropped, as are the comment and the blank line. "plain
    // line" stays and is listed with an empty name. The blanks inside "[ s ]" are not part of the
    // section name.
    EXPECT_EQ(names, QStringList({"", "k"}));
    EXPECT_EQ(ini.ReadString("s", "k", ""), "v");
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, QStringList({"s"}));
}

TEST_F(IniFileTest, EmptyValueIsNotTheDefaultAndEmptySectionDoesNotExist)
{
    TMemIniFile ini{QString()};
    ini.SetStrings({"[empty]", "[s]", "k="});
    EXPECT_EQ(ini.ReadString("s", "k", "default"), "");
    // A header with no lines below it does not count as an existing section.
    EXPECT_FALSE(ini.SectionExists("empty"));
    EXPECT_TRUE(ini.SectionExists("S"));
    EXPECT_TRUE(ini.ValueExists("s", "K"));
    EXPECT_FALSE(ini.ValueExists("s", "missing"));
}

TEST_F(IniFileTest, WriteSectionValuesKeepsPositionAndLeavesModifiedFlag)
{
    TMemIniFile ini{QString()};
    ini.SetStrings({"[a]", "x=1", "[b]", "y=2"});
    TMemIniFile fresh(path());
    fresh.WriteSectionValues("a", {"p=1"});
    // This call replaces a section's lines without raising the modified flag, so a caller that
    // saves only when isModified is true would miss the change.
    EXPECT_FALSE(fresh.isModified());
    ini.WriteSectionValues("a", {"p=1", "q=2"});
    ini.WriteSectionValues("c", {"r=3"});
    QStringList sections;
    ini.ReadSections(sections);
    // "a" gets new contents but keeps its place before "b", and the unknown "c" is added at the
    // end.
    EXPECT_EQ(sections, QStringList({"a", "b", "c"}));
    EXPECT_EQ(ini.ReadString("a", "q", ""), "2");
    EXPECT_EQ(ini.ReadString("a", "x", "gone"), "gone");
}

TEST_F(IniFileTest, ByteOrderMarkIsOptionalOnReadAndAlwaysWritten)
{
    writeBytes("\xEF\xBB\xBF[s]\nk=\xC3\xA4\n", "with.ini");
    writeBytes("[s]\nk=\xC3\xA4\n", "without.ini");
    TMemIniFile with(path("with.ini"), QStringConverter::Utf8);
    TMemIniFile without(path("without.ini"), QStringConverter::Utf8);
    EXPECT_EQ(with.ReadString("s", "k", ""), QString::fromUtf8("\xC3\xA4"));
    EXPECT_EQ(without.ReadString("s", "k", ""), QString::fromUtf8("\xC3\xA4"));
    ASSERT_TRUE(without.UpdateFile().isEmpty());
    // The mark is added because UTF-8 was passed explicitly. With no encoding given, a file
    // without a mark is saved without one, as UnchangedTextLeavesTheFileInPlace expects.
    EXPECT_TRUE(readBytes("without.ini").startsWith("\xEF\xBB\xBF[s]"));
}

TEST_F(IniFileTest, Utf16MarkSelectsEncodingWhenNoneIsGiven)
{
    QByteArray bytes("\xFF\xFE");
    const QString text = QStringLiteral("[s]\r\nk=\u00FCber\r\n");
    // utf16() yields code units in host byte order, so they agree with the FF FE mark on a
    // little-endian machine. The size counts units of two bytes, hence the doubling.
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    writeBytes(bytes);
    TMemIniFile ini(path());
    EXPECT_EQ(ini.ReadString("s", "k", ""), QStringLiteral("\u00FCber"));
    ASSERT_TRUE(ini.UpdateFile().isEmpty());
    // The _qba literal keeps its full length; a plain C string would end at the first NUL, right
    // after "[".
    EXPECT_TRUE(readBytes().startsWith("\xFF\xFE[\0s\0]\0"_qba));
}

TEST_F(IniFileTest, CaseSensitiveModeSeparatesNames)
{
    TMemIniFile ini(QString(), std::nullopt, true);
    ini.WriteString("S", "Key", "upper");
    ini.WriteString("s", "key", "lower");
    EXPECT_EQ(ini.ReadString("S", "Key", ""), "upper");
    EXPECT_EQ(ini.ReadString("s", "key", ""), "lower");
    EXPECT_EQ(ini.ReadString("s", "Key", "none"), "none");
    ini.setCaseSensitive(false);
    // After the switch both sections match "s", and the earlier "S" with its "Key" wins, so
    // lookups must follow the new rule at once.
    EXPECT_EQ(ini.ReadString("s", "KEY", ""), "upper");
}

TEST_F(IniFileTest, TypedValuesUseDecimalTextAndZeroOneBooleans)
{
    TMemIniFile ini{QString()};
    ini.WriteInteger("s", "i", -12);
    ini.WriteBool("s", "t", true);
    ini.WriteBool("s", "f", false);
    ini.WriteString("s", "seven", "7");
    ini.WriteString("s", "junk", "x");
    EXPECT_EQ(ini.ReadString("s", "i", ""), "-12");
    EXPECT_EQ(ini.ReadString("s", "t", ""), "1");
    EXPECT_EQ(ini.ReadString("s", "f", ""), "0");
    // Text that is no integer gives the caller's default, and ReadBool does the same below; any
    // other number than zero, such as 7, reads as true.
    EXPECT_EQ(ini.ReadInteger("s", "junk", 99), 99);
    EXPECT_TRUE(ini.ReadBool("s", "seven", false));
    EXPECT_TRUE(ini.ReadBool("s", "junk", true));
    EXPECT_FALSE(ini.ReadBool("s", "missing", false));
}

TEST_F(IniFileTest, EraseDeleteAndClearTrackModification)
{
    writeBytes("[a]\nx=1\ny=2\n[b]\nz=3\n");
    TMemIniFile ini(path());
    EXPECT_FALSE(ini.isModified());
    ini.DeleteKey("a", "nothing");
    // Deleting a key that is not there leaves the flag alone.
    EXPECT_FALSE(ini.isModified());
    ini.DeleteKey("a", "x");
    EXPECT_TRUE(ini.isModified());
    ini.EraseSection("b");
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, QStringList({"a"}));
    ini.Clear();
    ini.ReadSections(sections);
    // The list still held "a" from the previous call, so this also shows that ReadSections
    // replaces its output instead of adding to it.
    EXPECT_TRUE(sections.isEmpty());
}

// Writing the line a section already holds changes nothing to save; another
// value, another spelling of the name or a new section does.
TEST_F(IniFileTest, WritingTheStoredLineAgainLeavesTheFileUnmodified)
{
    struct TCase
    {
        const char* section;
        const char* ident;
        const char* value;
        bool modified;
    };
    for (const TCase& c : {TCase{"a", "x", "1", false}, TCase{"a", "x", "2", true}, TCase{"a", "X", "1", true},
                           TCase{"a", "y", "1", true}, TCase{"b", "x", "1", true}}) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.ident + "=" + c.value);
        // Each case starts from a newly written file and a new object, so the flag begins as
        // false.
        writeBytes("[a]\nx=1\n");
        TMemIniFile ini(path());
        ini.WriteString(c.section, c.ident, c.value);
        EXPECT_EQ(ini.isModified(), c.modified);
        EXPECT_EQ(ini.ReadString(c.section, c.ident, ""), c.value);
    }
}

TEST_F(IniFileTest, MissingFileIsEmptyAndUnwritableTargetReportsError)
{
    TMemIniFile ini(path("absent.ini"));
    EXPECT_TRUE(ini.loadError().isEmpty());
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_TRUE(sections.isEmpty());

    TMemIniFile nowhere(folder.filePath("no/such/folder/x.ini"));
    nowhere.WriteString("s", "k", "v");
    EXPECT_FALSE(nowhere.UpdateFile().isEmpty());
    // A failed save keeps the flag set, so the change still counts as unsaved and can be tried
    // again.
    EXPECT_TRUE(nowhere.isModified());
}

// The load rules refuse a file beyond the size limit unread and bytes no INI
// text holds; nothing of a refused file is held, and without rules every
// such file is read as before.
TEST_F(IniFileTest, LoadRulesRefuseOversizedFilesAndBytesThatAreNoText)
{
    using TProblem = TMemIniFile::TLoadProblem;
    const TMemIniFile::TLoadRules rules{64, true};
    const QByteArray text = "[a]\r\nk=\tv\r\n";
    struct TCase
    {
        const char* name;
        QByteArray bytes;
        TProblem withRules;
    };
    // The base text is 11 bytes long, so 53 semicolons reach exactly 64 and 54 go one over. They
    // form a comment line and leave "k" untouched. The tab in the value shows that not every
    // control character is refused; it is trimmed away on reading.
    const TCase cases[] = {
        {"text at the limit", text + QByteArray(64 - text.size(), ';'), TProblem::none},
        {"one byte beyond", text + QByteArray(65 - text.size(), ';'), TProblem::tooLarge},
        {"a NUL byte", text + QByteArray(1, '\0'), TProblem::notText},
        {"an escape character", text + "\x1B", TProblem::notText},
        {"no UTF-8", text + "\xFF\xFE\xFD", TProblem::notText},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(c.bytes);
        const TMemIniFile ruled(path(), QStringConverter::Utf8, false, rules);
        EXPECT_EQ(ruled.loadProblem(), c.withRules);
        EXPECT_EQ(ruled.loadError().isEmpty(), c.withRules == TProblem::none);
        // The "k" line stands before the offending bytes, so getting the default proves that a
        // refused file is not kept in part.
        EXPECT_EQ(ruled.ReadString("a", "k", "default"), c.withRules == TProblem::none ? "v" : "default");
        const TMemIniFile plain(path(), QStringConverter::Utf8);
        EXPECT_EQ(plain.loadProblem(), TProblem::none);
        EXPECT_EQ(plain.ReadString("a", "k", "default"), "v");
    }
}

TEST_F(IniFileTest, ValuesRoundTripWithoutOuterBlanks)
{
    TMemIniFile ini(path(), QStringConverter::Utf8);
    ini.WriteString("s", "k", "  padded  ");
    ASSERT_TRUE(ini.UpdateFile().isEmpty());
    TMemIniFile again(path(), QStringConverter::Utf8);
    // Only the value after reloading is checked, not what the first object returns before saving.
    EXPECT_EQ(again.ReadString("s", "k", ""), "padded");
}

// A text the file already holds is not written again (a rewrite would put a
// new file in place: another inode); a changed text is, and so is a file that
// went away meanwhile.
TEST_F(IniFileTest, UnchangedTextLeavesTheFileInPlace)
{
    // These bytes are exactly what saving would produce, with CRLF endings and the closing blank
    // line; other line endings would make the texts differ and cause a rewrite.
    writeBytes("[s]\r\nk=1\r\n\r\n");
    const auto inode = [this] {
        struct stat status{};
        return ::stat(QFile::encodeName(path()).constData(), &status) == 0 ? status.st_ino : ino_t(0);
    };
    const auto before = inode();

    TMemIniFile ini(path());
    // Writing the stored value alone would not set the flag. Erasing the section first sets it
    // while ending up with the same text.
    ini.EraseSection("s");
    ini.WriteString("s", "k", "1");
    ASSERT_TRUE(ini.isModified());
    ASSERT_TRUE(ini.UpdateFile().isEmpty());
    // The flag is cleared even though nothing had to be written.
    EXPECT_FALSE(ini.isModified());
    EXPECT_EQ(inode(), before);

    ini.WriteString("s", "k", "2");
    ASSERT_TRUE(ini.UpdateFile().isEmpty());
    EXPECT_EQ(readBytes(), "[s]\r\nk=2\r\n\r\n");
    EXPECT_NE(inode(), before);

    // The text is again what was last saved, so skipping the write must depend on the file still
    // being there, not on a remembered copy.
    ASSERT_TRUE(QFile::remove(path()));
    ini.EraseSection("s");
    ini.WriteString("s", "k", "2");
    ASSERT_TRUE(ini.UpdateFile().isEmpty());
    EXPECT_EQ(readBytes(), "[s]\r\nk=2\r\n\r\n");
}

} // namespace
