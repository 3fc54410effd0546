#pragma once

// What the tools ask of the windows above them: the opacity control, the
// brush menu, the palette window, the brush container and the single-colour
// editor. The application installs the implementation at start-up; tests
// install fakes. Without one (or without the window behind a call) the step
// is skipped: the free functions below do nothing and answer "nothing".

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "base/pixel_types.h"

class TProject;

class IToolHost
{
public:
    // Called with every colour the single-colour editor shows (red, green, blue, index).
    using TColorListener = std::function<void(uint8_t red, uint8_t green, uint8_t blue, int32_t index)>;

    virtual ~IToolHost() = default;

    // Sets the drawing opacity (percent, 0..100) shown and used.
    virtual void setOpacity(int32_t percent) = 0;
    // Switches the current brush's handle to the custom position, checks the
    // matching menu item and refreshes the canvas cursor.
    virtual void useCustomBrushHandle() = 0;
    // Toggles a palette index in the palette window (foreground: left button).
    virtual void selectPaletteColor(int32_t index, bool foreground) = 0;
    // Brings the palette window's stencil page to the front.
    virtual void ensureStencilTab() = 0;
    // Selects the next non-empty brush-container slot; only the sign counts.
    virtual void cycleSelectedBrush(int32_t delta) = 0;
    // Opens the single-colour editor on palette entry `index` showing `color`,
    // with the recent-picks key `picksKey`. The listener sees every change.
    // The answer is the chosen colour; nothing when cancelled or not shown.
    virtual std::optional<TRGBTableEntry> editSingleColor(TProject& project,
                                                          int32_t index,
                                                          TRGBTableEntry color,
                                                          const QString& picksKey,
                                                          const TColorListener& listener) = 0;
};

// Null removes it. The caller keeps ownership.
void SetToolHost(IToolHost* host);
IToolHost* InstalledToolHost();

// The calls through the installed host; without one they do nothing.
void ToolHostSetOpacity(int32_t percent);
void ToolHostUseCustomBrushHandle();
void ToolHostSelectPaletteColor(int32_t index, bool foreground);
void ToolHostEnsureStencilTab();
void ToolHostCycleSelectedBrush(int32_t delta);
std::optional<TRGBTableEntry> ToolHostEditSingleColor(TProject& project,
                                                      int32_t index,
                                                      TRGBTableEntry color,
                                                      const QString& picksKey,
                                                      const IToolHost::TColorListener& listener);
