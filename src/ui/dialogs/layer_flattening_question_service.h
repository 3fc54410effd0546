#pragma once

// The colouring question of the layer merge answered by the modal
// "Layer Coloring Options" dialog, centred on the main window.

#include "model/render/layer_flattening_question.h"

class TLayerFlatteningQuestionService : public ILayerFlatteningQuestion
{
public:
    std::optional<TLayerFlatteningOption> askLayerFlatteningOption() override;
};
