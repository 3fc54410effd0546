/*
 * Keeps the undo steps of four-point handle drags apart from the rest of the project history and
 * answers hint, size and centre queries for a shape. begin stores a history position, record
 * appends steps above it, blocksUndo guards it, and end removes the steps and clears it. The shape
 * functions read the rubber band until the transform step begins and the quad from then on.
 */
#include "tools/framework/transform_step.h"

#include <memory>

#include "base/rounding.h"
#include "core/text_table.h"
#include "model/image/four_point_transformation.h"
#include "model/history/operation_history.h"
#include "model/history/operation_history_event.h"
#include "model/project/project.h"
#include "model/selection/four_point_transformation_operation.h"
#include "tools/framework/bounding_rectangle_definition.h"
#include "tools/framework/four_point_transformation_handler.h"
#include "tools/framework/named_shortcuts.h"

void THandleStepHistory::begin(const TProject& project)
{
    const TOperationHistory* history = TOperationHistory::of(project);
    FBookmark = history != nullptr ? history->getPosition() : -1;
}

void THandleStepHistory::record(const TProject* project, TFourPointTransformation& quad,
                                const TFourPointTransformation& previous)
{
    TOperationHistory* history = project != nullptr ? TOperationHistory::of(*project) : nullptr;
    if (history == nullptr)
        return;
    // Undone below the bookmark, the new step replaces older ones: the
    // bookmark follows, or end would miss this step.
    if (FBookmark > history->getPosition())
        FBookmark = history->getPosition();
    // The operation receives a pointer to the live quad along with its previous state, so quad has
    // to outlive the step in the history.
    history->append(std::make_unique<TFourPointTransformationOperation>(history, QString(), &quad, previous));
}

bool THandleStepHistory::blocksUndo(const TProject* project, const TOperationHistoryEvent& event) const
{
    if (event.operationEventType() != oetBeforeUndo)
        return false;
    const TOperationHistory* history = event.operationHistory();
    if (project == nullptr || history == nullptr || history != TOperationHistory::of(*project))
        return false;
    // With the bookmark at 5, an undo at position 6 passes and takes back a handle drag, while one
    // at position 5 is blocked.
    return FBookmark != -1 && history->getPosition() <= FBookmark;
}

void THandleStepHistory::end(const TProject* project)
{
    // With the bookmark at 5, removal starts at 6. Clearing the bookmark afterwards makes a second
    // call harmless to the history.
    if (FBookmark != -1 && project != nullptr)
        if (TOperationHistory* history = TOperationHistory::of(*project))
            history->removeFrom(FBookmark + 1, OperationClass<TFourPointTransformationOperation>);
    FBookmark = -1;
}

QString TransformStepHint(const TFourPointTransformationHandler& handler, const QString& textKey)
{
    const QString handlerHint = handler.getHint();
    if (!handlerHint.isEmpty())
        return handlerHint;
    const INamedShortcuts* shortcuts = NamedShortcuts();
    return GetTextWithShortCut(textKey, shortcuts != nullptr
                                            ? shortcuts->shortCutOf(QStringLiteral("shortCutFinishOperation"))
                                            : 0);
}

namespace {

int32_t QuadEdgeSize(double edgeDistance)
{
    // A distance of 15 spans 16 pixels. The small addend lifts values just under a half:
    // 14.4999999 becomes 15.5000009 and rounds to 16, where it would otherwise give 15.
    return static_cast<int32_t>(RoundHalfAwayFromZero(edgeDistance + 1 + 1e-6));
}

} // namespace

int32_t ShapeWidth(bool transformStep, const TBoundingRectangleDefinition& band, const TFourPointTransformation& quad)
{
    if (transformStep)
        return QuadEdgeSize(quad.getHorizontalEdgeDistance());
    return band.topLeftAlignedRectangle().width;
}

int32_t ShapeHeight(bool transformStep, const TBoundingRectangleDefinition& band, const TFourPointTransformation& quad)
{
    if (transformStep)
        return QuadEdgeSize(quad.getVerticalEdgeDistance());
    return band.topLeftAlignedRectangle().height;
}

TFloatPoint ShapeCenter(bool transformStep, const TBoundingRectangleDefinition& band,
                        const TFourPointTransformation& quad)
{
    if (transformStep)
        return quad.getEdgeCenterDiagonalsCrossPoint();
    return band.getCenterPosition();
}
