/*
 * Turns a mouse height within a layer row into a drop line and a stack position, carries out the
 * drop inside a combined history operation, and builds the info and warning texts about layers.
 * LayerDropIndicator and LayerDropPlace cut a row into matching zones, so a threshold changed in
 * one has to change in the other, or the line shown no longer tells where the layers land.
 * DropSelectedLayers asks LayerDropPlace only once its copies exist. No state is kept between
 * calls.
 */
#include "ui/panels/layer_list_rules.h"

#include <memory>

#include "core/text_table.h"
#include "model/commands/layer_utils.h"
#include "model/history/layer_structure_change_operation.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"

namespace {

bool IsFirstLayer(const TProjectLayer& layer)
{
    const TProjectLayerStack* stack = layer.layerStack();
    return stack != nullptr && stack->count() > 0 && stack->layer(0) == &layer;
}

int32_t PositionOf(const TProjectLayer& layer)
{
    return layer.layerStack() != nullptr ? layer.layerStack()->getLayerPosition(&layer) : 0;
}

} // namespace

// For a group in a 24 pixel row at level 1, y 5 gives the top edge at level 1 and y 15 the bottom
// edge at level 2, inside the group. At y 20, past 24 - 6, the level is 0 if the group is the last
// accessible layer and 2 otherwise.
TLayerDropIndicator LayerDropIndicator(const TProjectLayer& target, int32_t y, int32_t rowHeight)
{
    const int32_t level = target.groupingLevel();
    const bool upperHalf = y < rowHeight / 2;
    if (target.layerType() == TProjectLayer::ltGroup) {
        if (upperHalf)
            return {true, level};
        if (y <= rowHeight - 6)
            return {false, level + 1};
        return {false, target.isLastAccessibleLayer() ? 0 : level + 1};
    }
    if (IsFirstLayer(target) && upperHalf)
        return {true, 0};
    if (upperHalf)
        return {true, level};
    // The lowest strip under the last layer leads out of all groups. With a row height of 24, y 21
    // gives level 0, while y 20 still keeps the layer's own level.
    if (target.isLastLayer() && y > rowHeight - 4)
        return {false, 0};
    return {false, level};
}

// Positions count the stack as it is before the move: the target's own position means above it,
// one more means below. A plain layer at position 3 answers 3 in the upper half and 4 in the
// lower.
TLayerDropPlace LayerDropPlace(const TProjectLayer& target, int32_t y, int32_t rowHeight)
{
    const int32_t position = PositionOf(target);
    const int32_t layerCount = target.layerStack() != nullptr ? target.layerStack()->count() : 0;
    const bool upperHalf = y < rowHeight / 2;
    if (target.layerType() == TProjectLayer::ltGroup) {
        if (upperHalf)
            return {position, target.parentId()};
        if (y > rowHeight - 6 && target.isLastAccessibleLayer())
            return {layerCount, QString()};
        // The place right after the group's own row makes the dropped layers its first children.
        return {position + 1, target.id()};
    }
    if (position == 0 && upperHalf)
        return {0, QString()};
    if (upperHalf)
        return {position, target.parentId()};
    if (target.isLastLayer() && y > rowHeight - 4)
        return {layerCount, QString()};
    return {position + 1, target.parentId()};
}

void DropSelectedLayers(TProject& project, const TProjectLayer& target, int32_t y, int32_t rowHeight,
                        bool createCopies)
{
    TOperationHistory* history = TOperationHistory::of(project);
    if (history == nullptr)
        return;
    // Copies land above their originals and shift the positions: the place
    // is worked out after copying, from the target layer itself.
    const QString targetId = target.id();
    const bool opened = history->openCombinedOperation();
    auto structure = std::make_unique<TLayerStructureChangeOperation>(history, QString());
    // The structure is stored before any copying or moving, so that undo returns to the state
    // before both.
    structure->store();
    history->append(std::move(structure));
    if (createCopies)
        TLayerUtils::duplicateSelectedLayers(project, true);
    TProjectLayerStack& stack = *project.layerStack();
    if (const TProjectLayer* dropTarget = stack.getLayerById(targetId)) {
        const TLayerDropPlace place = LayerDropPlace(*dropTarget, y, rowHeight);
        TLayerUtils::moveSelectedLayers(stack, place.position, place.parentId);
    }
    // Only a combined operation opened by this call is closed; one that was already open is left
    // to whoever opened it.
    if (opened)
        history->closeCombinedOperation();
}

// Separators are added only after earlier text, so an image layer at full opacity without a blend
// mode shows its caption alone.
QString LayerAdditionalInfo(const TProjectLayer& layer)
{
    QString info;
    if (layer.opacity != 100)
        info = QString::number(layer.opacity) + QLatin1Char('%');
    if (layer.hasBlendMode()) {
        if (!info.isEmpty())
            info += QLatin1Char(' ');
        info += GetText(QStringLiteral("STRING_CONST.layers.blendMode.") + layer.blendModeId());
    }
    if (layer.layerType() == TProjectLayer::ltSingleFrame) {
        if (!info.isEmpty())
            info += QStringLiteral(" - ");
        info += GetText(QStringLiteral("STRING_CONST.layers.singleImageLayerType.caption"));
    }
    return info;
}

// The project must have a layer stack. At most three paragraphs result, since the transparency
// check stops at the first layer it finds, searching from the top.
QString LayerWarnings(const TProject& project, bool& projectsNotLoaded)
{
    const QString paragraphEnd = QStringLiteral("\n\n");
    const TProjectLayerStack& stack = *project.layerStack();
    QString text;
    const TProjectLayer* active = stack.activeLayer();
    if (active != nullptr && active->hasFrames() && !active->isEffectivelyVisible())
        text += GetText(QStringLiteral("STRING_CONST.layers.warning.activeLayerFrameNotVisible")) + paragraphEnd;
    if (stack.count() > 1 && !project.isAlphaEnabled()) {
        // The bottom layer needs no transparent colour: nothing lies below it.
        for (int32_t i = 0; i < stack.count() - 1; ++i) {
            const TProjectLayer* layer = stack.layer(i);
            if (layer->hasFrames() && layer->isVisible() && layer->transparentColor() == -1) {
                text += GetTextFormatted(QStringLiteral("STRING_CONST.layers.warning.someLayerNotTransparent"),
                                         {layer->caption()})
                      + paragraphEnd;
                break;
            }
        }
    }
    projectsNotLoaded = !stack.isAllLayerProjectsLoaded();
    if (projectsNotLoaded)
        text += GetText(QStringLiteral("STRING_CONST.layers.warning.layerProjectsNotLoaded")) + paragraphEnd;
    return text;
}
