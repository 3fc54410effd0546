// Project files (".tsr": the ZIP container, the older settings-only file and
// the thumbnail-prefixed form), loaded as the editor opens them; a project
// loaded is saved again and must load back with the same size, layers,
// frames and colours.

#include "format_fuzzing.h"
#include "fuzz_support.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/layer_effect_stack.h"
#include "model/tilemap/tile_map_operation_broker.h"
#include "projectio/brush_container.h"
#include "projectio/project_file_formats.h"
#include "projectio/project_manager.h"

namespace {

// Loads the input as a project, saves it, loads the copy and compares the two. The manager is
// built on the first run, after the effect stacks, brush containers and PNG folder are set up, and
// is kept for later runs because that setup is global. Input that does not load ends the run
// quietly; a failure after that trips a check.
TProjectManager& Manager()
{
    static TProjectManager* manager = [] {
        InstallLayerEffectStacks();
        InstallProjectBrushContainers();
        FuzzKeepPngLibrary(QStringLiteral(TESSARY_FUZZ_PNGIO_DIR));
        SetProjectFilePngLibraryFolder(QStringLiteral(TESSARY_FUZZ_PNGIO_DIR));
        auto* made = new TProjectManager();
        made->setEmergencyBackupFolder(FuzzFolder() + QStringLiteral("/backup"));
        InitializeTileMapOperationBroker(made);
        return made;
    }();
    return *manager;
}

// Layers are compared by position, so their counts are checked before b is indexed. Both sides
// must agree on hasFrames before either one's planes are used.
void CheckSameProject(const TProject& first, const TProject& second)
{
    FUZZ_CHECK(first.getWidth() == second.getWidth() && first.getHeight() == second.getHeight());
    FUZZ_CHECK(first.getFrameCount() == second.getFrameCount());
    const TProjectLayerList a = first.layerStack()->layers();
    const TProjectLayerList b = second.layerStack()->layers();
    FUZZ_CHECK(a.size() == b.size());
    for (qsizetype i = 0; i < qsizetype(a.size()); ++i) {
        FUZZ_CHECK(a[i]->layerType() == b[i]->layerType() && a[i]->hasFrames() == b[i]->hasFrames());
        if (a[i]->hasFrames())
            FuzzCheckSameFrames(*a[i]->framePlanes(), *b[i]->framePlanes());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    TProjectManager& manager = Manager();
    TProject* first = manager.load(FuzzFile(QStringLiteral("in.tsr"), data, size), false);
    if (first == nullptr)
        return 0;
    const QString copy = FuzzFolder() + QStringLiteral("/copy.tsr");
    FUZZ_CHECK(manager.save(*first, copy, false).isEmpty());
    TProject* second = manager.load(copy, false);
    FUZZ_CHECK(second != nullptr);
    CheckSameProject(*first, *second);
    // Both projects are used up to this point, so clearing has to follow the comparison. It keeps
    // projects from piling up in the shared manager.
    manager.clear();
    return 0;
}
