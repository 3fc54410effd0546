#include "platform/gui/clipboard_text.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdint>
#include <optional>

void PlatformSetClipboardText(const QString& text)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    QGuiApplication::clipboard()->setText(text);
}

namespace {

// No text the program takes from the clipboard is longer.
constexpr int64_t MostTextBytes = int64_t{64} << 20;

// Another program's text in the first form offered of those that carry
// text; nothing when the reader cannot reach that program.
std::optional<QString> ForeignText(const TTransferProgress& progress)
{
    TX11SelectionReader reader(QByteArrayLiteral("CLIPBOARD"));
    if (!reader.connected())
        return std::nullopt;
    const TSelectionTargets targets = reader.targets(progress);
    if (targets.state != TSelectionTransfer::TState::Received)
        return QString();
    for (const char* form : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "text/plain"}) {
        if (!targets.names.contains(QLatin1String(form)))
            continue;
        const TSelectionReading reading =
            reader.read(QByteArray(form), progress, [](const QByteArray&) { return MostTextBytes; });
        if (reading.state != TSelectionTransfer::TState::Received)
            return QString();
        const bool latin1 = qstrcmp(form, "STRING") == 0;
        return latin1 ? QString::fromLatin1(reading.data) : QString::fromUtf8(reading.data);
    }
    return QString();
}

} // namespace

QString PlatformClipboardText(const TTransferProgress& progress)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return QString();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The window system's own reader would keep the windows waiting for a
    // program that is slow to answer, or that lists thousands of forms.
    if (!clipboard->ownsClipboard())
        if (const std::optional<QString> text = ForeignText(progress))
            return *text;
    return clipboard->text();
}
