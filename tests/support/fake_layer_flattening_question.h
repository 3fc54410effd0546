#pragma once

// A stand-in for the layer-colouring question that answers as told and
// counts how often it was asked; installed for its lifetime.

#include "model/render/layer_flattening_question.h"

class TFakeLayerFlatteningQuestion : public ILayerFlatteningQuestion
{
public:
    TFakeLayerFlatteningQuestion() : FPrevious(LayerFlatteningQuestion()) { SetLayerFlatteningQuestion(this); }
    ~TFakeLayerFlatteningQuestion() override { SetLayerFlatteningQuestion(FPrevious); }
    TFakeLayerFlatteningQuestion(const TFakeLayerFlatteningQuestion&) = delete;
    TFakeLayerFlatteningQuestion& operator=(const TFakeLayerFlatteningQuestion&) = delete;

    std::optional<TLayerFlatteningOption> askLayerFlatteningOption() override
    {
        ++asked;
        return answer;
    }

    // Nothing = cancelled.
    std::optional<TLayerFlatteningOption> answer;
    int asked = 0;

private:
    ILayerFlatteningQuestion* FPrevious;
};
