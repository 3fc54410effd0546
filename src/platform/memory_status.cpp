/*
 * Turns the text of /proc/meminfo into byte counts. QueryMemoryStatus reads the file and passes it
 * to ParseMemInfo, which picks lines by key and converts their values through ParseKilobytes; a
 * file that does not open gives an invalid status.
 */
#include "platform/memory_status.h"

#include <QFile>
#include <QList>

namespace {

// The largest count that can be multiplied by 1024 without wrapping around in 64 bits.
constexpr uint64_t MaxKilobytes = UINT64_MAX / 1024;

// Writes bytes on success only, so a field keeps what it held when its value does not parse.
// 16314772 kB gives 16706326528.
bool ParseKilobytes(const QByteArray& value, uint64_t& bytes)
{
    // "   16314772 kB"
    QByteArray number = value.trimmed();
    if (number.endsWith("kB"))
        number = number.left(number.size() - 2).trimmed();
    bool ok = false;
    const qulonglong kilobytes = number.toULongLong(&ok);
    if (!ok || kilobytes > MaxKilobytes)
        return false;
    bytes = kilobytes * 1024;
    return true;
}

} // namespace

TMemoryStatus ParseMemInfo(const QByteArray& text)
{
    TMemoryStatus status;
    bool haveTotal = false;
    bool haveAvailable = false;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1);
        if (key == "MemTotal")
            haveTotal = ParseKilobytes(value, status.totalPhysical);
        else if (key == "MemAvailable")
            haveAvailable = ParseKilobytes(value, status.availablePhysical);
        else if (key == "SwapFree")
            ParseKilobytes(value, status.freeSwap);
    }
    // Without a SwapFree line freeSwap stays 0 and the status can still be valid.
    status.valid = haveTotal && haveAvailable;
    return status;
}

TMemoryStatus QueryMemoryStatus()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // /proc files report size 0, so read until the end.
    return ParseMemInfo(file.readAll());
}
