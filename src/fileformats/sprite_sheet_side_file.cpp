/*
 * Finds, reads, checks and writes the grid and frame data kept beside a sheet image. The file
 * names are derived from the image name, and Read picks the JSON or the fixed parser by which file
 * exists, then tests the result against the image size. Write drops the fixed form and stores the
 * text built by ToJson, whose members ReadJson understands. Errors travel as message strings,
 * where an empty one means success.
 */
#include "fileformats/sprite_sheet_side_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

#include "core/file_gate.h"
#include "core/file_utils.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"

namespace sprite_sheet_side_file {

namespace {

// Side files are small; anything larger is not one of ours.
constexpr qint64 MaxSideFileSize = 64 * 1024 * 1024;

QString InvalidFile()
{
    return GetText(QStringLiteral("STRING_CONST.100A"));
}

QString WithoutExtension(const QString& imageFileName)
{
    const QFileInfo info(imageFileName);
    // Only the last suffix goes, together with its dot: "walk.v2.png" becomes "walk.v2".
    if (info.suffix().isEmpty())
        return imageFileName;
    return imageFileName.left(imageFileName.size() - info.suffix().size() - 1);
}

// A whole number within the range, else the fallback.
int64_t WholeNumber(const QJsonValue& value, int64_t low, int64_t high, int64_t fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // The range is tested before the cast, because converting a double that does not fit the
    // integer type is undefined. 12.0 passes, 12.5 gives the fallback.
    if (!std::isfinite(number) || number != std::floor(number) || number < double(low) || number > double(high))
        return fallback;
    return static_cast<int64_t>(number);
}

QString ReadFixed(const QString& fileName, TSpriteSheetSideFileContent& content)
{
    QFile file(fileName);
    if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty())
        return refusal;
    // Only the first 8 bytes matter: the mark, then columns at offset 4 and rows at offset 6. The
    // frame count stays -1.
    const QByteArray bytes = file.read(8);
    if (bytes.size() < 8 || !bytes.startsWith("ASDE"))
        return InvalidFile();
    const auto u16 = [&](int at) {
        // The uint8_t casts stop bytes above 127 from turning negative. Bytes 2C 01 give 44 + 256
        // = 300.
        return int32_t(uint8_t(bytes[at])) | (int32_t(uint8_t(bytes[at + 1])) << 8);
    };
    content.columns = u16(4);
    content.rows = u16(6);
    return QString();
}

QString ReadJson(const QString& fileName, TSpriteSheetSideFileContent& content)
{
    QFile file(fileName);
    if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty())
        return refusal;
    // Tested before readAll, so an oversized file is never loaded into memory.
    if (file.size() > MaxSideFileSize)
        return InvalidFile();
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return parseError.errorString();
    if (!document.isObject())
        return InvalidFile();
    const QJsonObject root = document.object();
    // A missing, fractional or negative value becomes 0 here, and Read then refuses the grid.
    content.columns = int32_t(WholeNumber(root.value(QStringLiteral("columns")), 0, INT32_MAX, 0));
    content.rows = int32_t(WholeNumber(root.value(QStringLiteral("rows")), 0, INT32_MAX, 0));
    const QJsonValue framesValue = root.value(QStringLiteral("frames"));
    // A file without "frames" is valid and leaves the count at -1; a null or any other value that
    // is not an array is refused below.
    if (framesValue.isUndefined())
        return QString();
    if (!framesValue.isArray())
        return InvalidFile();
    const QJsonArray frames = framesValue.toArray();
    if (frames.size() > MaxFrames)
        return InvalidFile();
    content.frames.clear();
    for (const QJsonValue& value : frames) {
        // An element that is not an object yields an empty one and still adds an entry, so later
        // entries keep their frame index.
        const QJsonObject object = value.toObject();
        TExtraFrameData entry;
        entry.duration = 0;
        entry.color = TExtraFrameData::NoColor;
        // A missing or unusable duration becomes 0, not DefaultDuration.
        entry.duration = uint16_t(WholeNumber(object.value(QStringLiteral("duration")), 0, 65535, 0));
        const QJsonValue caption = object.value(QStringLiteral("caption"));
        if (caption.isString())
            entry.title = caption.toString();
        const QJsonValue color = object.value(QStringLiteral("color"));
        // The presence of "color" alone makes a key frame. An unusable value, such as a string,
        // still marks it but stores NoColor; a caption without a colour does not mark it.
        if (!color.isUndefined()) {
            entry.keyFrame = true;
            entry.color = uint32_t(WholeNumber(color, 0, UINT32_MAX, TExtraFrameData::NoColor));
        }
        content.frames.push_back(entry);
    }
    // An empty array gives 0, which differs from the -1 of an absent one.
    content.frameCount = int32_t(content.frames.size());
    return QString();
}

} // namespace

QString JsonFileName(const QString& imageFileName)
{
    return WithoutExtension(imageFileName) + QStringLiteral(".asd.json");
}

QString FixedFileName(const QString& imageFileName)
{
    return WithoutExtension(imageFileName) + QStringLiteral(".asd");
}

bool Exists(const QString& imageFileName)
{
    return QFileInfo::exists(JsonFileName(imageFileName)) || QFileInfo::exists(FixedFileName(imageFileName));
}

QString FileRead(const QString& imageFileName)
{
    // Must prefer the same form as Read, so that the name reported is the file really used.
    return QFileInfo::exists(JsonFileName(imageFileName)) ? JsonFileName(imageFileName)
                                                          : FixedFileName(imageFileName);
}

QString FileLeftAside(const QString& imageFileName)
{
    const QString fixed = FixedFileName(imageFileName);
    return QFileInfo::exists(JsonFileName(imageFileName)) && QFileInfo::exists(fixed) ? fixed : QString();
}

QString Read(const QString& imageFileName, int32_t imageWidth, int32_t imageHeight,
             TSpriteSheetSideFileContent& content)
{
    // Parsing fills a local copy, so a failure halfway leaves the caller's content alone. A JSON
    // file that fails is reported; the fixed form is not tried in its place. For a 64 x 32 image,
    // a 4 x 2 grid accepts up to 8 frame entries and refuses 9, while a count of -1 passes.
    TSpriteSheetSideFileContent read;
    QString error;
    if (QFileInfo::exists(JsonFileName(imageFileName)))
        error = ReadJson(JsonFileName(imageFileName), read);
    else if (QFileInfo::exists(FixedFileName(imageFileName)))
        error = ReadFixed(FixedFileName(imageFileName), read);
    else
        return QString();
    if (!error.isEmpty())
        return error;
    // A grid the image cannot hold, or more frames than cells, is not a sheet
    // of this image.
    if (read.columns <= 0 || read.rows <= 0 || read.columns > imageWidth || read.rows > imageHeight
        || (read.frameCount > int64_t{read.columns} * read.rows))
        return InvalidFile();
    content = std::move(read);
    return QString();
}

// The text is put together by hand because QJsonObject orders its members by key and would lose
// the fixed order.
QByteArray ToJson(const TSpriteSheetSideFileHeader& header, const std::vector<TExtraFrameData>& frames)
{
    // Lets Qt do the quoting and escaping: the string is written as a one-element array and the
    // two brackets are cut off.
    const auto text = [](const QString& value) {
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    const auto number = [](int64_t value) { return QByteArray::number(value); };
    QByteArray json = "{\r\n";
    json += "    \"version\": \"1.0\",\r\n";
    // Only the bare file name is stored, without its folder.
    json += "    \"fileName\": " + text(QFileInfo(header.imageFileName).fileName()) + ",\r\n";
    json += "    \"width\": " + number(header.width) + ",\r\n";
    json += "    \"height\": " + number(header.height) + ",\r\n";
    json += "    \"columns\": " + number(header.columns) + ",\r\n";
    json += "    \"rows\": " + number(header.rows) + ",\r\n";
    json += "    \"frames\": [";
    for (size_t i = 0; i < frames.size(); ++i) {
        const TExtraFrameData& frame = frames[i];
        // The comma belongs to the start of every entry but the first, so none trails the last.
        json += i == 0 ? "\r\n        {" : ",\r\n        {";
        if (frame.keyFrame && !frame.title.isEmpty())
            json += "\"caption\": " + text(frame.title) + ", ";
        // Written even when it is NoColor, since ReadJson recognises a key frame by this member. A
        // key frame with an empty title therefore survives a round trip.
        if (frame.keyFrame)
            json += "\"color\": " + number(frame.color) + ", ";
        json += "\"duration\": " + number(frame.duration) + "}";
    }
    // Without frames the bracket closes on the same line, giving "[]".
    json += frames.empty() ? "]\r\n}\r\n" : "\r\n    ]\r\n}\r\n";
    return json;
}

QString Write(const QString& imageFileName, const TSpriteSheetSideFileHeader& header,
              const std::vector<TExtraFrameData>& frames)
{
    // Removal comes first, and an error here returns before the JSON file is touched.
    if (const QString error = RemoveFileThroughGate(FixedFileName(imageFileName)); !error.isEmpty())
        return error;
    return WriteFileReplacing(JsonFileName(imageFileName), ToJson(header, frames));
}

} // namespace sprite_sheet_side_file
