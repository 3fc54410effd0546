/*
 * Answers questions about a project by reading its layer stack, settings and gradients, keeping no
 * state of its own. Apart from followGradientColor, which moves the selected gradient's cycle
 * position, the queries leave the project unchanged.
 */
#include "model/project/project_queries.h"

#include "model/project/project.h"

bool TProjectQueries::isAlphaPlaneEdited(const TProject& project) const
{
    return project.layerStack()->mainEditPlane() == fctAlpha;
}

bool TProjectQueries::isIndexTransparent(const TProject& project, uint8_t index) const
{
    // On the alpha plane an index is an opacity level, so 0 is the transparent one; elsewhere the
    // project's transparent index is compared.
    if (isAlphaPlaneEdited(project))
        return index == 0;
    return project.transparentColorIndex() == index;
}

void TProjectQueries::followGradientColor(TProject& project, int32_t colorIndex)
{
    // The range test comes first because the cast below would wrap: 256 would be looked up as
    // colour 0.
    if (colorIndex < 0 || colorIndex > 255)
        return;
    TGradientCollection* collection = project.gradients(project.layerStack()->mainEditPlane());
    TGradient* gradient = collection != nullptr ? collection->selectedGradient() : nullptr;
    if (gradient == nullptr)
        return;
    const int32_t position = gradient->getPositionOfColor(static_cast<uint8_t>(colorIndex));
    // A negative position means the gradient lacks the colour; its cycle index then stays where it
    // was.
    if (position >= 0)
        gradient->setCycleIndex(position);
}

int32_t TProjectQueries::alphaBitDepth(const TProject& project) const
{
    return project.projectSettings()->channels().alphaBits;
}

const TFrame* TProjectQueries::selectedFramePlane(const TProject& project) const
{
    return project.getSelectedFramePlane();
}

TFrameModificationProjectInfo TProjectQueries::frameModificationInfo(const TProject& project) const
{
    TFrameModificationProjectInfo info;
    info.area = project.getSizeAsRectangle();
    info.alphaEnabled = project.isAlphaEnabled();
    // Without an active layer the id keeps its default value, while the other fields are still
    // filled.
    if (const TProjectLayer* active = project.layerStack()->activeLayer())
        info.activeLayerId = active->id();
    info.activeFrameIndex = project.getActiveFrameIndex();
    return info;
}
