#pragma once

// The options of a layer merge, and the question a merge asks when its result
// cannot keep the layers' palettes: map the colours onto the destination
// layer's palette, or make new palettes. The user interface installs the
// dialog that asks at start-up; tests install fakes. Without one, the
// existing colours are used (the dialog's default choice).

#include <optional>

#include "core/ui_events.h"

enum TLayerFlatteningOption : uint8_t {
    lfoUseDestinationLayerPalette,
    lfoUseOptimizedPalette,
    lfoFlattenOnStack,
    lfoFlattenEffects,
    lfoUseEffectsOfAllLayers,
    lfoFlattenToBackgroundColor,
};
using TLayerFlatteningOptions = TEnumSet<TLayerFlatteningOption, 6>;

class ILayerFlatteningQuestion
{
public:
    virtual ~ILayerFlatteningQuestion() = default;
    // lfoUseDestinationLayerPalette or lfoUseOptimizedPalette; nothing when cancelled.
    virtual std::optional<TLayerFlatteningOption> askLayerFlatteningOption() = 0;
};

// Null removes it; the caller keeps ownership.
void SetLayerFlatteningQuestion(ILayerFlatteningQuestion* question);
ILayerFlatteningQuestion* LayerFlatteningQuestion();

// The installed question's answer, or lfoUseDestinationLayerPalette without one.
std::optional<TLayerFlatteningOption> AskLayerFlatteningOption();
