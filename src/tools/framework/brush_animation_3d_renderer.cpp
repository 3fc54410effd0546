/*
 * Paints a brush as a flat quad moving and turning in space, one dab per project frame over a
 * range of frames. A run begins with start, advances one frame for each renderNextFrame call and
 * ends with finish, which closes the history operation and the progress report that start opened.
 * For each frame the quad is interpolated from the settings, projected to four frame positions,
 * and the brush is mapped onto them into a second brush, which the paint mode handler then stamps.
 * The frame counter, the cloned brush and the undo step carry the state from one call to the next.
 */
#include "tools/framework/brush_animation_3d_renderer.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/cpu_dispatch.h"
#include "base/rectangle.h"
#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/progress.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "model/history/multi_frame_operation.h"
#include "model/history/multi_layer_operation.h"
#include "model/history/operation_history.h"
#include "model/image/four_point_transformation.h"
#include "model/image/frame_planes.h"
#include "model/image/frame_provider.h"
#include "model/imaging/scale3x_frame_processor.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/selection/transformation_mappers.h"
#include "model/selection/transformation_providers.h"
#include "model/tilemap/frame_utils.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/paint_mode_draw_handler.h"
#include "tools/framework/paint_mode_settings.h"

namespace {

constexpr double Pi = 3.141592653589793;

TPoint3 Interpolate(const TPoint3& from, const TPoint3& to, double fraction)
{
    return {from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction,
            from.z + (to.z - from.z) * fraction};
}

// The part of the frame that a dab over `dab` reads from the backup.
TRectangle DabReadArea(const TProject& project, const TRectangle& dab, TPaintMode mode)
{
    // Smear and blend take up the canvas where the stroke starts as well.
    if (mode == PMSmear || mode == PMBlend)
        return project.getSizeAsRectangle();
    // The 3 x 3 filters read one pixel around each painted one.
    return TRectangle::fromValues(dab.left - 1, dab.top - 1, dab.width + 2, dab.height + 2);
}

} // namespace

T3dBrushAnimationRenderer::T3dBrushAnimationRenderer() = default;

T3dBrushAnimationRenderer::~T3dBrushAnimationRenderer()
{
    // A run that is dropped halfway is still finished, as otherwise the combined history operation
    // would stay open.
    if (isRunning())
        finish();
}

bool T3dBrushAnimationRenderer::canRender(const T3dAnimationSettings& settings)
{
    return settings.firstFrame >= 1 && settings.lastFrame >= settings.firstFrame
           && settings.lastFrame <= MaxFrameNumber;
}

// Looser than canRender about order, since the range may run backwards, but stricter about length:
// a single frame has no movement to preview.
bool T3dBrushAnimationRenderer::canPreview(const T3dAnimationSettings& settings)
{
    return std::min(settings.firstFrame, settings.lastFrame) >= 1
           && std::max(settings.firstFrame, settings.lastFrame) <= MaxFrameNumber
           && settings.firstFrame != settings.lastFrame;
}

// Maps count to a position between 0 and n. For n = 4 and count 2 without cycling, linear gives 2,
// accelerate about 1.17 and decelerate about 2.83; at count 4 all three arrive at 4. Cycling
// divides by n + 1 instead, so the linear movement stops at 3.2, short of the end.
double T3dBrushAnimationRenderer::previewStep(T3dMovement movement, int32_t count, int32_t n, bool cycle)
{
    const int32_t b = n + (cycle && n > 0 ? 1 : 0);
    // Catches n = 0, which would otherwise divide by zero below.
    if (b == 0)
        return 0;
    switch (movement) {
    case mvAccelerate:
        return std::sin((count * 90.0 / b - 90) * Pi / 180) * n + n;
    case mvDecelerate:
        return std::sin(count * 90.0 / b * Pi / 180) * n;
    case mvLinear:
        break;
    }
    return double(count) / b * n;
}

// The whole-number counterpart of previewStep, on the same curves but truncated: with 10 steps and
// count 5, accelerate gives 2, linear 5 and decelerate 7. A single step stays at 0. The answer -1
// means that the step lies beyond the last frame, and renderNextFrame ends the run on it.
int32_t T3dBrushAnimationRenderer::renderStep(T3dMovement movement, int32_t count, int32_t frames, int32_t steps)
{
    int32_t value = 0;
    if (steps > 1) {
        switch (movement) {
        case mvAccelerate:
            value = int32_t(std::trunc(std::sin((count * 90.0 / steps - 90) * Pi / 180) * steps + steps));
            break;
        case mvDecelerate:
            value = int32_t(std::trunc(std::sin(count * 90.0 / steps * Pi / 180) * steps));
            break;
        case mvLinear:
            value = count;
            break;
        }
    }
    return value >= frames ? -1 : value;
}

TBrush3dPos T3dBrushAnimationRenderer::placeQuad(int32_t width, int32_t height, const TPoint3& handle,
                                                const TPoint3& rotation, const TPoint3& position)
{
    return TBrush3dPos::from(width, height).place(handle, rotation, position);
}

TBrush3dPos T3dBrushAnimationRenderer::renderQuad(int32_t width, int32_t height, const T3dAnimationSettings& s,
                                                 int32_t count)
{
    const int32_t frames = s.lastFrame - s.firstFrame + 1;
    // Cycling adds a step that is not painted, so the last frame stops short of the end position.
    // Five frames moving linearly reach the fractions 0, 0.25, 0.5, 0.75 and 1; with cycling the
    // divisor is 5 and the last fraction is 0.8.
    const int32_t steps = frames + (s.cycle && frames > 1 ? 1 : 0);
    TPoint3 position = s.startPosition;
    TPoint3 rotation = s.startRotation;
    // With two or more frames steps - 1 is at least 1, so the division is defined; a single frame
    // just shows the start position and rotation.
    if (frames >= 2) {
        // renderNextFrame stops on a negative step before it gets here. The clamp gives a direct
        // call with such a count the start position instead of a point before it.
        const int32_t value = std::max(0, renderStep(s.movement, count, frames, steps));
        const double fraction = double(value) / (steps - 1);
        position = Interpolate(s.startPosition, s.endPosition, fraction);
        rotation = Interpolate(s.startRotation, s.endRotation, fraction);
    }
    // Corners on pixel centres, so an unturned quad covers the brush's pixels exactly.
    TBrush3dPos quad;
    quad.topLeft = {-width / 2.0, height / 2.0, 0};
    quad.topRight = {quad.topLeft.x + width - 1, quad.topLeft.y, 0};
    quad.bottomRight = {quad.topRight.x, quad.topLeft.y - height + 1, 0};
    quad.bottomLeft = {quad.topLeft.x, quad.bottomRight.y, 0};
    quad.update();
    // The middle of the corners above for any brush size: a 4 x 4 brush spans x from -2 to 1 and y
    // from 2 down to -1.
    const TPoint3 centre{-0.5, 0.5, 0};
    // The order matters. Taking the handle off first brings the handle point to the centre, so the
    // rotation turns the quad about the handle, and the movement comes last so that it is not
    // rotated along.
    return quad.translate(s.handle.negate())
        .translate(centre.negate())
        .rotate(rotation)
        .translate(centre)
        .translate(position);
}

// Answers false without starting a run when the settings, the layer, the longer frame count or the
// brush copy fail. Once the history operation is open, a failing path has to close it, report 100
// and drop FHistory itself, because FProject is not set yet and finish relies on it.
bool T3dBrushAnimationRenderer::start(TProject& project, const TBitmapBrush& brush,
                                      const T3dAnimationSettings& settings)
{
    TProjectLayer* layer = project.layerStack()->activeLayer();
    if (isRunning() || !canRender(settings) || layer == nullptr || !layer->hasFrames())
        return false;
    FHistory = TOperationHistory::of(project);
    FSettings = settings;
    FFrames = settings.lastFrame - settings.firstFrame + 1;
    // Has to agree with the step count that renderQuad works out for itself, as renderNextFrame
    // checks the step against this one.
    FSteps = FFrames + (settings.cycle && FFrames > 1 ? 1 : 0);
    FProgressId = CreateProgressId();
    ReportProgress(FProgressId, 1);
    if (FHistory != nullptr)
        FHistory->openCombinedOperation();

    if (project.getFrameCount() < settings.lastFrame) {
        const int32_t oldCount = project.getFrameCount();
        if (!project.setFrameCount(settings.lastFrame)) {
            if (IUiServices* services = InstalledUiServices())
                services->showMessageDialog(GetText(QStringLiteral("STRING_CONST.000C")), mtError, {mbOK});
            if (FHistory != nullptr)
                FHistory->closeCombinedOperation();
            ReportProgress(FProgressId, 100);
            FHistory = nullptr;
            return false;
        }
        if (FHistory != nullptr) {
            // Frames count from 1, so a project growing from 10 to 15 frames records 5 inserted
            // frames starting at 11.
            auto inserted = std::make_unique<TMultiLayerOperation>(FHistory, QString(), oldCount + 1,
                                                                   settings.lastFrame - oldCount, mlotInsertFrame);
            if (inserted->store())
                FHistory->append(std::move(inserted));
        }
        TFrameUtils::clearFrames(project, oldCount + 1, settings.lastFrame, flsAll, -1, false);
    }
    // The run needs a copy of its own: renderNextFrame moves an animated brush on after each
    // frame, and the caller's brush must not change.
    FBrush = brush.clone();
    if (FBrush == nullptr) {
        if (FHistory != nullptr)
            FHistory->closeCombinedOperation();
        ReportProgress(FProgressId, 100);
        FHistory = nullptr;
        return false;
    }
    FProject = &project;
    // paintFrame switches the active frame as it goes; finish returns to this one.
    FRememberedFrame = project.getActiveFrameIndex();
    project.setUnsavedChanges(true);
    if (settings.clearFrames)
        TFrameUtils::clearFrames(project, settings.firstFrame, settings.lastFrame, flsCurrent, -1,
                                 FHistory != nullptr);
    FTargetBrush = std::make_unique<TBitmapBrush>();
    FTargetBrush->assignSettings(*FBrush);
    FTargetBrush->handle.handleType = bhtCenter;
    FDrawHandler = std::make_unique<TPaintModeDrawHandler>();
    if (FHistory != nullptr) {
        // Exists only with a history, so the other methods test it for null. It collects the
        // changes of all frames, which makes the painting one undo step.
        FStep = std::make_unique<TMultiFrameOperation>(FHistory, QString(), mfotModification, false);
        FStep->beginStorage();
    }
    FCount = 0;
    FStopRequested = false;
    return true;
}

bool T3dBrushAnimationRenderer::renderNextFrame()
{
    if (!isRunning() || FStopRequested || FCount >= FFrames)
        return false;
    // The clamp leaves 100 to finish. With 10 frames the sixth call reports 500 / 11 = 45, and the
    // first call's 0 is raised to 1.
    ReportProgress(FProgressId, std::clamp(FCount * 100 / (FFrames + 1), 1, 99));
    if (renderStep(FSettings.movement, FCount, FFrames, FSteps) < 0 && FSteps > 1)
        return false;
    // The frame's maths runs after whatever the event loop ran before it.
    ClearUpperVectorHalves();
    const TBrush3dPos quad = renderQuad(FBrush->width(), FBrush->height(), FSettings, FCount);
    paintFrame(FSettings.firstFrame + FCount, quad);
    // Comes after the painting, so the first frame keeps the colour the target brush started with
    // and the new colour counts from the next frame on.
    cycleColor();
    ++FCount;
    // Escape ends the run after the frame just painted, which stays in the project and in the undo
    // step. The result is then false, as it is after the last frame, and the caller goes on to
    // finish.
    if (IsEscapeKeyDown())
        FStopRequested = true;
    else
        FBrush->playAnimBrush();
    return !FStopRequested && FCount < FFrames;
}

void T3dBrushAnimationRenderer::paintFrame(int32_t frameNumber, const TBrush3dPos& quad)
{
    TProject& project = *FProject;
    TProjectLayer* layer = project.layerStack()->activeLayer();
    const TDrawingFramework* framework = DrawingFramework();
    const TPaintMode mode = framework != nullptr ? framework->paintMode() : PMPaint;
    // The brush is mapped before the frame becomes active, so that the frame
    // is backed up only where the dab reads it: the draw handler and the undo
    // step compare against the backup.
    const int32_t focalLength = Brush3dFocalLength();
    TPoint topLeft;
    bool rendered = false;
    if (quad.isVisible(focalLength)) {
        // The origin of the space lies in the middle of the project: at 320 x 200 the quad's
        // positions are taken relative to (160, 100).
        const TFloatPoint centre = TFloatPoint::from(project.getWidth() / 2.0, project.getHeight() / 2.0);
        rendered = renderBrush(quad.to2d(focalLength).toFramePositions(centre), topLeft);
    }
    const TRectangle read =
        rendered ? DabReadArea(project, TRectangle::fromValues(topLeft, FTargetBrush->width(), FTargetBrush->height()),
                               mode)
                 : EmptyRectangle;
    // When the frame is active already, as when the run starts on the user's current one, only its
    // backup has to be renewed.
    if (project.getActiveFrameIndex() != frameNumber)
        project.setActiveFrameIndex(frameNumber, read);
    else
        project.backupActiveFrameData(read);
    project.clearModificationMap();
    // A quad that is out of sight still leaves its frame active with a cleared map, but paints
    // nothing and adds nothing to the undo step. The run carries on with the next frame.
    if (!rendered)
        return;
    TPaintModeDrawHandler& handler = *FDrawHandler;
    handler.setPaintModeSettings(PaintModeSettings());
    if (SharedGlobalUIValues != nullptr) {
        handler.setOpacity255(SharedGlobalUIValues->getOpacity255(false));
        handler.setBackgroundColor(static_cast<uint8_t>(SharedGlobalUIValues->backgroundDrawingColor()));
    }
    handler.setForegroundColor(FTargetBrush->color());
    // Each frame is a complete stroke of a single dab: prepare, begin the stroke, paint, finalize.
    // The changed area that paintBrush returns decides what is restored and stored below.
    handler.prepare(&project, FTargetBrush.get(), TPoint{0, 0}, mode, false, false);
    handler.prepareStroke();
    const TRectangle changed = handler.paintBrush(topLeft);
    handler.finalizeStroke();
    if (changed.isEmpty())
        return;
    // Has to run before the undo step stores the area, so that the step records the pixels as they
    // stay after the selection has limited them.
    if (project.isPixelSelectionEnabled())
        project.restoreNotInPixelSelection(frameNumber, changed);
    // Only the dab's area differs from the backup: the undo step keeps that alone.
    if (FStep != nullptr && layer != nullptr)
        FStep->store(layer->id(), frameNumber, changed, project.layerStack()->enabledPlanes());
}

void T3dBrushAnimationRenderer::cycleColor()
{
    // In colour-cycle mode each frame takes the next colour of the selected gradient.
    const TDrawingFramework* framework = DrawingFramework();
    if (framework == nullptr || framework->paintMode() != PMCycle)
        return;
    TGradientCollection* gradients = FProject->getGradients();
    TGradient* gradient = gradients != nullptr ? gradients->selectedGradient() : nullptr;
    if (gradient == nullptr)
        return;
    const auto color = static_cast<uint8_t>(gradient->getCycledNextPaletteIndex(true));
    // paintFrame picks the colour up from the target brush on its next call; the transparent
    // colour is passed back unchanged.
    FTargetBrush->setColors(color, FTargetBrush->transparentColor());
}

// Maps the brush's current frame onto the four corners, writes the result into frame 1 of
// FTargetBrush and returns in topLeft where to paint it. False, with topLeft untouched, when
// nothing falls inside the project or the target planes cannot be sized.
bool T3dBrushAnimationRenderer::renderBrush(const TBrush2dPos& corners, TPoint& topLeft)
{
    TFourPointTransformation transformation;
    const TPoint size{FBrush->width(), FBrush->height()};
    transformation.initialize(corners.topLeft, size, size);
    transformation.setPosition(hetTopLeft, corners.topLeft);
    transformation.setPosition(hetTopRight, corners.topRight);
    transformation.setPosition(hetBottomRight, corners.bottomRight);
    transformation.setPosition(hetBottomLeft, corners.bottomLeft);

    TStandardFrameProvider* frames = sourceFrames();
    // The source may be larger than the brush: with scale3x a 16 x 16 brush is read as 48 x 48.
    // The corners were set from the quad before, so this adds detail without enlarging the dab.
    transformation.setSourceSize(TPoint{frames->getFrameWidth(), frames->getFrameHeight()});

    TFreeFourPointTransformationProvider provider(transformation, FSettings.perspective ? ttPerspective : ttLinear);
    const TRectangle projectArea = FProject->getSizeAsRectangle();
    provider.update(projectArea, true);
    const TRectangle area = provider.getEffectiveTargetArea();
    if (area.isEmpty())
        return false;
    const TTransFormationMap* map = provider.getTransFormationMap();
    const bool mapped = map != nullptr && !map->isEmpty();
    const int32_t width = mapped ? map->width() : frames->getFrameWidth();
    const int32_t height = mapped ? map->height() : frames->getFrameHeight();
    if (!FTargetBrush->framePlanes().setDimensions(FBrush->framePlanes().enabledPlaneTypes(), width, height, 1))
        return false;
    // The target takes over the source's palette before any pixel is written, so that its colour
    // indexes stand for the same colours.
    if (const TFrame* source = frames->getFrame(fctIndexedColor))
        if (TFrame* target = FTargetBrush->framePlanes().getFrame(fctIndexedColor, 1))
            target->setPalette(*source->getRgbTablePtr(), fpsOnlyWriteCurrent);
    // The target brush is reused for every frame; without clearing, pixels of the previous dab
    // could remain where the new quad leaves its bounding rectangle uncovered.
    FTargetBrush->clearFrames();
    if (mapped) {
        std::unique_ptr<ITransformationMapper> mapper;
        if (FSettings.bilinear)
            mapper = std::make_unique<TBilinearTransformationMapper>();
        else
            mapper = std::make_unique<TNearestNeighbourTransformationMapper>();
        mapper->transform(provider, *frames, FTargetBrush->framePlanes(), 1);
    } else {
        // An unturned quad at its own size: the frame as it is.
        for (const TFrameContainerType plane : {fctIndexedColor, fctAlpha})
            if (const TFrame* source = frames->getFrame(plane))
                if (TFrame* target = FTargetBrush->framePlanes().getFrame(plane, 1))
                    target->assign(*source);
    }
    FTargetBrush->setCurrentFrameIndex(1);
    topLeft = provider.getTargetPosition();
    return true;
}

TStandardFrameProvider* T3dBrushAnimationRenderer::sourceFrames()
{
    // The brush's pixels stay the same for the whole run: its frame is
    // prepared again only when an animated brush moves on.
    if (FSourceFrames == nullptr) {
        FSourceFrames = std::make_unique<TStandardFrameProvider>();
        FSourceFrames->setSourceFramePlanes(&FBrush->framePlanes(), false);
        FSourceFrames->setTransparentColorIndex(FBrush->transparentColor());
        if (FSettings.scale3x)
            FSourceFrames->setFrameProcessor(std::make_shared<TScale3xFrameProcessor>());
        // Makes the comparison below fail, so that a new provider is refreshed on its first use.
        FSourceBrushFrame = -1;
    }
    if (FSourceBrushFrame != FBrush->currentFrameIndex()) {
        FSourceBrushFrame = FBrush->currentFrameIndex();
        FSourceFrames->setActiveFrameIndex(FSourceBrushFrame);
        FSourceFrames->refresh();
    }
    return FSourceFrames.get();
}

void T3dBrushAnimationRenderer::finish()
{
    if (!isRunning())
        return;
    TProject& project = *FProject;
    if (FStep != nullptr) {
        FStep->endStorage();
        // A run that changed nothing leaves no empty step behind. Appending has to come before the
        // combined operation is closed, or the painting would not be undone together with the
        // inserted frames. FHistory cannot be null here, as the step is created only with one.
        if (!FStep->multiBitmapOperation()->isEmpty())
            FHistory->append(std::move(FStep));
        FStep.reset();
    }
    if (FHistory != nullptr)
        FHistory->closeCombinedOperation();
    project.setActiveFrameIndex(FRememberedFrame);
    // The run backed up only the areas its dabs read, so the backup is renewed without that limit
    // for the tools that follow.
    project.backupActiveFrameData();
    ReportProgress(FProgressId, 100);
    // The members are cleared before the events go out, so a handler that calls back in finds the
    // run already over. The local reference keeps the project at hand for the event.
    FProject = nullptr;
    FHistory = nullptr;
    FDrawHandler.reset();
    FTargetBrush.reset();
    // Released before FBrush, because it was given a pointer to that brush's frame planes.
    FSourceFrames.reset();
    FBrush.reset();
    if (TAppEventQueue* queue = AppEventQueue()) {
        queue->process(std::make_unique<TFrameModificationEvent>(&project));
        queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueAnimationSettings}));
    }
}
