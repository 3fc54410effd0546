/*
 * Brings up the services in order, events and texts before blend modes, with null checks so that
 * repeated calls keep what is already there.
 */
#include "bench_services.h"

#include <QString>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "libs/formula/math_library.h"
#include "model/color/color_blend.h"
#include "model/render/layer_effect_stack.h"

void EnsureEventBusAndTexts()
{
    if (AppEventQueue() == nullptr)
        InitializeAppEventQueue();
    if (TextTable() == nullptr)
        InitializeTextResources(QStringLiteral("/nonexistent-language-folder/"));
}

void EnsureBlendModesAndEffectStacks()
{
    EnsureEventBusAndTexts();
    if (GetColorBlendManager() == nullptr) {
        initialize();
        InitializeColorBlendModes();
    }
    // Not behind a check: it runs on every call.
    InstallLayerEffectStacks();
}
