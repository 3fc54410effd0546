#include "ui/common/screen_colors.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QScreen>

#include <array>
#include <optional>

namespace {

uint32_t ColorValue(const QColor& color)
{
    return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8)
           | (static_cast<uint32_t>(color.blue()) << 16);
}

struct TSchemeEntry
{
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The scheme's indices 0 .. 30 in the palette's terms; 25 is unused.
std::optional<TSchemeEntry> SchemeEntry(uint32_t index)
{
    constexpr QPalette::ColorGroup A = QPalette::Active;
    static const std::array<std::optional<TSchemeEntry>, 31> entries{{
        TSchemeEntry{A, QPalette::Mid},             // scroll bar
        TSchemeEntry{A, QPalette::Dark},            // desktop
        TSchemeEntry{A, QPalette::Highlight},       // active caption
        TSchemeEntry{A, QPalette::Mid},             // inactive caption
        TSchemeEntry{A, QPalette::Window},          // menu
        TSchemeEntry{A, QPalette::Base},            // window
        TSchemeEntry{A, QPalette::Shadow},          // window frame
        TSchemeEntry{A, QPalette::WindowText},      // menu text
        TSchemeEntry{A, QPalette::Text},            // window text
        TSchemeEntry{A, QPalette::HighlightedText}, // caption text
        TSchemeEntry{A, QPalette::Window},          // active border
        TSchemeEntry{A, QPalette::Window},          // inactive border
        TSchemeEntry{A, QPalette::Dark},            // application work space
        TSchemeEntry{A, QPalette::Highlight},       // highlight
        TSchemeEntry{A, QPalette::HighlightedText}, // highlighted text
        TSchemeEntry{A, QPalette::Button},          // button face
        TSchemeEntry{A, QPalette::Dark},            // button shadow
        TSchemeEntry{QPalette::Disabled, QPalette::Text}, // grey text
        TSchemeEntry{A, QPalette::ButtonText},      // button text
        TSchemeEntry{A, QPalette::WindowText},      // inactive caption text
        TSchemeEntry{A, QPalette::Light},           // button highlight
        TSchemeEntry{A, QPalette::Shadow},          // dark 3-D shadow
        TSchemeEntry{A, QPalette::Midlight},        // 3-D light
        TSchemeEntry{A, QPalette::ToolTipText},     // tool-tip text
        TSchemeEntry{A, QPalette::ToolTipBase},     // tool-tip background
        std::nullopt,
        TSchemeEntry{A, QPalette::Link},            // hot-tracked item
        TSchemeEntry{A, QPalette::Highlight},       // active caption gradient
        TSchemeEntry{A, QPalette::Mid},             // inactive caption gradient
        TSchemeEntry{A, QPalette::Highlight},       // highlighted menu item
        TSchemeEntry{A, QPalette::Window},          // menu bar
    }};
    return index < entries.size() ? entries[index] : std::nullopt;
}

} // namespace

uint32_t GetScreenPixelColor(const QPoint& point)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return 0;
    QScreen* screen = QGuiApplication::screenAt(point);
    if (screen == nullptr)
        return 0;
    const QPoint local = point - screen->geometry().topLeft();
    const QImage pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    return pixel.isNull() ? 0 : ColorValue(pixel.pixelColor(0, 0));
}

uint32_t ResolveSystemColor(uint32_t color)
{
    if (color < SystemColorFlag)
        return color;
    const std::optional<TSchemeEntry> entry = SchemeEntry(color & 0x00FFFFFFu);
    if (!entry)
        return 0;
    return ColorValue(QGuiApplication::palette().color(entry->group, entry->role));
}
