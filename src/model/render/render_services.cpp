/*
 * Holds three program-wide pointers to objects installed from outside. Each sits in an atomic, so
 * a thread that reads one while another thread replaces it gets either the old or the new pointer
 * whole; the objects themselves are never deleted here.
 */
#include "model/render/render_services.h"

#include <atomic>

namespace
{
std::atomic<const IOpenProjects*> InstalledOpenProjects{nullptr};
std::atomic<const IPaletteFiles*> InstalledPaletteFiles{nullptr};
std::atomic<const IBrushPreviewState*> InstalledBrushPreviewState{nullptr};
} // namespace

void SetOpenProjects(const IOpenProjects* openProjects)
{
    InstalledOpenProjects = openProjects;
}

const IOpenProjects* OpenProjects()
{
    return InstalledOpenProjects;
}

void SetPaletteFiles(const IPaletteFiles* paletteFiles)
{
    InstalledPaletteFiles = paletteFiles;
}

const IPaletteFiles* PaletteFiles()
{
    return InstalledPaletteFiles;
}

void SetBrushPreviewState(const IBrushPreviewState* state)
{
    InstalledBrushPreviewState = state;
}

const IBrushPreviewState* BrushPreviewState()
{
    return InstalledBrushPreviewState;
}
