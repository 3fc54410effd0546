#pragma once

// The decisions of the layers window that need no widgets: where a dragged
// row lands, the small info line under a layer's name and the warning page's
// text.

#include <QString>

#include <cstdint>

class TProject;
class TProjectLayer;

// The drop indicator beside a target row: its edge and its indentation level.
struct TLayerDropIndicator
{
    bool onTopEdge = false;
    int32_t level = 0;
    friend bool operator==(const TLayerDropIndicator&, const TLayerDropIndicator&) = default;
};

// Where dropped layers go: the stack position they are moved before and
// their new parent group (empty for the top level).
struct TLayerDropPlace
{
    int32_t position = 0;
    QString parentId;
    friend bool operator==(const TLayerDropPlace&, const TLayerDropPlace&) = default;
};

// y is in the coordinates of the target's row of the given height.
TLayerDropIndicator LayerDropIndicator(const TProjectLayer& target, int32_t y, int32_t rowHeight);
TLayerDropPlace LayerDropPlace(const TProjectLayer& target, int32_t y, int32_t rowHeight);

// Moves the selected layers (or copies of them) to the drop place as one
// undo step; nothing without a history.
void DropSelectedLayers(TProject& project, const TProjectLayer& target, int32_t y, int32_t rowHeight,
                        bool createCopies);

// "50% Multiply - Static Image": the opacity when not full, the blend mode,
// and the image-layer mark.
QString LayerAdditionalInfo(const TProjectLayer& layer);

// The warning page's paragraphs, each followed by an empty line; empty when
// all is well. projectsNotLoaded tells whether the load button is wanted.
QString LayerWarnings(const TProject& project, bool& projectsNotLoaded);
