/*
 * Loads and saves 256-entry palettes in three binary and two text formats. Binary loaders read
 * through TFile; text loaders split the file into lines and hand them to ParseEntryLine. Savers
 * build the complete content in memory and pass it to WriteFileReplacing, whose returned text
 * becomes FLastError. Each load and save clears FLastError first, and an empty FLastError at the
 * end means success, so a step that fails must leave a text there. Loaders write to the caller's
 * palette only after all reading has succeeded.
 */
#include "fileformats/palette_files.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include "core/buffered_file.h"
#include "core/file_utils.h"
#include "core/ini_file.h"
#include "core/safe_file_writer.h"
#include "base/string_utils.h"
#include "core/text_table.h"

namespace {

// These are keys, not messages: setError translates them for the loaders, and SaveBinaryPalette
// translates its own.
const QString LoadErrorKey = QStringLiteral("STRING_CONST.003B");
const QString UnknownTypeKey = QStringLiteral("STRING_CONST.003C");
const QString SaveErrorKey = QStringLiteral("STRING_CONST.003D");
const QString NoPaletteDataKey = QStringLiteral("STRING_CONST.noPaletteData");

// 256 entries of 3 bytes, and below 256 words of 2 bytes.
constexpr int32_t PlainFileSize = 768;
constexpr int32_t Rgb555FileSize = 512;
// 12 bytes of RIFF header, 8 of chunk header, then version and entry count with 2 bytes each. The
// sizes in RiffHeader follow from it: 4 + 1024 = 1028 for the chunk, and 24 + 1024 - 8 = 1040 for
// the RIFF size, which leaves out its own first 8 bytes.
constexpr int32_t RiffHeaderSize = 24;
constexpr int32_t RiffEntryBlockSize = 1024;

// The fixed header of a written RIFF palette: sizes 1040 and 1028, version
// 0x0300, 256 entries.
constexpr uint8_t RiffHeader[RiffHeaderSize] = {
    'R', 'I', 'F', 'F', 0x10, 0x04, 0x00, 0x00, 'P', 'A', 'L', ' ',
    'd', 'a', 't', 'a', 0x04, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01,
};

// Opens a binary palette for reading and checks its size. False with the
// error key set when it cannot be opened or has another size.
bool OpenSizedFile(TFile& file, const QString& fileName, int32_t expectedSize, QString& errorKey)
{
    file.assignName(fileName);
    if (file.hasError()) {
        errorKey = LoadErrorKey;
        return false;
    }
    const int32_t size = file.size();
    // Tested before the sizes are compared, so that a failed size query is reported as a load
    // error and not as an unknown type.
    if (file.hasError()) {
        errorKey = LoadErrorKey;
        return false;
    }
    // The headerless formats carry no signature, so the exact size is the only thing that
    // identifies them.
    if (size != expectedSize) {
        errorKey = UnknownTypeKey;
        return false;
    }
    return true;
}

// A short read counts as a failure even when the file reports no error.
bool ReadExactly(TFile& file, void* buffer, int32_t count)
{
    int32_t bytesRead = 0;
    file.read(buffer, count, bytesRead);
    return !file.hasError() && bytesRead == count;
}

// Lines of a text file, split at CR LF, LF or CR; a final line break adds no
// empty line. False with the message set when the file cannot be read.
bool LoadTextLines(const QString& fileName, QStringList& lines, QString& message)
{
    QFile file(fileName);
    if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty()) {
        message = QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, refusal);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got, so only the error state tells a failed read from an empty
    // or shorter file.
    if (file.error() != QFileDevice::NoError) {
        message = QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString());
        return false;
    }
    QString text = QString::fromUtf8(bytes);
    // A byte order mark left in place would make the first line differ from the signature that the
    // loaders compare it with.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    lines.clear();
    qsizetype start = 0;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        // Empty lines are kept, which preserves line positions: "a", LF, LF, "b" gives "a", "" and
        // "b".
        lines.append(text.mid(start, i - start));
        // Skips the LF of a CR LF pair, which would otherwise end a second, empty line.
        if (c == u'\r' && i + 1 < length && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line break is a line too; when the file ends with a break, start equals
    // length and nothing is added.
    if (start < length)
        lines.append(text.mid(start));
    return true;
}

// Every line followed by CR LF, replacing the file only once it is complete.
QString SaveTextLines(const QString& fileName, const QStringList& lines)
{
    QByteArray content;
    for (const QString& line : lines) {
        content += line.toUtf8();
        content += "\r\n";
    }
    return WriteFileReplacing(fileName, content);
}

// The palette's own words for a failed save, with the file and the
// system's reason, replacing the file only once it is complete.
QString SaveBinaryPalette(const QString& fileName, const QByteArray& bytes)
{
    const QString failure = GetText(SaveErrorKey);
    return WriteFileReplacing(fileName, bytes, failure, failure);
}

// A number item as the text palettes read it: -1 when it is no integer.
int32_t ItemToInt(const QString& item, int32_t defaultValue)
{
    int32_t value = 0;
    // ParseEntryLine passes -1 for red, to recognise a line that is no entry, and 0 for green and
    // blue, so an unreadable green or blue becomes 0.
    return TryParseIniInteger(item, value) ? value : defaultValue;
}

// Fills the entry from an entry line: runs of spaces count as one tab, and a
// line needs more than two items, the first an integer. Anything after the
// blue value (a colour name) is ignored.
bool ParseEntryLine(QString line, TRGBTableEntry& entry)
{
    static const QRegularExpression spaces(QStringLiteral(" +"));
    // Works on the function's own copy of the line: "255 128   0" becomes three items separated by
    // single tabs.
    line.replace(spaces, QStringLiteral("\t"));
    const QStringList items = SplitToStringList(line, u'\t');
    // Every return of false comes before the first assignment to entry, so a rejected line leaves
    // the table slot as it was and the caller can reuse it.
    if (items.size() <= 2)
        return false;
    const int32_t red = ItemToInt(items.at(0), -1);
    // The value -1 doubles as the failure mark, so a line whose red is written as -1 is skipped as
    // well.
    if (red == -1)
        return false;
    // Only the low eight bits are kept, as the file states them.
    entry.red = static_cast<uint8_t>(static_cast<uint32_t>(red) & 0xFFu);
    // The unsigned cast gives negative numbers a defined bit pattern before masking: 300 is kept
    // as 44, and -2 as 254.
    entry.green = static_cast<uint8_t>(static_cast<uint32_t>(ItemToInt(items.at(1), 0)) & 0xFFu);
    entry.blue = static_cast<uint8_t>(static_cast<uint32_t>(ItemToInt(items.at(2), 0)) & 0xFFu);
    return true;
}

QString EntryLine(const TRGBTableEntry& entry)
{
    // Red goes into the highest byte: 255, 128, 0 packs to 0xFF8000. This colour name is a fourth
    // item, which ParseEntryLine ignores when the file is read back.
    const int64_t rgb = (int64_t{entry.red} << 16) | (int64_t{entry.green} << 8) | entry.blue;
    return QString::number(entry.red) + u'\t' + QString::number(entry.green) + u'\t'
           + QString::number(entry.blue) + QStringLiteral("\t#") + IntToHexBytes(rgb, 3);
}

// The count must lie between 0 and 256, the range GetTextPaletteEntryCount returns, because the
// palette is indexed without a check.
void AppendEntryLines(const TRGBTable8& palette, int32_t count, QStringList& lines)
{
    for (int32_t i = 0; i < count; ++i)
        lines.append(EntryLine(palette[static_cast<size_t>(i)]));
}

} // namespace

int32_t GetTextPaletteEntryCount(const TRGBTable8& palette)
{
    const TRGBTableEntry& last = palette[255];
    // Walks back to the first entry of the run that ends at 255. With entries 200 to 255 black and
    // 199 coloured it stops at 200, so entries 0 to 199 are written; an entirely black palette
    // gives 0.
    int32_t runStart = 255;
    while (runStart > 0 && ColorsEqualRgb(palette[static_cast<size_t>(runStart - 1)], last))
        --runStart;
    // The last entry differs from its neighbour, so there is no run and all entries are written,
    // even if the last one is black.
    if (runStart == 255)
        return 256;
    // A run of another colour than black would come back black: keep it.
    const bool black = last.red == 0 && last.green == 0 && last.blue == 0;
    return black ? runStart : 256;
}

// ---- Plain RGB --------------------------------------------------------------

QString TRGBPaletteFileAccessor::getFileExtension() const
{
    // Four of the five formats share this extension, so only the type id tells them apart.
    return QStringLiteral("pal");
}

QString TRGBPaletteFileAccessor::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.palPlain"));
}

QString TRGBPaletteFileAccessor::getFileTypeId() const
{
    return QStringLiteral("rgbpal");
}

bool TRGBPaletteFileAccessor::loadFromFile(const QString& fileName, TRGBTable8& palette)
{
    FLastError.clear();
    TFile file;
    QString errorKey;
    // The file goes into this local buffer first, so a failed read never touches the palette.
    uint8_t bytes[PlainFileSize];
    if (!OpenSizedFile(file, fileName, PlainFileSize, errorKey)) {
        setError(errorKey, fileName);
    } else if (!ReadExactly(file, bytes, PlainFileSize)) {
        setError(LoadErrorKey, fileName);
    } else {
        for (size_t i = 0; i < 256; ++i) {
            // Only the three colours are assigned; anything else an entry holds keeps the caller's
            // value.
            palette[i].red = bytes[i * 3];
            palette[i].green = bytes[i * 3 + 1];
            palette[i].blue = bytes[i * 3 + 2];
        }
    }
    // All branches meet here, so the file is closed after a failure too.
    file.close();
    return FLastError.isEmpty();
}

bool TRGBPaletteFileAccessor::saveToFile(const QString& fileName, const TRGBTable8& palette)
{
    FLastError.clear();
    QByteArray bytes(PlainFileSize, '\0');
    // The buffer has exactly the three bytes per entry that the triples need.
    RgbTableToTriples(palette, reinterpret_cast<uint8_t*>(bytes.data()));
    FLastError = SaveBinaryPalette(fileName, bytes);
    return FLastError.isEmpty();
}

// ---- RGB 5-5-5 --------------------------------------------------------------

QString TRGB555PaletteFileAccessor::getFileExtension() const
{
    return QStringLiteral("pal");
}

QString TRGB555PaletteFileAccessor::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.palPlain555"));
}

QString TRGB555PaletteFileAccessor::getFileTypeId() const
{
    return QStringLiteral("rgb555pal");
}

// Keeps the upper five bits of each colour and leaves bit 15 clear: 255, 128, 0 becomes 31 | 16 <<
// 5 = 0x021F.
uint16_t TRGB555PaletteFileAccessor::colorToWord(const TRGBTableEntry& entry)
{
    return static_cast<uint16_t>((entry.red >> 3) | ((entry.green >> 3) << 5) | ((entry.blue >> 3) << 10));
}

TRGBTableEntry TRGB555PaletteFileAccessor::wordToColor(uint16_t word)
{
    // Stretches 0..31 to 0..255, so full intensity stays full: 31 gives 255 and 16 gives 131. The
    // result always lies from 8v to 8v + 7, so colorToWord gets the same five bits back.
    const auto expand = [](uint32_t v) { return static_cast<uint8_t>(v * 255u / 31u); };
    TRGBTableEntry entry;
    entry.red = expand(word & 0x1Fu);
    entry.green = expand((word >> 5) & 0x1Fu);
    entry.blue = expand((word >> 10) & 0x1Fu);
    return entry;
}

bool TRGB555PaletteFileAccessor::loadFromFile(const QString& fileName, TRGBTable8& palette)
{
    FLastError.clear();
    TFile file;
    QString errorKey;
    uint8_t bytes[Rgb555FileSize];
    if (!OpenSizedFile(file, fileName, Rgb555FileSize, errorKey)) {
        setError(errorKey, fileName);
    } else if (!ReadExactly(file, bytes, Rgb555FileSize)) {
        setError(LoadErrorKey, fileName);
    } else {
        for (size_t i = 0; i < 256; ++i) {
            // Low byte first: 1F 02 is the word 0x021F.
            const TRGBTableEntry color = wordToColor(static_cast<uint16_t>(bytes[i * 2] | (bytes[i * 2 + 1] << 8)));
            palette[i].red = color.red;
            palette[i].green = color.green;
            palette[i].blue = color.blue;
        }
    }
    file.close();
    return FLastError.isEmpty();
}

bool TRGB555PaletteFileAccessor::saveToFile(const QString& fileName, const TRGBTable8& palette)
{
    FLastError.clear();
    QByteArray bytes(Rgb555FileSize, '\0');
    for (size_t i = 0; i < 256; ++i) {
        const uint16_t word = colorToWord(palette[i]);
        // Same byte order as the loader expects, whatever the machine's own order is.
        bytes[static_cast<qsizetype>(i * 2)] = static_cast<char>(word & 0xFFu);
        bytes[static_cast<qsizetype>(i * 2 + 1)] = static_cast<char>(word >> 8);
    }
    FLastError = SaveBinaryPalette(fileName, bytes);
    return FLastError.isEmpty();
}

// ---- RIFF PAL ---------------------------------------------------------------

QString TMSPaletteFileAccessor::getFileExtension() const
{
    return QStringLiteral("pal");
}

QString TMSPaletteFileAccessor::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.palMicrosoft"));
}

QString TMSPaletteFileAccessor::getFileTypeId() const
{
    return QStringLiteral("mspal");
}

bool TMSPaletteFileAccessor::loadFromFile(const QString& fileName, TRGBTable8& palette)
{
    FLastError.clear();
    TFile file;
    file.assignName(fileName);
    if (file.hasError()) {
        setError(LoadErrorKey, fileName);
        return false;
    }
    // Zeroed, so that after a short read the signature test below sees zeros and not leftover
    // stack bytes.
    uint8_t header[RiffHeaderSize] = {};
    int32_t headerRead = 0;
    file.read(header, RiffHeaderSize, headerRead);
    // Remembered and judged after the signature: a file that ends before "PAL" is complete is
    // reported as an unknown type, one that ends later in the header as a load error.
    const bool readFailed = file.hasError();
    // Entries are read into this black table, and the caller's palette is replaced only when
    // everything succeeded.
    TRGBTable8 table{};
    if (header[8] != 'P' || header[9] != 'A' || header[10] != 'L') {
        setError(UnknownTypeKey, fileName);
    } else if (readFailed || headerRead != RiffHeaderSize) {
        setError(LoadErrorKey, fileName);
    } else {
        // Entries beyond the table are not read; missing ones stay black.
        const int32_t count = std::min<int32_t>(header[22] | (header[23] << 8), 256);
        // The bytes land directly in the entries, so TRGBTableEntry must match the file's layout:
        // four bytes, beginning with red, green and blue. A count of 16 reads 64 bytes; a count of
        // 0 reads nothing and yields an all-black palette.
        if (count > 0 && !ReadExactly(file, table.data(), count * 4))
            setError(LoadErrorKey, fileName);
    }
    file.close();
    if (!FLastError.isEmpty())
        return false;
    palette = table;
    return true;
}

bool TMSPaletteFileAccessor::saveToFile(const QString& fileName, const TRGBTable8& palette)
{
    FLastError.clear();
    QByteArray bytes(reinterpret_cast<const char*>(RiffHeader), RiffHeaderSize);
    // Writes the entries as they lie in memory, the counterpart of the direct read in
    // loadFromFile; 256 entries of four bytes fill the block exactly.
    bytes.append(reinterpret_cast<const char*>(palette.data()), RiffEntryBlockSize);
    FLastError = SaveBinaryPalette(fileName, bytes);
    return FLastError.isEmpty();
}

// ---- GIMP -------------------------------------------------------------------

QString TGimpPaletteFileAccessor::getFileExtension() const
{
    return QStringLiteral("gpl");
}

QString TGimpPaletteFileAccessor::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.gplGimp"));
}

QString TGimpPaletteFileAccessor::getFileTypeId() const
{
    return QStringLiteral("gimppal");
}

bool TGimpPaletteFileAccessor::loadFromFile(const QString& fileName, TRGBTable8& palette)
{
    FLastError.clear();
    QStringList lines;
    // LoadTextLines writes its message straight into FLastError, so setError is not needed here.
    if (!LoadTextLines(fileName, lines, FLastError))
        return false;
    // The signature must match exactly, and at least one line must follow it.
    if (lines.size() <= 1 || lines.at(0) != QStringLiteral("GIMP Palette")) {
        setError(NoPaletteDataKey, fileName);
        return false;
    }
    TRGBTable8 table{};
    size_t count = 0;
    // The signature line passes through the loop as well, but with only two items it is rejected
    // as an entry.
    for (const QString& line : lines) {
        // Guards table[count] below: lines after the 256th entry are ignored.
        if (count >= table.size())
            break;
        if (line.startsWith(u'#'))
            continue;
        // GIMP pads numbers with leading spaces; without trimming, these would turn into a leading
        // tab and shift the items. The slot advances only for an accepted line, so name and column
        // lines leave no gaps.
        if (ParseEntryLine(line.trimmed(), table[count]))
            ++count;
    }
    palette = table;
    return true;
}

bool TGimpPaletteFileAccessor::saveToFile(const QString& fileName, const TRGBTable8& palette)
{
    FLastError.clear();
    QStringList lines;
    lines.append(QStringLiteral("GIMP Palette"));
    lines.append(QStringLiteral("Name: ") + RemoveFileExtension(QFileInfo(fileName).fileName()));
    // Leaving out trailing black is sound because loadFromFile starts from a black table.
    AppendEntryLines(palette, GetTextPaletteEntryCount(palette), lines);
    FLastError = SaveTextLines(fileName, lines);
    return FLastError.isEmpty();
}

// ---- JASC -------------------------------------------------------------------

QString TJascPaletteFileAccessor::getFileExtension() const
{
    return QStringLiteral("pal");
}

QString TJascPaletteFileAccessor::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.palJasc"));
}

QString TJascPaletteFileAccessor::getFileTypeId() const
{
    return QStringLiteral("jascpal");
}

bool TJascPaletteFileAccessor::loadFromFile(const QString& fileName, TRGBTable8& palette)
{
    FLastError.clear();
    QStringList lines;
    if (!LoadTextLines(fileName, lines, FLastError))
        return false;
    // A palette of black entries only is written with the count 0 and no
    // entry line; it has to load back.
    const bool emptyPalette = lines.size() == 3 && lines.at(2).trimmed() == QStringLiteral("0");
    // Signature, version and count take three lines, so a file normally needs a fourth; the
    // all-black palette is the one exception.
    if ((lines.size() <= 3 && !emptyPalette) || lines.at(0) != QStringLiteral("JASC-PAL")) {
        setError(NoPaletteDataKey, fileName);
        return false;
    }
    // The version and count lines are not needed: every entry line is read.
    TRGBTable8 table{};
    size_t count = 0;
    // Starts behind the three header lines, since a count line must not be taken for a colour.
    for (qsizetype i = 3; i < lines.size() && count < table.size(); ++i) {
        if (ParseEntryLine(lines.at(i), table[count]))
            ++count;
    }
    palette = table;
    return true;
}

bool TJascPaletteFileAccessor::saveToFile(const QString& fileName, const TRGBTable8& palette)
{
    FLastError.clear();
    // One count serves both the header line and the entry lines, so the two always agree.
    const int32_t count = GetTextPaletteEntryCount(palette);
    QStringList lines;
    lines.append(QStringLiteral("JASC-PAL"));
    lines.append(QStringLiteral("0100"));
    lines.append(QString::number(count));
    AppendEntryLines(palette, count, lines);
    FLastError = SaveTextLines(fileName, lines);
    return FLastError.isEmpty();
}
