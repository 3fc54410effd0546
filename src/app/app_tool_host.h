#pragma once

#include "tools/framework/tool_host.h"

// The tools' calls upward as this program answers them today: the opacity
// and the brush handle land in the shared drawing values and the global
// brush, and palette entries are edited in the single-colour editor. The
// palette window and the brush container window are not part of the program
// yet; their steps are skipped.
class TAppToolHost : public IToolHost
{
public:
    void setOpacity(int32_t percent) override;
    void useCustomBrushHandle() override;
    void selectPaletteColor(int32_t, bool) override {}
    void ensureStencilTab() override {}
    void cycleSelectedBrush(int32_t) override {}
    std::optional<TRGBTableEntry> editSingleColor(TProject& project, int32_t index, TRGBTableEntry color,
                                                  const QString& picksKey, const TColorListener& listener) override;
};
