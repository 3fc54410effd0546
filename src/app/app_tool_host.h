#pragma once

#include "tools/framework/tool_host.h"

// The tools' calls upward as this program answers them today: the opacity
// and the brush handle land in the shared drawing values and the global
// brush, palette entries are edited in the single-colour editor, and the
// palette window takes the palette picks and the stencil page, and the brush
// container window steps through its brushes.
class TAppToolHost : public IToolHost
{
public:
    void setOpacity(int32_t percent) override;
    void useCustomBrushHandle() override;
    void selectPaletteColor(int32_t index, bool select) override;
    void ensureStencilTab() override;
    void cycleSelectedBrush(int32_t delta) override;
    std::optional<TRGBTableEntry> editSingleColor(TProject& project, int32_t index, TRGBTableEntry color,
                                                  const QString& picksKey, const TColorListener& listener) override;
};
