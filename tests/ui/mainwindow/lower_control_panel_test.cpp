// The buttons of the main window's lower row: their hints and their glyphs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QToolButton>

#include <map>
#include <string>

#include "ui/common/icon_handler.h"
#include "ui/common/visual_resources.h"
#include "ui/mainwindow/lower_control_panel.h"

namespace {

// Object name of a button in the panel and the tooltip it must show; both are plain ASCII, so
// fromLatin1 converts them without loss.
struct TButtonHint
{
    const char* name;
    const char* hint;
};

// Both halves of the test walk this table. A name the panel lacks ends the test in the first half,
// so the second half can use its buttons without a null check.
const TButtonHint GlyphButtons[] = {
    {"LoopBWDBtn", "Loop Animation backward"},
    {"StopBtn", "Stop Playing Animation (ESC)"},
    {"FastBwdBtn", "Goto first Frame"},
    {"PrevBtn", "Goto previous Frame"},
    {"NextBtn", "Goto next Frame"},
    {"FastFwdBtn", "Goto last Frame"},
    {"PlayBwdBtn", "Play Animation backward"},
    {"PlayFwdBtn", "Play Animation forward"},
    {"PlayPingPongBtn", "Play Animation as ping-pong"},
    {"LoopFwdBtn", "Loop Animation forward"},
    {"InsertFrameBtn", "Insert Frame after current Frame. Hold SHIFT to insert before. Hold CTRL to insert a Range of "
                       "Frames."},
    {"DeleteFrameBtn", "Delete Frame. Hold CTRL to delete a Range of Frames"},
    {"DelayBtn", "Change Frame Delay/Speed Type"},
    {"AllDelayBtn", "Set Delay to all selected Frames / hold CTRL to define a Range of Frames to set the current Delay "
                    "Value to"},
};

// Searches the whole child tree by object name, so the layout nesting of the panel does not
// matter. The result is null when no tool button has that name.
QToolButton* Button(const TLowerControlPanel& panel, const char* name)
{
    return panel.findChild<QToolButton*>(QString::fromLatin1(name));
}

// The icon as the button shows it when enabled and not pressed.
QImage NormalImage(const QToolButton& button)
{
    // Converting to one fixed format lets two images be compared pixel by pixel and lets qAlpha
    // read real alpha values.
    return button.icon().pixmap(button.iconSize(), QIcon::Normal, QIcon::Off).toImage().convertToFormat(
        QImage::Format_ARGB32);
}

int OpaquePixels(const QImage& image)
{
    int count = 0;
    // Only pixels more than half opaque count, so a faint antialiased edge does not pass for a
    // drawn glyph.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return count;
}

} // namespace

TEST(LowerControlPanel, EachButtonHasItsHintAndADrawnGlyphOfItsOwn)
{
    TLowerControlPanel plain;
    for (const TButtonHint& button : GlyphButtons) {
        SCOPED_TRACE(button.name);
        ASSERT_NE(Button(plain, button.name), nullptr);
        EXPECT_EQ(Button(plain, button.name)->toolTip(), QString::fromLatin1(button.hint));
        // Without icon strips the captions stand in.
        EXPECT_FALSE(Button(plain, button.name)->text().isEmpty());
    }

    for (const double scaling : {1.0, 2.0}) {
        SCOPED_TRACE(scaling);
        const TDlgVisualResources resources(QCoreApplication::applicationDirPath(), scaling, false);
        // A new panel per scaling keeps icons of the previous round from satisfying this one. It
        // is declared after the resources and so destroyed before them, which keeps the assigned
        // icon handler alive as long as the panel.
        TLowerControlPanel panel;
        panel.assignIcons(&resources.iconHandlerMulti16x16());
        std::map<std::string, QImage> glyphs;
        for (const TButtonHint& button : GlyphButtons) {
            SCOPED_TRACE(button.name);
            QToolButton* control = Button(panel, button.name);
            EXPECT_EQ(control->toolTip(), QString::fromLatin1(button.hint));
            ASSERT_FALSE(control->icon().isNull());
            // The size stays 16 by 16 at scaling 2.0 as well.
            EXPECT_EQ(control->iconSize(), QSize(16, 16));
            const QImage glyph = NormalImage(*control);
            // A glyph, not an empty cell of a strip too short for it.
            EXPECT_GT(OpaquePixels(glyph), 16);
            // The map holds just the buttons already visited, so each pair is compared once: 91
            // comparisons for the 14 buttons.
            for (const auto& [other, image] : glyphs)
                EXPECT_NE(glyph, image) << "same glyph as " << other;
            glyphs[button.name] = glyph;
        }
        // The glyph alone, but the unit button still names its unit.
        EXPECT_EQ(Button(panel, "PlayFwdBtn")->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_EQ(Button(panel, "DelayBtn")->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        EXPECT_EQ(panel.delayUnitButton()->text(), QStringLiteral("ms"));
    }
}
