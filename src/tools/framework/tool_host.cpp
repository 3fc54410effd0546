/*
 * Passes the tools' requests on to one installed host, held in a file-wide pointer. The pointer is
 * tested on each call, so the host can be set, exchanged or removed between calls.
 */
#include "tools/framework/tool_host.h"

namespace
{
// Not owned: a host has to be taken out with SetToolHost(nullptr) before it is destroyed.
IToolHost* GToolHost = nullptr;
}

void SetToolHost(IToolHost* host)
{
    GToolHost = host;
}

IToolHost* InstalledToolHost()
{
    return GToolHost;
}

void ToolHostSetOpacity(int32_t percent)
{
    if (GToolHost)
        GToolHost->setOpacity(percent);
}

void ToolHostUseCustomBrushHandle()
{
    if (GToolHost)
        GToolHost->useCustomBrushHandle();
}

void ToolHostSelectPaletteColor(int32_t index, bool foreground)
{
    if (GToolHost)
        GToolHost->selectPaletteColor(index, foreground);
}

void ToolHostEnsureStencilTab()
{
    if (GToolHost)
        GToolHost->ensureStencilTab();
}

void ToolHostCycleSelectedBrush(int32_t delta)
{
    if (GToolHost)
        GToolHost->cycleSelectedBrush(delta);
}

std::optional<TRGBTableEntry> ToolHostEditSingleColor(TProject& project,
                                                      int32_t index,
                                                      TRGBTableEntry color,
                                                      const QString& picksKey,
                                                      const IToolHost::TColorListener& listener)
{
    // The same answer as a cancelled edit, so callers handle both in one way.
    if (!GToolHost)
        return std::nullopt;
    return GToolHost->editSingleColor(project, index, color, picksKey, listener);
}
