#include "base/string_map.h"

#include <QFile>

#include "platform/regular_file.h"
#include <QSaveFile>
#include <QStringDecoder>

#include <stdexcept>
#include <string_view>

namespace {

// Ordinal order of UTF-16 code units, independent of locale.
int CompareOrdinal(const QString& a, const QString& b)
{
    const std::u16string_view left(reinterpret_cast<const char16_t*>(a.utf16()), static_cast<size_t>(a.size()));
    const std::u16string_view right(reinterpret_cast<const char16_t*>(b.utf16()), static_cast<size_t>(b.size()));
    return left.compare(right);
}

const QString LineBreak = QStringLiteral("\r\n");
constexpr QChar ByteOrderMark = QChar::ByteOrderMark;
const QString EscapedLineBreak = QStringLiteral("\\r\\n");

QString FileError(const QString& message, const QString& fileName)
{
    return message + QLatin1Char('(') + fileName + QLatin1Char(')');
}

// Splits at CR LF, LF or a lone CR, the line ends the reader accepts.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace

bool TStringMap::find(const QString& key, int32_t& position) const
{
    int32_t lo = 0;
    int32_t hi = getNumberOfItems() - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo + 1) / 2; // the upper of two middles
        const int order = CompareOrdinal(keys[mid], key);
        if (order == 0) {
            position = mid;
            return true;
        }
        if (order < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    position = lo;
    return false;
}

void TStringMap::put(const QString& key, const QString& value)
{
    int32_t position = 0;
    const bool found = find(key, position);
    if (found && !value.isEmpty()) {
        values[position] = value;
    } else if (found) {
        keys.removeAt(position);
        values.removeAt(position);
    } else if (!value.isEmpty()) {
        keys.insert(position, key);
        values.insert(position, value);
    }
}

QString TStringMap::get(const QString& key) const
{
    int32_t position = 0;
    return find(key, position) ? values[position] : QString();
}

QString TStringMap::getKey(int32_t idx) const
{
    if (idx < 0 || idx >= getNumberOfItems())
        throw std::out_of_range("List index out of bounds");
    return keys[idx];
}

QString TStringMap::getValue(int32_t idx) const
{
    if (idx < 0 || idx >= getNumberOfItems())
        throw std::out_of_range("List index out of bounds");
    return values[idx];
}

void TStringMap::clear()
{
    keys.clear();
    values.clear();
}

QString TStringMap::getKeyByValue(int32_t& idx, const QString& value) const
{
    for (int32_t i = idx < 0 ? 0 : idx; i < getNumberOfItems(); ++i) {
        if (values[i] == value) {
            idx = i;
            return keys[i];
        }
    }
    idx = -1;
    return QString();
}

void TStringMap::include(const TStringMap& map)
{
    if (&map == this)
        return;
    for (int32_t i = 0; i < map.getNumberOfItems(); ++i)
        put(map.keys[i], map.values[i]);
}

QString TStringMap::load(const QString& fileName)
{
    QFile file(fileName);
    // A pipe or a device in the file's place must not keep the program waiting.
    if (const TFileOpening opening = OpenRegularFileForReading(file); !opening.isOpen())
        return FileError(opening.refusal == TFileRefusal::system ? opening.systemReason
                                                                 : QStringLiteral("Not a regular file"),
                         fileName);

    const QByteArray data = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    const QString readError = file.errorString();
    file.close();

    // One byte-order mark at the start is the file's signature (editors add
    // one); a second one belongs to the first key.
    QStringDecoder decode(QStringConverter::System, QStringConverter::Flag::ConvertInitialBom);
    QString text = decode(data);
    if (text.startsWith(ByteOrderMark))
        text.remove(0, 1);

    for (const QString& line : SplitLines(text)) {
        const qsizetype separator = line.indexOf(QLatin1Char('='));
        if (separator < 0)
            continue;
        QString value = line.mid(separator + 1);
        value.replace(EscapedLineBreak, LineBreak);
        put(line.left(separator), value);
    }
    return readFailed ? FileError(readError, fileName) : QString();
}

QString TStringMap::save(const QString& fileName) const
{
    // Written beside the target and renamed over it, so a failed save leaves
    // the old file intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return FileError(file.errorString(), fileName);

    QString text;
    for (int32_t i = 0; i < getNumberOfItems(); ++i) {
        QString value = values[i];
        value.replace(LineBreak, EscapedLineBreak);
        text += keys[i] + QLatin1Char('=') + value + LineBreak;
    }
    // A first key that starts with a byte-order mark would be taken for the
    // file's signature: it gets a signature of its own in front.
    if (text.startsWith(ByteOrderMark))
        text.prepend(ByteOrderMark);
    const QByteArray data = text.toLocal8Bit();
    // The flush is checked here: a commit may not report a failed final
    // flush, and would then rename a cut-short file.
    if (file.write(data) != data.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return FileError(error, fileName);
    }
    if (!file.commit())
        return FileError(file.errorString(), fileName);
    return QString();
}
