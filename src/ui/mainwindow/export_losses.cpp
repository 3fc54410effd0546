/*
 * Compares a project and its export settings with what the written file holds, sets one flag for
 * each kind of loss, and turns the set flags into a comma-separated list of texts. The project
 * must have a layer stack, as it is used without a null check.
 */
#include "ui/mainwindow/export_losses.h"

#include <QStringList>

#include <utility>

#include "core/text_table.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_parts.h"
#include "model/project/project_settings.h"

TExportLosses ExportLosses(const TProject& project, int32_t framesWritten, bool alphaInSideFile)
{
    const TProjectLayerStack& stack = *project.layerStack();
    const TFrameExportSettings& settings = project.frameExportSettings;
    const int32_t layersWithPixels =
        stack.getLayerCount(settings.layerSelection, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame}, {});
    TExportLosses losses;
    // A single layer is still a loss when the count above leaves it out and gives 0.
    losses.layers = stack.count() != 1 || layersWithPixels != 1;
    // Looking at layer 0 alone is enough, because more than one layer already counts as a loss;
    // the count check keeps the index valid on an empty stack.
    losses.layerLook = (stack.count() > 0 && stack.layer(0)->opacity != 100) || stack.hasEffectsToBeRendered();
    losses.frames = framesWritten != project.getFrameCount();
    losses.tileMap = project.isTileMappingEnabled();
    losses.alphaChannel = project.isAlphaEnabled() && alphaInSideFile;
    // A pixel size other than 1 by 1 matters only when the export scales by it.
    losses.size = settings.zoomValue > 1
                  || (settings.scalePixelSize && project.projectSettings()->pixelSize() != TPoint(1, 1));
    losses.transparency = settings.flattenToBackgroundColor;
    losses.brushes = project.brushContainer() != nullptr && project.brushContainer()->hasUnsavedChanges();
    return losses;
}

QString ExportLossesText(const TExportLosses& losses)
{
    // The order here is the order of the names in the text.
    const std::pair<bool, const char*> parts[] = {
        {losses.layers, "STRING_CONST.saving.lost.layers"},
        {losses.layerLook, "STRING_CONST.saving.lost.layerOpacityAndEffects"},
        {losses.frames, "STRING_CONST.saving.lost.frames"},
        {losses.tileMap, "STRING_CONST.saving.lost.tileMap"},
        {losses.alphaChannel, "STRING_CONST.saving.lost.alphaChannel"},
        {losses.size, "STRING_CONST.saving.lost.size"},
        {losses.transparency, "STRING_CONST.saving.lost.transparency"},
        {losses.brushes, "STRING_CONST.saving.lost.brushes"},
    };
    QStringList names;
    for (const auto& [lost, key] : parts)
        if (lost)
            names << GetText(QString::fromLatin1(key));
    return names.join(QStringLiteral(", "));
}
