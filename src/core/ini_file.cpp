/*
 * Keeps an INI file in memory: the text is split into sections and lines once, read and changed
 * there, and written back as a whole. Loading decodes the bytes, cuts them into lines and hands
 * them to SetStrings, which fills two parallel lists, the section names and, at the same index,
 * the lines of each section. Both kinds of list keep their lines in file order beside hash tables,
 * over whole lines and over the names before "=", that are built at the first look-up after a
 * change. Even const look-ups may therefore write to these tables. Changes reach the disk through
 * UpdateFile, which compares the new bytes with those last loaded or written.
 */
#include "core/ini_file.h"

#include "core/file_utils.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"

#include <QFile>
#include <QStringBuilder>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVarLengthArray>

namespace {

// Blanks and control characters, as the INI format trims them.
QString TrimIni(const QString& text)
{
    int32_t first = 0;
    int32_t last = static_cast<int32_t>(text.size()) - 1;
    while (first <= last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last >= first && text.at(last).unicode() <= 0x20)
        --last;
    // For blank text first ends one past last, so the length is 0: two spaces give first 2, last 1
    // and 1 - 2 + 1 = 0.
    return text.mid(first, last - first + 1);
}

// Tells fileBytes for which encodings a byte-order mark makes sense.
bool IsUnicodeEncoding(QStringConverter::Encoding encoding)
{
    switch (encoding) {
    case QStringConverter::Utf8:
    case QStringConverter::Utf16:
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
    case QStringConverter::Utf32:
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
        return true;
    default:
        return false;
    }
}

std::optional<QStringConverter::Encoding> EncodingFromBom(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringConverter::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        return QStringConverter::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return QStringConverter::Utf16BE;
    // Without a mark the caller falls back to the system's encoding.
    return std::nullopt;
}

// Control characters other than tab and the line breaks: no INI text holds them.
bool HoldsBinaryCharacters(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n')
            return true;
    }
    return false;
}

// Lines split at CR LF, LF or CR; a final line break adds no empty line.
QStringList SplitIniLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            // Steps over the LF of a CR LF pair, which would otherwise end a second, empty line.
            // "a", CR LF, CR LF, "b" gives "a", "" and "b".
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    // Negative, so that the parser can tell a wrong character from the digit 0.
    return -1;
}

// One character as the case rule matches it; inline, as it runs for every
// character hashed or compared.
inline QChar FoldChar(QChar c, TIniCaseRule rule)
{
    const char16_t u = c.unicode();
    // Both insensitive rules fold ASCII letters to upper case by the fixed distance of 32: "a" is
    // 0x61 and becomes 0x41.
    if (u >= 'a' && u <= 'z')
        return rule == icrCaseSensitive ? c : QChar(u - ('a' - 'A'));
    if (u < 0x80 || rule != icrIgnoreCase)
        return c;
    // One character gives one character here, so a folded text keeps its length, on which
    // sameFolded and foldedHash rely.
    return c.toUpper();
}

} // namespace

// The mapping of FoldChar under icrIgnoreAsciiCase, for a whole text: letters outside ASCII stay
// as they are.
QString FoldAsciiCase(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - ('a' - 'A'));
    return result;
}

// Reads optional spaces, a sign, then decimal digits or hexadecimal ones after "$" or "0x". The
// whole text must fit this form, so a trailing blank fails too. The value is written only on
// success, and a caller may preset it with a default.
bool TryParseIniInteger(const QString& text, int32_t& value)
{
    int32_t i = 0;
    const int32_t n = static_cast<int32_t>(text.size());
    while (i < n && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && text.at(i) == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        hex = true;
        i += 2;
    }
    // Empty text, a lone sign and a prefix without digits end here. A plain "0" does not, as it is
    // no prefix without an "x" behind it.
    if (i >= n)
        return false;

    uint64_t magnitude = 0;
    // The negative decimal range reaches one further than the positive: "-2147483648" is accepted,
    // "2147483648" is not.
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    for (; i < n; ++i) {
        // isDigit also accepts the digits of other scripts, for which subtracting '0' would give
        // nonsense; the test against 128 keeps to ASCII.
        const int digit = hex ? HexDigit(text.at(i)) : (text.at(i).isDigit() && text.at(i).unicode() < 128
                                                            ? text.at(i).unicode() - '0'
                                                            : -1);
        if (digit < 0)
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Checked after each digit, so the magnitude never exceeds 32 bits before the next step
        // and the 64-bit product cannot overflow, however long the text is.
        if (magnitude > limit)
            return false;
    }
    // Hexadecimal text names the 32 bits; wrap them into the signed range.
    uint32_t bits = static_cast<uint32_t>(magnitude);
    // Negated without a sign, where wrapping is defined: 2147483648 stays 0x80000000 and becomes
    // the smallest int32_t. "$FFFFFFFF" gives -1, and "-$10" gives -16.
    if (negative)
        bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    return true;
}

// ---------------------------------------------------------------------------------------
// THashedStringList
// ---------------------------------------------------------------------------------------

QString THashedStringList::nameOf(const QString& line)
{
    const qsizetype pos = line.indexOf(u'=');
    return pos < 0 ? QString() : line.left(pos);
}

// Only the first "=" divides a line: "a=b=c" has the name "a" and the value "b=c". A line without
// one has an empty name and an empty value.
QString THashedStringList::valueOf(const QString& line)
{
    const qsizetype pos = line.indexOf(u'=');
    return pos < 0 ? QString() : line.mid(pos + 1);
}

void THashedStringList::add(const QString& line)
{
    FLines.append(line);
    // An appended line moves no other, so valid tables only gain it, unless an
    // earlier line holds the same key (the earliest wins). Writing a section
    // key by key then costs one lookup per key, not a rebuild.
    const int32_t index = count() - 1;
    // A stale table is passed over, because the next lookUp rebuilds it from all lines, this one
    // included.
    for (TKeyKind kind : {kkLine, kkName})
        if (FTables[kind].valid)
            enter(kind, index);
}

void THashedStringList::setValue(const QString& name, const QString& value)
{
    const QString line = name % u'=' % value;
    const uint64_t hash = foldedHash(name);
    // Besides searching, this brings the name table up to date. The record call below needs that,
    // as it does not check whether the table is valid.
    const int32_t index = lookUp(kkName, name, hash);
    if (index >= 0) {
        // The name stays, so only the table of whole lines goes stale.
        FLines[index] = line;
        // The new line may spell the name in another letter case, but its folded hash is the same,
        // so the entry in the name table still leads to it.
        invalidate(kkLine);
    } else if (name.contains(u'=')) {
        // The line's name ends at the first "=", so it is not `name`.
        add(line);
    } else {
        // As add, with the name already hashed and known to be new.
        FLines.append(line);
        record(kkName, count() - 1, hash);
        if (FTables[kkLine].valid)
            enter(kkLine, count() - 1);
    }
}

void THashedStringList::set(int32_t index, const QString& line)
{
    FLines[index] = line;
    // The new line may have another name, so both tables are dropped.
    invalidate();
}

void THashedStringList::remove(int32_t index)
{
    FLines.removeAt(index);
    // Every later line has moved down by one, so the indexes stored for them no longer fit.
    invalidate();
}

void THashedStringList::clear()
{
    FLines.clear();
    invalidate();
}

void THashedStringList::assign(const QStringList& lines)
{
    FLines = lines;
    invalidate();
}

void THashedStringList::setCaseRule(TIniCaseRule rule)
{
    // An unchanged rule keeps the tables, which are costly to rebuild for long lists.
    if (rule == FCaseRule)
        return;
    FCaseRule = rule;
    // The stored hashes come from text folded by the old rule and would not match new look-ups.
    invalidate();
}

QString THashedStringList::fold(const QString& text) const
{
    // Per character, so the length never changes.
    QString result = text;
    if (FCaseRule != icrCaseSensitive)
        for (QChar& c : result)
            c = FoldChar(c, FCaseRule);
    return result;
}

// Must fold exactly as sameFolded does: keys that are equal under the rule need the same hash, or
// find would miss them. Different keys may share a hash, and find sorts those out by comparing.
uint64_t THashedStringList::foldedHash(QStringView text) const
{
    if (FCaseRule == icrCaseSensitive)
        return qHash(text);
    // Folded on the stack: keys are short, and no heap copy is kept.
    QVarLengthArray<QChar, 128> folded(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        folded[i] = FoldChar(text[i], FCaseRule);
    return qHash(QStringView(folded.constData(), folded.size()));
}

bool THashedStringList::sameFolded(QStringView a, QStringView b) const
{
    // Folding works character by character, so texts of different length cannot match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (FoldChar(a[i], FCaseRule) != FoldChar(b[i], FCaseRule))
            return false;
    return true;
}

// The part of a line that a table is keyed by. The view points into the line's own text, so it
// must not outlive the line or a change to it. "=x" has an empty name as its key, whereas a line
// without "=" has no name key at all.
std::optional<QStringView> THashedStringList::keyOf(const QString& line, TKeyKind kind)
{
    if (kind == kkLine)
        return QStringView(line);
    const qsizetype pos = line.indexOf(u'=');
    if (pos < 0)
        return std::nullopt;
    return QStringView(line).left(pos);
}

// Searches the table as it stands, without asking whether it is valid; lookUp is the entrance that
// makes sure of that.
int32_t THashedStringList::find(TKeyKind kind, QStringView key, uint64_t hash) const
{
    const TKeyTable& table = FTables[kind];
    const auto first = table.first.constFind(hash);
    if (first == table.first.cend())
        return -1;
    // Equal hashes do not prove equal keys, hence the comparison. keyOf has a result here, since
    // only lines with a key of this kind are recorded.
    if (sameFolded(*keyOf(FLines.at(*first), kind), key))
        return *first;
    // Further lines whose different keys share this hash. Duplicates of a key are not entered, so
    // at most one matches and their order does not matter.
    for (auto it = table.collided.constFind(hash); it != table.collided.cend() && it.key() == hash; ++it)
        if (sameFolded(*keyOf(FLines.at(*it), kind), key))
            return *it;
    return -1;
}

void THashedStringList::enter(TKeyKind kind, int32_t index) const
{
    const std::optional<QStringView> key = keyOf(FLines.at(index), kind);
    if (!key)
        return;
    const uint64_t hash = foldedHash(*key);
    // The earliest line keeps the entry. With case ignored, "a=1" followed by "A=2" records only
    // the first, so looking up "A" finds the value 1.
    if (find(kind, *key, hash) < 0)
        record(kind, index, hash);
}

// The caller must have made sure that the key is not in the table yet. The first line with a hash
// goes into the plain table, and only later ones with the same hash go into the second.
void THashedStringList::record(TKeyKind kind, int32_t index, uint64_t hash) const
{
    TKeyTable& table = FTables[kind];
    if (table.first.contains(hash))
        table.collided.insert(hash, index);
    else
        table.first.insert(hash, index);
}

int32_t THashedStringList::lookUp(TKeyKind kind, QStringView key, uint64_t hash) const
{
    TKeyTable& table = FTables[kind];
    // The rebuild goes through enter, which asks find and not lookUp, so the half-filled table is
    // searched without starting another rebuild.
    if (!table.valid) {
        table.first.clear();
        table.collided.clear();
        // In order, so that the earliest of duplicate keys takes the entry.
        for (int32_t i = 0; i < count(); ++i)
            enter(kind, i);
        table.valid = true;
    }
    return find(kind, key, hash);
}

void THashedStringList::invalidate()
{
    invalidate(kkLine);
    invalidate(kkName);
}

void THashedStringList::invalidate(TKeyKind kind)
{
    FTables[kind].valid = false;
    // The remembered index belongs to a search for a whole line, so it falls with that table and
    // outlives changes that affect names alone.
    if (kind == kkLine)
        FLatestFoundIndex = -1;
}

int32_t THashedStringList::indexOf(const QString& line) const
{
    // The same line is often looked up many times in a row (the section of
    // every key written); appends leave a found index as it is.
    if (FLatestFoundIndex >= 0 && line == FLatestFoundLine)
        return FLatestFoundIndex;
    const int32_t index = lookUp(kkLine, line, foldedHash(line));
    // Only hits are remembered. A remembered miss would turn wrong when add appends that very
    // line, because add does not reset the memory.
    if (index >= 0) {
        FLatestFoundLine = line;
        FLatestFoundIndex = index;
    }
    return index;
}

int32_t THashedStringList::indexOfName(const QString& name) const
{
    return lookUp(kkName, name, foldedHash(name));
}

// ---------------------------------------------------------------------------------------
// TMemIniFile
// ---------------------------------------------------------------------------------------

TMemIniFile::TMemIniFile(const QString& fileName) : TMemIniFile(fileName, std::nullopt, false) {}

TMemIniFile::TMemIniFile(const QString& fileName, TEncoding encoding)
    : TMemIniFile(fileName, encoding, false)
{
}

TMemIniFile::TMemIniFile(const QString& fileName, TEncoding encoding, bool caseSensitive)
    : TMemIniFile(fileName, encoding, caseSensitive, TLoadRules())
{
}

TMemIniFile::TMemIniFile(const QString& fileName, TEncoding encoding, bool caseSensitive, TLoadRules rules)
    : FFileName(fileName), FLoadRules(rules), FEncoding(encoding)
{
    // Set before loading, because addSection copies the rule from the list of section names into
    // each new section.
    setCaseRule(caseSensitive ? icrCaseSensitive : icrIgnoreCase);
    load();
}

TMemIniFile::~TMemIniFile() = default;

// Starts from an empty state each time. A missing file or an empty name is no problem and leaves
// no sections; a refused or failed read also leaves none, but sets the problem and its text.
void TMemIniFile::load()
{
    Clear();
    FStoredBytes.reset();
    FLoadError.clear();
    FLoadProblem = TLoadProblem::none;
    if (!FFileName.isEmpty() && QFile::exists(FFileName)) {
        QFile file(FFileName);
        // A pipe or a device in the file's place must not keep the program waiting.
        if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty()) {
            FLoadProblem = TLoadProblem::unreadable;
            FLoadError = refusal;
        } else if (FLoadRules.sizeLimit >= 0 && file.size() > FLoadRules.sizeLimit) {
            FLoadProblem = TLoadProblem::tooLarge;
            FLoadError = FileTooLargeText(FLoadRules.sizeLimit);
        } else {
            // Asks for one byte more than allowed, so that excess shows: with a limit of 100, a
            // file that has grown gives 101 bytes and is refused below. A negative limit means
            // none.
            const QByteArray bytes = FLoadRules.sizeLimit >= 0 ? file.read(FLoadRules.sizeLimit + 1) : file.readAll();
            // A read that breaks off may still return some bytes, so the file's error state
            // decides and not the length.
            if (file.error() != QFileDevice::NoError) {
                FLoadProblem = TLoadProblem::unreadable;
                FLoadError = file.errorString();
            } else if (FLoadRules.sizeLimit >= 0 && bytes.size() > FLoadRules.sizeLimit) {
                // It grew after the look at its size.
                FLoadProblem = TLoadProblem::tooLarge;
                FLoadError = FileTooLargeText(FLoadRules.sizeLimit);
            } else {
                // An encoding given by the caller wins over the mark. One taken from the mark is
                // kept, so that fileBytes writes the same encoding again.
                if (!FEncoding)
                    FEncoding = EncodingFromBom(bytes);
                // The default decoder flags drop a leading byte-order mark.
                QStringDecoder decoder(FEncoding.value_or(QStringConverter::System));
                const QString text = decoder.decode(bytes);
                if (FLoadRules.textOnly && (decoder.hasError() || HoldsBinaryCharacters(text))) {
                    FLoadProblem = TLoadProblem::notText;
                    FLoadError = FileProblemText(QStringLiteral("STRING_CONST.general.error.fileIsNoText"));
                } else {
                    // The raw bytes, not the decoded text, are what UpdateFile compares with
                    // later.
                    FStoredBytes = bytes;
                    SetStrings(SplitIniLines(text));
                }
            }
        }
    }
    // Clear and SetStrings have set the flag on the way, but what was just loaded is no change of
    // the user's.
    FModified = false;
}

// Section names and the keys of all sections follow one rule, so it is passed on to every list.
void TMemIniFile::setCaseRule(TIniCaseRule rule)
{
    FSections.setCaseRule(rule);
    for (auto& lines : FSectionLines)
        lines->setCaseRule(rule);
}

void TMemIniFile::setCaseSensitive(bool value)
{
    setCaseRule(value ? icrCaseSensitive : icrIgnoreCase);
}

void TMemIniFile::setAsciiCaseInsensitive()
{
    setCaseRule(icrIgnoreAsciiCase);
}

int32_t TMemIniFile::findSection(const QString& section) const
{
    return FSections.indexOf(section);
}

// Appends to both lists at once, so that one index means the same section in each. It does not
// look for an existing section of that name; callers that want one search first.
int32_t TMemIniFile::addSection(const QString& section)
{
    FSections.add(section);
    auto lines = std::make_unique<THashedStringList>();
    lines->setCaseRule(FSections.caseRule());
    FSectionLines.push_back(std::move(lines));
    // Taken from the count and not by a search, which would give the earlier section when the name
    // occurs twice.
    return FSections.count() - 1;
}

// Null when there is no such section. The lists are held by pointer, so the result stays good
// while sections are added, but not after its section is erased or the object is cleared.
THashedStringList* TMemIniFile::sectionLines(const QString& section) const
{
    const int32_t index = findSection(section);
    return index < 0 ? nullptr : FSectionLines[static_cast<size_t>(index)].get();
}

QString TMemIniFile::ReadString(const QString& section, const QString& ident,
                                const QString& defaultValue) const
{
    const THashedStringList* lines = sectionLines(section);
    if (!lines)
        return defaultValue;
    const int32_t index = lines->indexOfName(ident);
    if (index < 0)
        return defaultValue;
    // A key that is present without a value ("a=") gives empty text, not the default.
    return THashedStringList::valueOf(lines->at(index));
}

void TMemIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    int32_t sectionIndex = findSection(section);
    if (sectionIndex < 0)
        sectionIndex = addSection(section);
    THashedStringList& lines = *FSectionLines[static_cast<size_t>(sectionIndex)];
    // The same line again leaves the file as it is: nothing to write back.
    const int32_t index = ident.contains(u'=') ? -1 : lines.indexOfName(ident);
    // Compared exactly, whatever the case rule: writing "KEY" over "key" with the same value still
    // counts as a change.
    if (index >= 0 && lines.at(index) == ident % u'=' % value)
        return;
    lines.setValue(ident, value);
    FModified = true;
}

void TMemIniFile::WriteSectionValues(const QString& section, const QStringList& strings)
{
    int32_t sectionIndex = findSection(section);
    if (sectionIndex < 0)
        sectionIndex = addSection(section);
    // The lines are taken as given, without the trimming and filtering that SetStrings does.
    FSectionLines[static_cast<size_t>(sectionIndex)]->assign(strings);
}

// One entry per line, so that positions match those of ReadSectionValues; a line without "=" gives
// an empty entry.
void TMemIniFile::ReadSection(const QString& section, QStringList& strings) const
{
    strings.clear();
    if (const THashedStringList* lines = sectionLines(section))
        for (const QString& line : lines->lines())
            strings.append(THashedStringList::nameOf(line));
}

void TMemIniFile::ReadSections(QStringList& strings) const
{
    strings = FSections.lines();
}

void TMemIniFile::ReadSectionValues(const QString& section, QStringList& strings) const
{
    strings.clear();
    if (const THashedStringList* lines = sectionLines(section))
        strings = lines->lines();
}

void TMemIniFile::EraseSection(const QString& section)
{
    const int32_t index = findSection(section);
    if (index >= 0) {
        // Both lists must lose the same index, or the later sections would show each other's
        // lines.
        FSections.remove(index);
        FSectionLines.erase(FSectionLines.begin() + index);
    }
    FModified = true;
}

void TMemIniFile::DeleteKey(const QString& section, const QString& ident)
{
    THashedStringList* lines = sectionLines(section);
    if (!lines)
        return;
    const int32_t index = lines->indexOfName(ident);
    if (index >= 0) {
        // Takes away the first line with the name only. After "a=1" and "a=2", the second becomes
        // the one that ReadString finds.
        lines->remove(index);
        FModified = true;
    }
}

void TMemIniFile::Clear()
{
    // Asked before the lists are emptied; clearing an object without sections is no change.
    if (FSections.count() > 0)
        FModified = true;
    FSections.clear();
    FSectionLines.clear();
}

bool TMemIniFile::SectionExists(const QString& section) const
{
    const THashedStringList* lines = sectionLines(section);
    // A section without lines counts as absent here, although ReadSections lists it.
    return lines && lines->count() > 0;
}

// Follows the case rule, so it agrees with what ReadString would find.
bool TMemIniFile::hasKey(const QString& section, const QString& ident) const
{
    const THashedStringList* lines = sectionLines(section);
    return lines && lines->indexOfName(ident) >= 0;
}

// Goes through the lines one by one and ignores case under every case rule, where hasKey uses the
// table and the rule.
bool TMemIniFile::ValueExists(const QString& section, const QString& ident) const
{
    const THashedStringList* lines = sectionLines(section);
    if (!lines)
        return false;
    for (const QString& line : lines->lines())
        if (THashedStringList::nameOf(line).compare(ident, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TMemIniFile::GetStrings(QStringList& list) const
{
    list.clear();
    for (int32_t i = 0; i < FSections.count(); ++i) {
        list.append(u'[' + FSections.at(i) + u']');
        list.append(FSectionLines[static_cast<size_t>(i)]->lines());
        // An empty line follows each section, the last one too. SetStrings skips it when the text
        // is read again.
        list.append(QString());
    }
}

void TMemIniFile::SetStrings(const QStringList& list)
{
    Clear();
    THashedStringList* current = nullptr;
    for (const QString& raw : list) {
        const QString line = TrimIni(raw);
        // Blank lines and comments are not stored, so GetStrings and fileBytes cannot give them
        // back.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            // A repeated header starts a section of its own. Both are written back in place, but
            // look-ups by name reach only the first. "[ a ]" gives the name "a", and "[]" an empty
            // one.
            const int32_t index = addSection(TrimIni(line.mid(1, line.size() - 2)));
            current = FSectionLines[static_cast<size_t>(index)].get();
            continue;
        }
        if (!current)
            continue; // lines before the first section are dropped
        // Blanks around the first "=" go, later ones stay: "a = b = c" is stored as "a=b = c".
        const qsizetype pos = line.indexOf(u'=');
        if (pos >= 0)
            current->add(TrimIni(line.left(pos)) + u'=' + TrimIni(line.mid(pos + 1)));
        else
            current->add(line);
    }
    FModified = true;
}

// The exact bytes a save would write: all sections with CR LF line ends, in the encoding of the
// file, after its byte-order mark where it has one. Without any section only the mark remains.
QByteArray TMemIniFile::fileBytes() const
{
    QStringList list;
    GetStrings(list);
    QString text;
    for (const QString& line : list) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    const QStringConverter::Encoding encoding = FEncoding.value_or(QStringConverter::System);
    QByteArray bytes;
    switch (encoding) {
    case QStringConverter::Utf8: bytes = "\xEF\xBB\xBF"; break;
    case QStringConverter::Utf16LE: bytes = "\xFF\xFE"; break;
    case QStringConverter::Utf16BE: bytes = "\xFE\xFF"; break;
    default: break;
    }
    // For these three encodings the mark is already in the bytes, so the encoder must not add a
    // second. The other Unicode ones leave it to the encoder, and the system's encoding gets none.
    const bool markWritten = !bytes.isEmpty();
    QStringEncoder encoder(encoding, !markWritten && IsUnicodeEncoding(encoding)
                                         ? QStringConverter::Flag::WriteBom
                                         : QStringConverter::Flag::Default);
    bytes += encoder.encode(text);
    return bytes;
}

// Decides by comparing bytes and not by the modified flag, so a value changed and then changed
// back causes no write. Without stored bytes, as when no file existed at loading, it writes.
QString TMemIniFile::UpdateFile()
{
    QByteArray bytes = fileBytes();
    // Text that is already in the file is not written again: a program that
    // changed nothing leaves its settings file alone (and spends no sync on it).
    if (FStoredBytes && *FStoredBytes == bytes && QFile::exists(FFileName)) {
        FModified = false;
        return {};
    }
    const QString error = WriteFileReplacing(FFileName, bytes);
    // After a failed write the flag and the stored bytes stay as they were, so the next call tries
    // again.
    if (error.isEmpty()) {
        FModified = false;
        FStoredBytes = std::move(bytes);
    }
    return error;
}
