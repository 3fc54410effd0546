#pragma once

#include "core/custom_ini_file.h"

#include <QByteArray>
#include <QHash>
#include <QMultiHash>
#include <QStringView>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// How names are matched by the INI lists.
enum TIniCaseRule : int32_t
{
    icrCaseSensitive,   // exact code units
    icrIgnoreCase,      // upper-cased per character
    icrIgnoreAsciiCase, // only A-Z/a-z fold; the settings store uses this
};

// Upper-cases only the ASCII letters a-z.
QString FoldAsciiCase(const QString& text);

// Parses an INI integer: optional blanks and sign, then decimal digits or
// hexadecimal digits after "$" or "0x". Hexadecimal takes up to 32 bits and
// wraps into the signed range; decimal must fit a signed 32-bit value.
bool TryParseIniInteger(const QString& text, int32_t& value);

// An ordered list of text lines with hashed lookups of whole lines and of the
// name part (text before the first "="). Appending keeps the hashes current;
// any other change invalidates them and the next lookup rebuilds them. With
// duplicates the earliest line wins.
class THashedStringList
{
public:
    int32_t count() const { return static_cast<int32_t>(FLines.size()); }
    const QString& at(int32_t index) const { return FLines.at(index); }
    const QStringList& lines() const { return FLines; }

    // Name part of a line; empty when it has no "=".
    static QString nameOf(const QString& line);
    static QString valueOf(const QString& line);

    void add(const QString& line);
    // Replaces the line of the name (the earliest one), or appends "name=value".
    void setValue(const QString& name, const QString& value);
    void set(int32_t index, const QString& line);
    void remove(int32_t index);
    void clear();
    void assign(const QStringList& lines);

    int32_t indexOf(const QString& line) const;
    int32_t indexOfName(const QString& name) const;

    TIniCaseRule caseRule() const { return FCaseRule; }
    void setCaseRule(TIniCaseRule rule);

    QString fold(const QString& text) const;

private:
    // What a table looks lines up by: the whole line, or its name part.
    enum TKeyKind : int32_t
    {
        kkLine,
        kkName,
    };
    // From the folded hash of a key to the earliest line holding that key.
    // Keys are compared in the lines themselves, so no folded copy is kept;
    // the rare keys whose hash another key already took go to `collided`.
    struct TKeyTable
    {
        QHash<uint64_t, int32_t> first;
        QMultiHash<uint64_t, int32_t> collided;
        bool valid = false;
    };

    void invalidate();
    void invalidate(TKeyKind kind);
    uint64_t foldedHash(QStringView text) const;
    bool sameFolded(QStringView a, QStringView b) const;
    // The key of a line; none for a name table and a line without "=".
    static std::optional<QStringView> keyOf(const QString& line, TKeyKind kind);
    int32_t find(TKeyKind kind, QStringView key, uint64_t hash) const;
    // Enters the line unless an earlier one holds its key.
    void enter(TKeyKind kind, int32_t index) const;
    // Enters a line whose key (of that hash) no earlier line holds.
    void record(TKeyKind kind, int32_t index, uint64_t hash) const;
    // Rebuilds an invalid table first; hash: foldedHash(key).
    int32_t lookUp(TKeyKind kind, QStringView key, uint64_t hash) const;

    QStringList FLines;
    TIniCaseRule FCaseRule = icrIgnoreCase;
    mutable TKeyTable FTables[2];
    // The latest line indexOf found and where; -1 once lines change.
    mutable QString FLatestFoundLine;
    mutable int32_t FLatestFoundIndex = -1;
};

// The most an INI file the program keeps for itself (settings, presets,
// session, plug-in and version lists, pattern settings) may hold: none comes
// near it, and a larger one is not read, so that it can neither stall the
// start nor fill the memory.
inline constexpr qint64 OwnIniFileSizeLimit = 16 * 1024 * 1024;

// An INI file held in memory. The constructor loads the whole file; reads and
// writes work on memory; `UpdateFile` writes the whole text back (through a
// temporary file renamed over the target). Destruction never writes.
class TMemIniFile : public TCustomIniFile
{
public:
    using TEncoding = std::optional<QStringConverter::Encoding>;

    // What the load refuses besides a file it cannot read.
    struct TLoadRules
    {
        qint64 sizeLimit = -1; // bytes; negative: none
        // Bytes that no INI text holds (control characters other than tab and
        // line breaks, or what the encoding cannot decode) make the load fail.
        bool textOnly = false;
    };
    // Own files: no larger than OwnIniFileSizeLimit, only text.
    static TLoadRules ownFileRules() { return {OwnIniFileSizeLimit, true}; }

    enum class TLoadProblem : uint8_t {
        none,
        unreadable, // the file exists but could not be read
        tooLarge,   // beyond the size limit of the rules; not read
        notText,    // bytes that no INI text holds
    };

    explicit TMemIniFile(const QString& fileName);
    TMemIniFile(const QString& fileName, TEncoding encoding);
    TMemIniFile(const QString& fileName, TEncoding encoding, bool caseSensitive);
    TMemIniFile(const QString& fileName, TEncoding encoding, bool caseSensitive, TLoadRules rules);
    ~TMemIniFile() override;

    TMemIniFile(const TMemIniFile&) = delete;
    TMemIniFile& operator=(const TMemIniFile&) = delete;

    const QString& fileName() const { return FFileName; }
    // Error of the load: a file that exists but could not be read, or that
    // the load rules refused (nothing of it is then held). Empty otherwise.
    const QString& loadError() const { return FLoadError; }
    TLoadProblem loadProblem() const { return FLoadProblem; }
    bool isModified() const { return FModified; }
    TEncoding encoding() const { return FEncoding; }

    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const override;
    void WriteString(const QString& section, const QString& ident, const QString& value) override;

    void WriteSectionValues(const QString& section, const QStringList& strings);
    void ReadSection(const QString& section, QStringList& strings) const;
    void ReadSections(QStringList& strings) const;
    void ReadSectionValues(const QString& section, QStringList& strings) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);
    void Clear();

    bool SectionExists(const QString& section) const;
    // Whether the key is found by the lookup rule of ReadString.
    bool hasKey(const QString& section, const QString& ident) const;
    bool ValueExists(const QString& section, const QString& ident) const override;

    void GetStrings(QStringList& list) const;
    void SetStrings(const QStringList& list);

    // The file text as `UpdateFile` writes it, byte-order mark included.
    QByteArray fileBytes() const;
    // Empty on success, otherwise the error text; the old file then stays whole.
    // The file is left untouched when it already holds exactly this text.
    QString UpdateFile();

    bool CaseSensitive() const { return FSections.caseRule() == icrCaseSensitive; }
    void setCaseSensitive(bool value);
    // Names match with only ASCII letters folded (the settings store's rule).
    void setAsciiCaseInsensitive();

private:
    void load();
    void setCaseRule(TIniCaseRule rule);
    int32_t findSection(const QString& section) const;
    int32_t addSection(const QString& section);
    THashedStringList* sectionLines(const QString& section) const;

    QString FFileName;
    TLoadRules FLoadRules;
    QString FLoadError;
    TLoadProblem FLoadProblem = TLoadProblem::none;
    THashedStringList FSections;
    std::vector<std::unique_ptr<THashedStringList>> FSectionLines; // parallel to FSections
    TEncoding FEncoding;
    bool FModified = false;
    // The file's bytes as last read or written; none while the file was not seen.
    std::optional<QByteArray> FStoredBytes;
};
