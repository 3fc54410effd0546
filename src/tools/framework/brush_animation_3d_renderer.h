#pragma once

// T3dBrushAnimationRenderer: paints the current brush, perspective-mapped
// onto a quad moving through space, into a range of frames of the active
// layer. The run is one undo step; it renders one frame per call so that the
// dialog can drive it from a timer, and stops after the current frame when
// asked. The step values of the preview live here too.

#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "model/paint/brush_3d_position.h"

class TBitmapBrush;
class TFourPointTransformation;
class TMultiFrameOperation;
class TOperationHistory;
class TPaintModeDrawHandler;
class TProject;
class TStandardFrameProvider;

enum T3dMovement : uint8_t { mvLinear, mvAccelerate, mvDecelerate };

struct T3dAnimationSettings
{
    int32_t firstFrame = 1;
    int32_t lastFrame = 1;
    TPoint3 startPosition;
    TPoint3 startRotation;
    TPoint3 endPosition;
    TPoint3 endRotation;
    // Relative to the brush centre.
    TPoint3 handle;
    T3dMovement movement = mvLinear;
    // The last frame stops one step short of the end, so the animation loops.
    bool cycle = false;
    bool clearFrames = false;
    bool perspective = false;
    bool scale3x = false;
    bool bilinear = false;
};

class T3dBrushAnimationRenderer
{
public:
    static constexpr int32_t MaxFrameNumber = 9999;

    T3dBrushAnimationRenderer();
    ~T3dBrushAnimationRenderer();
    T3dBrushAnimationRenderer(const T3dBrushAnimationRenderer&) = delete;
    T3dBrushAnimationRenderer& operator=(const T3dBrushAnimationRenderer&) = delete;

    // Both frame numbers in 1..9999 and the last not before the first: a
    // reversed range would paint every step into one frame.
    static bool canRender(const T3dAnimationSettings& settings);
    // Both frame numbers in 1..9999 and different, in either order: the
    // preview of a reversed range plays its steps from the first frame's
    // placement to the last one's all the same.
    static bool canPreview(const T3dAnimationSettings& settings);
    // The preview's step value g (0 .. n) of step `count` of n frame distances.
    static double previewStep(T3dMovement movement, int32_t count, int32_t n, bool cycle);
    // The render step value of frame `count` (0-based); -1 when the run ends there.
    static int32_t renderStep(T3dMovement movement, int32_t count, int32_t frames, int32_t steps);
    // A brush quad of that size placed with the handle, rotation and position.
    static TBrush3dPos placeQuad(int32_t width, int32_t height, const TPoint3& handle, const TPoint3& rotation,
                                 const TPoint3& position);
    // The quad painted into frame `count` of a brush of that size (corners on pixel centres).
    static TBrush3dPos renderQuad(int32_t width, int32_t height, const T3dAnimationSettings& settings, int32_t count);

    // Opens the undo step, adds missing frames, clears with "Clear Frames".
    // False (nothing changed, the memory message shown) when the frames
    // cannot be added.
    bool start(TProject& project, const TBitmapBrush& brush, const T3dAnimationSettings& settings);
    // Paints the next frame; false once the run is over.
    bool renderNextFrame();
    // The run ends after the frame being painted.
    void requestStop() { FStopRequested = true; }
    // Records the step, restores the active frame and tells the windows.
    void finish();
    bool isRunning() const { return FProject != nullptr; }
    int32_t framesRendered() const { return FCount; }

private:
    // The brush mapped onto the frame's quad; false when nothing lands in the project.
    bool renderBrush(const TBrush2dPos& quad, TPoint& topLeft);
    void paintFrame(int32_t frameNumber, const TBrush3dPos& quad);
    // The brush's current frame as the mapping reads it.
    TStandardFrameProvider* sourceFrames();
    void cycleColor();

    TProject* FProject = nullptr;
    TOperationHistory* FHistory = nullptr;
    std::unique_ptr<TBitmapBrush> FBrush;
    std::unique_ptr<TBitmapBrush> FTargetBrush;
    std::unique_ptr<TStandardFrameProvider> FSourceFrames;
    // The brush frame FSourceFrames holds; -1 before the first.
    int32_t FSourceBrushFrame = -1;
    std::unique_ptr<TPaintModeDrawHandler> FDrawHandler;
    std::unique_ptr<TMultiFrameOperation> FStep;
    T3dAnimationSettings FSettings;
    int32_t FFrames = 0;
    int32_t FSteps = 0;
    int32_t FCount = 0;
    int32_t FRememberedFrame = 1;
    int32_t FProgressId = 0;
    bool FStopRequested = false;
};
