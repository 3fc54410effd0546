/*
 * Checks which overlays a list accepts and finds, and which screen areas one overlay asks to have
 * repainted. A repaint round runs from a change through adding areas and collecting them to
 * finalizeRendering, which closes the round and leaves its areas as the old place for the next
 * one.
 */
#include <gtest/gtest.h>

#include "model/project/project_overlay.h"

namespace {

std::vector<TRectangle> Collected(const TProjectOverlay& overlay)
{
    std::vector<TRectangle> areas;
    overlay.collectPendingRenderAreas(areas);
    return areas;
}

} // namespace

TEST(ProjectOverlaysTest, TheSameOverlayIsListedOnceAndNamesNeedNotBeUnique)
{
    TProjectOverlays overlays;
    auto* first = new TProjectOverlay(nullptr, "brushPreview");
    overlays.add(std::unique_ptr<TProjectOverlay>(first));
    // A second claim on the listed object neither lists nor frees it twice.
    overlays.add(std::unique_ptr<TProjectOverlay>(first));
    EXPECT_EQ(overlays.items().size(), 1u);

    overlays.add(std::make_unique<TProjectOverlay>(nullptr, "brushPreview"));
    // A null overlay is ignored, so the count of two comes from the two overlays sharing a name.
    overlays.add(nullptr);
    EXPECT_EQ(overlays.items().size(), 2u);
    EXPECT_EQ(overlays.find("brushPreview"), first);
    EXPECT_EQ(overlays.find("BrushPreview"), nullptr);
}

TEST(ProjectOverlaysTest, OnlyAChangedOverlayContributesItsAreas)
{
    TProjectOverlay overlay(nullptr, "brushPreview");
    const TRectangle here = TRectangle::fromValues(1, 1, 4, 4);
    const TRectangle there = TRectangle::fromValues(9, 9, 4, 4);

    // A new overlay starts out hidden, so its area is not collected.
    overlay.addPendingRenderArea(here);
    EXPECT_TRUE(Collected(overlay).empty());
    overlay.finalizeRendering();

    overlay.setVisible(true);
    overlay.addPendingRenderArea(here);
    EXPECT_EQ(Collected(overlay), std::vector<TRectangle>{here});
    overlay.finalizeRendering();

    // Moving repaints the place left and the place reached.
    overlay.markChanged();
    overlay.addPendingRenderArea(there);
    EXPECT_EQ(Collected(overlay), (std::vector<TRectangle>{here, there}));
    overlay.finalizeRendering();

    overlay.setVisible(true); // the same value: no change
    EXPECT_FALSE(overlay.hasChanged());
    overlay.setVisible(false);
    // Hiding counts as a change: the area painted last must be repainted without the overlay.
    EXPECT_EQ(Collected(overlay), std::vector<TRectangle>{there});
}
