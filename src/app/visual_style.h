#pragma once

#include <QColor>

// The colours that the windows of the program take from the chosen style:
// selections, tool-window title bars, the work space, emphasis and the
// time line's active frame.
struct TUserInterfaceColors
{
    QColor activeSelection;
    QColor inactiveSelection;
    QColor activeTitleBar;
    QColor activeTitleText;
    QColor inactiveTitleBar;
    QColor inactiveTitleText;
    QColor workSpace;
    QColor emphasisText;
    QColor activeFrameBorder;
    QColor activeFrameDashes;
};

// Filled by ApplyVisualStyle.
extern TUserInterfaceColors UserInterfaceColors;

// The dark style (Fusion with a dark palette) when the preference asks for
// it, otherwise the system's look (given back after the dark style); then
// the colour set of the style. Needs the application object.
void ApplyVisualStyle(bool useDarkSkin);
