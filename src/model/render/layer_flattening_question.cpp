/*
 * Holds one process-wide pointer to the object that puts the merge question, not owned here, and
 * answers with the destination palette while it is null.
 */
#include "model/render/layer_flattening_question.h"

namespace {
ILayerFlatteningQuestion* InstalledQuestion = nullptr;
} // namespace

void SetLayerFlatteningQuestion(ILayerFlatteningQuestion* question)
{
    InstalledQuestion = question;
}

ILayerFlatteningQuestion* LayerFlatteningQuestion()
{
    return InstalledQuestion;
}

std::optional<TLayerFlatteningOption> AskLayerFlatteningOption()
{
    if (InstalledQuestion == nullptr)
        return lfoUseDestinationLayerPalette;
    return InstalledQuestion->askLayerFlatteningOption();
}
