/*
 * Applies adding, removing and reordering to one gradient collection, held by reference next to an
 * optional history and project. Adding takes two calls: beginAdd or beginDuplicate puts a gradient
 * into the collection at once, and finishAdd, called after the editor, either records it or takes
 * it out again. Undo steps go through record, tile-map updates through forward.
 */
#include "ui/dialogs/gradient_list_actions.h"

#include "model/history/operation_history.h"
#include "model/history/setting_operations.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/tilemap/tile_map_engine.h"
#include "ui/dialogs/gradient_slot_row.h"

#include <memory>

bool TGradientListActions::canAdd() const
{
    return FGradients.getCount() < GradientRules::MaxGradients;
}

TGradient* TGradientListActions::beginAdd()
{
    return canAdd() ? FGradients.addGradient() : nullptr;
}

TGradient* TGradientListActions::beginDuplicate(const TGradient& source)
{
    TGradient* copy = beginAdd();
    if (copy) {
        copy->assign(source);
        copy->title += u'\'';
    }
    return copy;
}

void TGradientListActions::finishAdd(TGradient* added, bool accepted)
{
    // The null that beginAdd returns at the limit can be passed on as it is.
    if (!added)
        return;
    if (!accepted) {
        FGradients.removeGradient(added);
        return;
    }
    record(*added, gopAdd);
    forward();
}

bool TGradientListActions::remove(TGradient* gradient)
{
    if (!gradient || FGradients.getCount() <= 1)
        return false;
    // The step takes the gradient's id and is stored while the gradient is still in the
    // collection, so this comes before the removal.
    record(*gradient, gopDelete);
    FGradients.setSelectedGradient(gradient);
    FGradients.removeGradient(gradient);
    forward();
    return true;
}

bool TGradientListActions::move(const TGradient* source, const TGradient* target)
{
    if (!source || !target || source == target)
        return false;
    FGradients.moveGradient(source, FGradients.getGradientPosition(target));
    return true;
}

void TGradientListActions::recordModification(const TGradient& gradient)
{
    record(gradient, gopModification);
}

void TGradientListActions::record(const TGradient& gradient, int32_t operationType)
{
    if (!FHistory)
        return;
    // Indexed by the operation type, so the order has to match the values of gopModification,
    // gopAdd and gopDelete; a new type needs its caption here.
    static const char* const Captions[] = {"Edit Gradient", "Add Gradient", "Remove Gradient"};
    auto operation = std::make_unique<TGradientOperation>(FHistory, QString::fromLatin1(Captions[operationType]),
                                                          gradient.id(), FGradients.planeType(),
                                                          static_cast<TGradientOperationType>(operationType));
    operation->store();
    FHistory->append(std::move(operation));
}

void TGradientListActions::forward()
{
    if (FProject && FProject->isTileMappingEnabled())
        if (TTileMapEngine* engine = TTileMapEngine::of(*FProject))
            engine->forwardGradients();
}
