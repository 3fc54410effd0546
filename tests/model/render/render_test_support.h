/*
 * Gives compositing tests a fixture that installs the services they need, builds projects of a
 * chosen size and reads or writes their planes and bitmaps. SetUp brings up the services and
 * registers the fake project list; a test then calls makeProject(), reaches layers and frames
 * through the static helpers and compares packed 32-bit pixels. TearDown unhooks the fakes and
 * destroys the projects before it takes down the services. The fakes answer from public fields
 * that a test sets directly. Layers count from 0 and frames from 1.
 */
#pragma once

// Projects, layers and installed services for the compositing tests.

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "libs/formula/math_library.h"
#include "model/color/color_blend.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/layer_effect_stack.h"
#include "model/render/render_services.h"

// The open projects a test has made.
class TFakeOpenProjects : public IOpenProjects
{
public:
    TProject* findById(int32_t integerId) const override
    {
        for (TProject* project : projects)
            if (project->integerId() == integerId)
                return project;
        return nullptr;
    }
    TProject* findByFilename(const QString& fileName) const override
    {
        for (TProject* project : projects)
            if (project->fileName() == fileName)
                return project;
        return nullptr;
    }
    // Not owned, and not filled by makeProject(): a test adds the projects that lookups should
    // find. If two match, the first one added wins.
    std::vector<TProject*> projects;
};

// Answers brush preview queries from its fields. SetUp installs none, so a test that needs a
// preview registers its own.
class TFakeBrushPreviewState : public IBrushPreviewState
{
public:
    const TBitmapBrush* brush() const override { return currentBrush; }
    TPaintMode paintMode() const override { return mode; }
    bool isTilePlacementToolInUse() const override { return false; }
    std::vector<TFloatPoint> symmetricPositions(const TProject&, const TFloatPoint& position, int32_t,
                                                int32_t) const override
    {
        // Without an axis there are no extra positions. With one, the result holds the mirrored
        // point only, not the original: axis 8 and x = 3 give 2 * 8 - 3 = 13, with y unchanged.
        if (!mirrorAroundX)
            return {};
        // Mirrored around the vertical line x = *mirrorAroundX.
        return {TFloatPoint::from(2 * *mirrorAroundX - position.Fx, position.Fy)};
    }
    std::optional<int32_t> stereoOffset(const TProject&) const override { return stereo; }

    const TBitmapBrush* currentBrush = nullptr;
    TPaintMode mode = PMPaint;
    std::optional<double> mirrorAroundX;
    std::optional<int32_t> stereo;
};

class RenderTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initialize();
        InitializeAppEventQueue();
        InitializeTextResources(QString());
        InitializeColorBlendModes();
        InstallLayerEffectStacks();
        SetOpenProjects(&openProjects);
    }
    void TearDown() override
    {
        // The registered fakes are plain pointers, so they are withdrawn before the fixture's
        // members go away.
        SetOpenProjects(nullptr);
        SetBrushPreviewState(nullptr);
        // Projects are destroyed while the effect factory, blend modes and text are still
        // installed; the services then go in the reverse order of SetUp.
        projects.clear();
        SetLayerEffectStackFactory({});
        TearDownColorBlendModes();
        TearDownTextResources();
        TearDownAppEventQueue();
    }

    // A project of that size with `layerCount` visible layers with ids; layer 0 on top.
    TProject& makeProject(int32_t width, int32_t height, int32_t layerCount, int32_t frameCount = 1,
                          bool alpha = false)
    {
        auto project = std::make_unique<TProject>(true);
        TProjectLayerStack& stack = *project->layerStack();
        // Starts at 1 because a new project already has one layer: a layerCount of 2 appends once.
        for (int32_t i = 1; i < layerCount; ++i)
            stack.appendLayer(TProjectLayer::ltMultiFrame);
        // Size and alpha are set once the layers exist, so they apply to the complete stack. The
        // checks are EXPECT because gtest's ASSERT macros return without a value and cannot be
        // used in a function that returns a reference.
        EXPECT_TRUE(project->setSize(width, height, frameCount));
        if (alpha) {
            EXPECT_TRUE(project->enableAlpha(true, 8));
        }
        for (TProjectLayer* layer : stack.layers()) {
            layer->setVisible(true);
            layer->createId();
        }
        // The vector holds pointers, so references returned earlier stay valid when more projects
        // are made.
        projects.push_back(std::move(project));
        return *projects.back();
    }

    static TProjectLayer& layerOf(TProject& project, int32_t index) { return *project.layerStack()->layer(index); }
    static TFrame& colors(TProjectLayer& layer, int32_t frame = 1)
    {
        // The frame must exist, as the pointer is followed unchecked. The same goes for alphas(),
        // which needs a project made with alpha set to true.
        return *layer.framePlanes()->getFrame(fctIndexedColor, frame);
    }
    static TFrame& alphas(TProjectLayer& layer, int32_t frame = 1)
    {
        return *layer.framePlanes()->getFrame(fctAlpha, frame);
    }
    // Entry i of every frame of the layer: (i, 255 - i, i / 2) unless given.
    static void setPalette(TProjectLayer& layer, const TRGBTable8& table)
    {
        // Frame numbers run from 1 up to and including frameCount(). Only colour frames get the
        // table; alpha planes keep theirs.
        for (int32_t f = 1; f <= layer.framePlanes()->frameCount(); ++f)
            colors(layer, f).setPalette(table, fpsOverrideBackup);
    }
    static void fill(TFrame& frame, const std::function<uint8_t(int32_t, int32_t)>& value)
    {
        // Calls value row by row with x running fastest, so a callback that keeps state sees the
        // pixels in reading order.
        for (int32_t y = 0; y < frame.height(); ++y)
            for (int32_t x = 0; x < frame.width(); ++x)
                frame.setPixel(x, y, value(x, y));
    }
    static TLayerEffectStack& effectsOf(TProjectLayer& layer)
    {
        TLayerEffectStack* stack = TLayerEffectStack::of(layer);
        EXPECT_NE(stack, nullptr);
        return *stack;
    }
    template <typename Effect>
    static Effect& addEffect(TProject& project, TProjectLayer& layer, const QString& id)
    {
        TLayerEffectStack& stack = effectsOf(layer);
        // Effects have two switches, one for the stack and one for the effect itself, and both are
        // turned on here.
        stack.setEnableEffects(true);
        // The cast checks that the id really produces the type the test asked for; a mismatch
        // gives null and is reported.
        auto* effect = dynamic_cast<Effect*>(stack.addEffectRenderer(id, &project, &layer));
        EXPECT_NE(effect, nullptr);
        effect->setEnabled(true);
        return *effect;
    }
    static uint32_t pixelAt(const TBaseBitmap& bitmap, int32_t x, int32_t y)
    {
        TPixel pixel{};
        bitmap.getPixel(x, y, pixel);
        return pixel.data;
    }
    static std::vector<uint32_t> pixelsOf(const TBaseBitmap& bitmap)
    {
        // Row by row, so pixel (x, y) is at y * width + x: in a bitmap 4 wide, (1, 1) is element
        // 5.
        std::vector<uint32_t> result;
        for (int32_t y = 0; y < bitmap.getHeight(); ++y)
            for (int32_t x = 0; x < bitmap.getWidth(); ++x)
                result.push_back(pixelAt(bitmap, x, y));
        return result;
    }

    TFakeOpenProjects openProjects;
    std::vector<std::unique_ptr<TProject>> projects;
};

// A table of distinct colours: entry i is (i, 255 - i, i / 2).
inline TRGBTable8 DistinctColors()
{
    TRGBTable8 table{};
    // Red equals the index, which alone keeps the entries distinct. Entry 200 is (200, 55, 100).
    for (int32_t i = 0; i < 256; ++i)
        table[size_t(i)] = TRGBTableEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    return table;
}

// The opaque pixel that DistinctColors() gives for an index from 0 to 255: 200 becomes 0xFFC83764.
// The two must be changed together.
inline uint32_t DistinctPixel(int32_t index)
{
    return 0xFF000000u | uint32_t(index) << 16 | uint32_t(255 - index) << 8 | uint32_t(index / 2);
}

// A bitmap of that size filled with one pixel.
inline std::unique_ptr<TBaseBitmap> NewBitmap(int32_t width, int32_t height, uint32_t pixel = 0)
{
    auto bitmap = std::make_unique<TBaseBitmap>();
    bitmap->resize(width, height, true);
    bitmap->fill(TPixel::fromDword(pixel));
    return bitmap;
}
