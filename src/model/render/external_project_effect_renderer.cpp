/*
 * Draws one frame of another open project into part of the layer's picture, cutting that part
 * along the borders of the other project's copies. applyEffect finds the project through
 * getExternalProject, turns the offsets into a source position, takes the per-thread guard, picks
 * the frame and passes each piece to renderExternalPart, which runs a TLayerRenderer of its own.
 * The file name is the reference that gets saved; the id is a cache that is tried first and never
 * written out. A successful enterRendering has to be paired with leaveRendering on the same
 * thread.
 */
#include "model/render/external_project_effect_renderer.h"

#include <cstdlib>

#include "base/rounding.h"
#include "core/text_table.h"
#include "model/image/base_bitmap.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/layer_effect_stack.h"
#include "model/render/layer_renderer.h"
#include "model/render/render_services.h"

using namespace EffectOptions;

TExternalProjectEffectRenderer::TExternalProjectEffectRenderer(TProjectLayer* layer, TProject* project)
    : TLayerEffectRenderer(layer, project)
{
    FTopLevel = false;
    FRenderOnFlatten = false;
    FSkipLayerRendering = false;
}

TExternalProjectEffectRenderer::~TExternalProjectEffectRenderer() = default;

QString TExternalProjectEffectRenderer::getTypeIdentifier() const
{
    return TLayerEffectStack::ExternalProjectEffectId;
}

QString TExternalProjectEffectRenderer::getCaption() const
{
    return GetText(QStringLiteral("STRING_CONST.layers.effectRenderer.caption.externalProjectEffectRenderer"));
}

bool TExternalProjectEffectRenderer::requiresOtherProjectToLoad() const
{
    // An empty name means no project was chosen, so nothing is asked for. The lookup also has a
    // side effect: a project found by name has its id cached.
    return !FProjectFile.isEmpty() && getExternalProject() == nullptr;
}

void TExternalProjectEffectRenderer::updateDependencies()
{
    // Called only for that side effect; the returned project is not needed here.
    getExternalProject();
}

void TExternalProjectEffectRenderer::updateDependentProjectFileName(const THashMap<QString, QString>& nameMap)
{
    const auto found = nameMap.find(FProjectFile);
    // A name that is not a key of the map was not renamed, and both the name and the cached id
    // stay valid.
    if (found == nameMap.end())
        return;
    FProjectFile = found->second;
    const IOpenProjects* projects = OpenProjects();
    const TProject* renamed = projects != nullptr ? projects->findByFilename(FProjectFile) : nullptr;
    // The id has to follow the new name, because getExternalProject tries it before the name. With
    // -1 the next lookup falls back to the file name.
    FProjectId = renamed != nullptr ? renamed->integerId() : -1;
}

// The cached project id is left out, so a loaded effect finds its project by file name. The key
// "frameSelection" has to be written in every case, since readSerializedOptions takes its absence
// to mean that there are no options of this effect at all.
void TExternalProjectEffectRenderer::writeSerializedOptions(TEffectOptionMap& optionList, const QString& baseKey) const
{
    TLayerEffectRenderer::writeSerializedOptions(optionList, baseKey);
    optionList.putValue(baseKey + QStringLiteral("projectFile"), FProjectFile);
    optionList.putValue(baseKey + QStringLiteral("displayOffset.x"), integerText(FDisplayOffset.x));
    optionList.putValue(baseKey + QStringLiteral("displayOffset.y"), integerText(FDisplayOffset.y));
    optionList.putValue(baseKey + QStringLiteral("frameMultipliedOffset.x"), floatText(FFrameMultipliedOffset.Fx));
    optionList.putValue(baseKey + QStringLiteral("frameMultipliedOffset.y"), floatText(FFrameMultipliedOffset.Fy));
    optionList.putValue(baseKey + QStringLiteral("repeatX"), booleanText(FRepeatX));
    optionList.putValue(baseKey + QStringLiteral("repeatY"), booleanText(FRepeatY));
    optionList.putValue(baseKey + QStringLiteral("frameSelection"), FFrameSelection == epfsSingleFrame
                                                                         ? QStringLiteral("singleFrame")
                                                                         : QStringLiteral("offset"));
    optionList.putValue(baseKey + QStringLiteral("frameSelectionValue"), integerText(FFrameSelectionValue));
    // Stored as the number of the enumeration value, so reordering TFrameLayerSelection would
    // change the meaning of saved files.
    optionList.putValue(baseKey + QStringLiteral("layerSelection"), integerText(FLayerSelection));
    optionList.putValue(baseKey + QStringLiteral("preselectedLayerId"), FPreselectedLayerId);
}

void TExternalProjectEffectRenderer::readSerializedOptions(const TEffectOptionMap& optionList, const QString& baseKey)
{
    if (!optionList.contains(baseKey + QStringLiteral("frameSelection")))
        return;
    TLayerEffectRenderer::readSerializedOptions(optionList, baseKey);
    FProjectFile = readString(optionList, baseKey + QStringLiteral("projectFile"));
    // From here on a missing key resets the setting to the default given, not to its current
    // value.
    FDisplayOffset.x = readInteger(optionList, baseKey + QStringLiteral("displayOffset.x"), 0);
    FDisplayOffset.y = readInteger(optionList, baseKey + QStringLiteral("displayOffset.y"), 0);
    FFrameMultipliedOffset.Fx = readFloat(optionList, baseKey + QStringLiteral("frameMultipliedOffset.x"), 0);
    FFrameMultipliedOffset.Fy = readFloat(optionList, baseKey + QStringLiteral("frameMultipliedOffset.y"), 0);
    FRepeatX = readBoolean(optionList, baseKey + QStringLiteral("repeatX"), false);
    FRepeatY = readBoolean(optionList, baseKey + QStringLiteral("repeatY"), false);
    // Every text other than "singleFrame", an unknown one included, reads as the offset mode.
    FFrameSelection = readString(optionList, baseKey + QStringLiteral("frameSelection")) == QStringLiteral("singleFrame")
                          ? epfsSingleFrame
                          : epfsOffset;
    FFrameSelectionValue = readInteger(optionList, baseKey + QStringLiteral("frameSelectionValue"), 0);
    const int32_t selection = readInteger(optionList, baseKey + QStringLiteral("layerSelection"), flsAll);
    // The number is checked before the cast, so a value outside the enumeration becomes flsAll
    // instead of an invalid selection.
    FLayerSelection = selection >= 0 && selection < TFrameLayerSelectionCount ? TFrameLayerSelection(selection) : flsAll;
    FPreselectedLayerId = readString(optionList, baseKey + QStringLiteral("preselectedLayerId"));
}

void TExternalProjectEffectRenderer::assignSettings(const TLayerEffectRenderer* other)
{
    TLayerEffectRenderer::assignSettings(other);
    // The cast gives null for an effect of another type, which then passes on only what the base
    // class copies. The nesting counters and the lock belong to the running instance and are not
    // settings, so they stay as they are.
    if (const auto* external = dynamic_cast<const TExternalProjectEffectRenderer*>(other)) {
        FProjectId = external->projectId();
        FProjectFile = external->FProjectFile;
        FDisplayOffset = external->FDisplayOffset;
        FRepeatX = external->FRepeatX;
        FRepeatY = external->FRepeatY;
        FFrameMultipliedOffset = external->FFrameMultipliedOffset;
        FFrameSelection = external->FFrameSelection;
        FFrameSelectionValue = external->FFrameSelectionValue;
        FLayerSelection = external->FLayerSelection;
        FPreselectedLayerId = external->FPreselectedLayerId;
    }
}

TProject* TExternalProjectEffectRenderer::getExternalProject() const
{
    const IOpenProjects* projects = OpenProjects();
    if (projects == nullptr)
        return nullptr;
    // The cached id wins over the file name, so whoever changes the name has to keep the id in
    // step, as chooseProject does by setting both.
    if (TProject* byId = projects->findById(projectId()))
        return byId;
    if (FProjectFile.isEmpty())
        return nullptr;
    TProject* byName = projects->findByFilename(FProjectFile);
    if (byName == nullptr || byName == FLayerProject)
        return nullptr;
    // Caching the id spares later calls the search by name. The method is const, hence the mutable
    // field.
    FProjectId = byName->integerId();
    return byName;
}

void TExternalProjectEffectRenderer::chooseProject(const TProject& project)
{
    FProjectId = project.integerId();
    FProjectFile = project.fileName();
}

TProjectLayer* TExternalProjectEffectRenderer::getPreselectedLayer() const
{
    TProject* project = getExternalProject();
    if (project == nullptr || FPreselectedLayerId.isEmpty())
        return nullptr;
    TProjectLayer* layer = project->layerStack()->getLayerById(FPreselectedLayerId);
    return layer == FLayer ? nullptr : layer;
}

// Both modes end in the same wrap into 1..N. With 4 frames, offset -3 and frame 1 the value is -2,
// and ((-3 % 4) + 4) % 4 + 1 gives frame 2. In single frame mode a value of 6 also gives frame 2,
// and 0 or less gives frame 1.
int32_t TExternalProjectEffectRenderer::getExternalFrameIndex(int32_t frameIndex) const
{
    const TProject* project = getExternalProject();
    if (project == nullptr)
        return 1;
    // At least 1, so that the remainder below never divides by zero. The 64-bit type keeps the sum
    // of frame index and offset from overflowing.
    const int64_t frames = std::max(project->getFrameCount(), 1);
    int64_t value = FFrameSelection == epfsOffset ? int64_t(frameIndex) + FFrameSelectionValue
                                                  : (FFrameSelectionValue <= 0 ? 1 : FFrameSelectionValue);
    const int64_t wrapped = ((value - 1) % frames + frames) % frames;
    return int32_t(wrapped + 1);
}

bool TExternalProjectEffectRenderer::enterRendering()
{
    std::lock_guard lock(FLock);
    // The subscript creates a counter of 0 for a thread seen for the first time. A refused call
    // leaves the counter at 1, which belongs to the outer rendering.
    int32_t& count = FNestingCounterMap[std::this_thread::get_id()];
    // One rendering per thread; a nested one (a project shown inside itself) is refused.
    if (count >= 1)
        return false;
    ++count;
    return true;
}

void TExternalProjectEffectRenderer::leaveRendering()
{
    std::lock_guard lock(FLock);
    const auto found = FNestingCounterMap.find(std::this_thread::get_id());
    if (found == FNestingCounterMap.end())
        return;
    // Erasing the entry at zero keeps the map from collecting the ids of threads that have
    // finished.
    if (--found->second <= 0)
        FNestingCounterMap.erase(found);
}

int32_t TExternalProjectEffectRenderer::frameOffset(int32_t frameIndex, double factor)
{
    // Frame 1 is never shifted. Frame 4 with factor 1.5 gives 4.5 and so 5; with factor -1.5 it
    // gives -5.
    return int32_t(RoundHalfAwayFromZero((double(frameIndex) - 1) * factor));
}

void TExternalProjectEffectRenderer::renderExternalPart(TProject& project, int32_t frame,
                                                        const TRectangle& sourceArea, TBaseBitmap& destBitmap,
                                                        int32_t destX, int32_t destY)
{
    TLayerRenderer renderer(&project);
    renderer.additive = true;
    renderer.layerSelection = FLayerSelection;
    renderer.frameIndex = frame;
    renderer.renderElements = TLayerRenderElements{lrePixels, lreEffects};
    renderer.preselectedLayer = getPreselectedLayer();
    // The nesting guard is keyed by thread id, so it can notice a project inside itself only when
    // the nested rendering runs on the calling thread.
    renderer.setCoreCountOverride(1);
    renderer.render(destBitmap, sourceArea, destX, destY);
}

void TExternalProjectEffectRenderer::applyEffect(TBaseBitmap& destBitmap, int32_t destX, int32_t destY,
                                                 const TRectangle& areaInProject, int32_t frameIndex, bool)
{
    TProject* external = getExternalProject();
    if (external == nullptr || destX >= destBitmap.getWidth() || destY >= destBitmap.getHeight()
        || areaInProject.isEmpty() || FLayerProject == nullptr)
        return;
    const int64_t we = external->getWidth();
    const int64_t he = external->getHeight();
    const int64_t wo = FLayerProject->getWidth();
    const int64_t ho = FLayerProject->getHeight();
    if (we <= 0 || he <= 0)
        return;

    int64_t sy = int64_t(areaInProject.top) - FDisplayOffset.y - frameOffset(frameIndex, FFrameMultipliedOffset.Fy);
    // Without tiling there is a single copy. An area of at most ho rows that starts ho or more
    // rows above it cannot reach it, and one starting at row he lies below it. The guard is not
    // taken yet, so a plain return is enough.
    if (!FRepeatY && (sy <= -ho || sy >= he))
        return;
    if (!enterRendering()) {
        // A project shown inside itself: this effect switches itself off.
        setEnabled(false);
        // No leaveRendering here: the count belongs to the outer call, which will release it
        // itself.
        return;
    }
    const int32_t externalFrame = getExternalFrameIndex(frameIndex);
    // Copies of the other project above the first source row, then sy inside it.
    int64_t up = sy < 0 ? (std::abs(sy) + he - 1) / he : 0;
    // The remainder of a negative number is negative, so he is added before the second one. With
    // he = 100 and sy = -30, up is (30 + 99) / 100 = 1 and sy becomes 70: the area starts at row
    // 70 of the copy above the real one.
    sy = ((sy % he) + he) % he;
    const int64_t sx0 = int64_t(areaInProject.left) - FDisplayOffset.x - frameOffset(frameIndex, FFrameMultipliedOffset.Fx);
    // Failing this test must not return early, because the guard is held and has to be released
    // below.
    if (FRepeatX || (sx0 > -wo && sx0 < we)) {
        for (int64_t y = 0; y < areaInProject.height;) {
            // A piece ends at the lower edge of the current copy or of the area, whichever comes
            // first, so a source rectangle never crosses the other project's border.
            const int64_t rows = std::min(he - sy, int64_t(areaInProject.height) - y);
            int64_t left = sx0 < 0 ? (std::abs(sx0) + we - 1) / we : 0;
            // Worked out again for every band of rows, since each band starts at the same column.
            int64_t sx = ((sx0 % we) + we) % we;
            for (int64_t x = 0; x < areaInProject.width;) {
                const int64_t cols = std::min(we - sx, int64_t(areaInProject.width) - x);
                // Without tiling only the copy with number 0 is real. The ones before it are
                // walked through undrawn, just to advance the position.
                if ((FRepeatX || left == 0) && (FRepeatY || up == 0))
                    renderExternalPart(*external, externalFrame,
                                       TRectangle::fromValues(int32_t(sx), int32_t(sy), int32_t(cols), int32_t(rows)),
                                       destBitmap, destX + int32_t(x), destY + int32_t(y));
                x += cols;
                sx = (sx + cols) % we;
                --left;
                // The real copy has been passed, so the rest of the band stays untouched.
                if (!FRepeatX && left < 0)
                    break;
            }
            y += rows;
            sy = (sy + rows) % he;
            --up;
            if (!FRepeatY && up < 0)
                break;
        }
    }
    leaveRendering();
}
