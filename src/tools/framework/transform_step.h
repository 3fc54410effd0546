#pragma once

// Pieces shared by the tools whose drag ends in a transform step: four-point
// handles that resize (and maybe rotate) what the drag spanned until the
// finish shortcut applies it or the cancel shortcut drops it.

#include <QString>

#include <cstdint>

#include "base/float_point.h"

class TBoundingRectangleDefinition;
class TFourPointTransformation;
class TFourPointTransformationHandler;
class TOperationHistoryEvent;
class TProject;

// The undo steps of the handle drags. They sit above a bookmark, the
// project history's position when the handles came up; ending the step
// takes them out of the history again.
class THandleStepHistory
{
public:
    // Marks the history's current position; -1 without a history.
    void begin(const TProject& project);
    // Appends the undo step of a finished handle drag on quad.
    void record(const TProject* project, TFourPointTransformation& quad, const TFourPointTransformation& previous);
    // True for an undo in the project's history that would go below the bookmark.
    bool blocksUndo(const TProject* project, const TOperationHistoryEvent& event) const;
    // Removes the handle steps from the history and drops the bookmark.
    void end(const TProject* project);

    // -1 while none.
    int32_t bookmark() const { return FBookmark; }

private:
    // -1 is none: a fresh project's history sits at 0.
    int32_t FBookmark = -1;
};

// The handler's hint, or else the text under textKey naming the finish shortcut.
QString TransformStepHint(const TFourPointTransformationHandler& handler, const QString& textKey);

// The size and centre of a shape spanned by a rubber band: the band's, or
// once the transform step has begun, the handles' quad's. A quad edge's
// size is its length plus one, rounded (1e-6 added against float noise);
// its centre the crossing of the lines through opposite edge centres.
int32_t ShapeWidth(bool transformStep, const TBoundingRectangleDefinition& band,
                   const TFourPointTransformation& quad);
int32_t ShapeHeight(bool transformStep, const TBoundingRectangleDefinition& band,
                    const TFourPointTransformation& quad);
TFloatPoint ShapeCenter(bool transformStep, const TBoundingRectangleDefinition& band,
                        const TFourPointTransformation& quad);
