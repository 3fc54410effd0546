/*
 * Exercises the dab painter of the brush tools on a small project and compares pixel rows with
 * values worked out by hand. The fixture backs up the active frame, a test makes a brush and
 * adjusts the shared paint settings, prepare fixes mode and opacity, and paintBrush then writes
 * dabs into the colour and alpha planes. Dabs read the backup and not the live plane, so a test
 * that edits pixels directly has to call startOperation before it paints. The pen tests put a fake
 * tablet behind a pressure translator and steer the dabs through it.
 */
#include "tools/framework/paint_mode_draw_handler.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/boolean_map.h"
#include "core/app_event_queue.h"
#include "core/preference_records.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "model/image/frame.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "platform/gui/drawing_tablet.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/pen_pressure_translator.h"
#include "tools/framework/rgba_processing.h"

namespace {

// Index and gray level are equal in this palette, so a mixed colour can be read straight off as a
// pixel value: half way between 100 and 200 is index 150.
TRGBTable8 GrayRamp()
{
    TRGBTable8 table{};
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return table;
}

// An 8 x 6 gray-ramp project whose colour plane is filled with 100 and
// whose layer's transparent index is 0; brushes are pictures with key 0.
class PaintModeDrawHandlerTest : public ::testing::Test
{
protected:
    // The shared services start before the project is touched, and TearDown takes them down in
    // reverse order. The project has a single frame, selected as index 1. Palette and fill come
    // before startOperation so that the backup holds 100 everywhere.
    void SetUp() override
    {
        InitializeAppEventQueue();
        InitializeTextResources(QString());
        SharedGlobalUIValues = &uiValues;
        InstallPaintModeSettings();
        InstallRgbaProcessingTables();
        ASSERT_TRUE(project.setSize(8, 6, 1));
        project.setActiveFrameIndex(1);
        project.setTransparentColorIndex(0);
        color().setPalette(GrayRamp(), fpsOverrideBackup);
        color().fill(100);
        startOperation();
        // The handler works with the shared settings object, so a test can still change
        // PaintModeSettings() after this and have the dabs follow.
        handler.setPaintModeSettings(PaintModeSettings());
    }
    void TearDown() override
    {
        TearDownPaintModeSettings();
        // uiValues is a fixture member and is destroyed after TearDown, so the global pointer to
        // it is cleared first.
        SharedGlobalUIValues = nullptr;
        TearDownTextResources();
        TearDownAppEventQueue();
    }

    TFrame& color() { return *project.getSelectedFramePlane(fctIndexedColor); }
    TFrame& alpha() { return *project.getSelectedFramePlane(fctAlpha); }
    // The state before an operation: what the dabs read.
    void startOperation()
    {
        // Without a fresh backup a direct fill or the result of an earlier stroke would be ignored
        // and the dabs would mix from the old pixels. Clearing the map lets a test count just the
        // pixels its own operation changed.
        project.backupActiveFrameData();
        project.clearModificationMap();
    }
    // Alpha is added only here, so tests that skip this call run with a colour plane alone. The
    // backup is taken again at the end because it has to include the new alpha values.
    void editColorAndAlpha(uint8_t initialAlpha)
    {
        ASSERT_TRUE(project.enableAlpha(true, 8));
        project.layerStack()->setPlaneEditMode(pemColorAndAlpha);
        alpha().fill(initialAlpha);
        startOperation();
    }
    // A w x h picture brush: every pixel `paint` but those listed as 0 (the key).
    void makeBrush(int32_t w, int32_t h, std::vector<uint8_t> pixels)
    {
        // The pixels are given row by row and must number at least w x h: index 5 of a brush three
        // wide goes to (2, 1). 200 becomes the brush colour and 0 its key, so a 0 in the list
        // makes a hole.
        ASSERT_TRUE(brush.resize(w, h, 1, TPlaneTypeSet{fctIndexedColor}));
        brush.setColors(200, 0);
        for (int32_t i = 0; i < w * h; ++i)
            brush.getCurrentFrame(fctIndexedColor)->setPixel(i % w, i / w, pixels[static_cast<size_t>(i)]);
    }
    void prepare(TPaintMode mode, bool inverse = false, int32_t opacity255 = 255)
    {
        // The point {0, 0} is where the stroke starts, and so where smear and blend pick up the
        // canvas. The last argument of the handler's prepare leaves pen pressure off; the pressure
        // tests call it themselves.
        handler.setOpacity255(opacity255);
        handler.prepare(&project, &brush, {0, 0}, mode, inverse, false);
        handler.prepareStroke();
    }
    std::vector<uint8_t> row(const TFrame& frame, int32_t y)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(frame.width()));
        frame.getPixels(0, y, pixels.data(), frame.width());
        return pixels;
    }

    TSharedGlobalUIValues uiValues;
    TProject project;
    TBitmapBrush brush;
    TPaintModeDrawHandler handler;
};

using Row = std::vector<uint8_t>;

// Clipping has to shift the source together with the target. A 3 x 3 dab at (-1, -2) keeps only
// its brush pixels (1, 2) and (2, 2), values 18 and 19, which land on (0, 0) and (1, 0). The
// returned area, given as left, top, width and height, covers just those two.
TEST_F(PaintModeDrawHandlerTest, ADabAtTheEdgePaintsItsInsidePartFromTheShiftedBrushSource)
{
    makeBrush(3, 3, {11, 12, 13, 14, 15, 16, 17, 18, 19});
    prepare(PMPaint);
    EXPECT_EQ(handler.paintBrush({-1, -2}), TRectangle::fromValues(0, 0, 2, 1));
    EXPECT_EQ(row(color(), 0), (Row{18, 19, 100, 100, 100, 100, 100, 100}));
    EXPECT_EQ(row(color(), 1), Row(8, 100));

    EXPECT_EQ(handler.paintBrush({6, 4}), TRectangle::fromValues(6, 4, 2, 2));
    EXPECT_EQ(row(color(), 4), (Row{100, 100, 100, 100, 100, 100, 11, 12}));
    EXPECT_EQ(row(color(), 5), (Row{100, 100, 100, 100, 100, 100, 14, 15}));
    EXPECT_EQ(handler.brushPaintPos(), (TPoint{6, 4}));

    // Fully outside, or outside the draw limit: nothing, an empty area.
    EXPECT_TRUE(handler.paintBrush({8, 0}).isEmpty());
    // The limit clips like the project edge does. The dab at (1, 1) spans 1 to 3 both ways and
    // keeps the 2 x 2 part from (2, 2) on, whose source starts at the brush centre, value 15.
    handler.FDrawLimit = TRectangle::fromValues(2, 2, 2, 2);
    EXPECT_EQ(handler.paintBrush({1, 1}), TRectangle::fromValues(2, 2, 2, 2));
    EXPECT_EQ(row(color(), 2), (Row{100, 100, 15, 16, 100, 100, 100, 100}));
    EXPECT_TRUE(handler.paintBrush({5, 0}).isEmpty());

    // Every written pixel is in the modification map, no other.
    const TBooleanMap& map = *project.modificationMap();
    int32_t marked = 0;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            marked += map.getValue(x, y) ? 1 : 0;
    // The three dabs that painted do not overlap, so their clipped areas of 2, 4 and 4 pixels
    // simply add up, and the empty ones add nothing.
    EXPECT_EQ(marked, 2 + 4 + 4);
}

// At 50 percent one stamp takes 100 to (100 + 200) / 2 = 150. Pixel (1, 0) is stamped three times
// and still ends at 150, because each stamp mixes from the backup; mixing from the live plane
// would give 175 on the second one.
TEST_F(PaintModeDrawHandlerTest, OverlappingDabsOfOneStrokeDoNotCompound)
{
    makeBrush(2, 1, {200, 200});
    PaintModeSettings()->Translucent = 50;
    prepare(PMTranslucent);
    handler.paintBrush({0, 0});
    handler.paintBrush({1, 0});
    handler.paintBrush({1, 0});
    // Each pixel is half way from the state before the stroke, however often it was stamped.
    EXPECT_EQ(row(color(), 0), (Row{150, 150, 150, 100, 100, 100, 100, 100}));

    // The next stroke starts from the stored result.
    startOperation();
    prepare(PMTranslucent);
    handler.paintBrush({0, 0});
    // The new backup made 150 the starting value, so the result is (150 + 200) / 2 = 175.
    EXPECT_EQ(row(color(), 0)[0], 175);
}

TEST_F(PaintModeDrawHandlerTest, TheBrushShapeLimitsTheDabButReplaceTakesTheWholeRectangle)
{
    makeBrush(3, 1, {200, 0, 200});
    prepare(PMPaint);
    handler.paintBrush({0, 0});
    EXPECT_EQ(row(color(), 0), (Row{200, 100, 200, 100, 100, 100, 100, 100}));
    // Replace copies the brush rectangle together with its key pixels, so the hole writes index 0
    // where paint mode left 100.
    prepare(PMReplace);
    handler.paintBrush({0, 1});
    EXPECT_EQ(row(color(), 1), (Row{200, 0, 200, 100, 100, 100, 100, 100}));
}

// Both opacities paint the same two pixels with no new backup in between. The second case
// therefore mixes from 100 again, giving 150, and not from the 200 the first one left there.
TEST_F(PaintModeDrawHandlerTest, PaintOnAlphaMixesByOpacityAndUnitesTheAlpha)
{
    editColorAndAlpha(0);
    // Row 0 becomes opaque while the rows below stay transparent, so the dabs at (0, 0) and (0, 1)
    // meet one background of each kind.
    alpha().fill(TRectangle::fromValues(0, 0, 8, 1), 255);
    startOperation();
    PaintModeSettings()->mixPaintOnAlpha = true;
    makeBrush(1, 1, {200});
    struct Case
    {
        int32_t opacity;
        uint8_t colorOnOpaque;
        uint8_t alphaFromTransparent;
    };
    // 128: 128 x 100 div 255 = 50 %; the alpha union of 0 and 255 at 128 is 128.
    for (const Case& c : {Case{255, 200, 255}, Case{128, 150, 128}}) {
        prepare(PMPaint, false, c.opacity);
        handler.paintBrush({0, 0});
        handler.paintBrush({0, 1});
        EXPECT_EQ(color().getPixel(0, 0), c.colorOnOpaque) << c.opacity;
        EXPECT_EQ(alpha().getPixel(0, 0), 255) << c.opacity;
        EXPECT_EQ(alpha().getPixel(0, 1), c.alphaFromTransparent) << c.opacity;
    }
}

// With tlTransparent the pixel of alpha 0 at (1, 0) keeps its colour and alpha. Its neighbours
// become 200 outright in spite of opacity 128, since mixing the colour by opacity is a separate
// setting, mixPaintOnAlpha, which this test does not turn on.
TEST_F(PaintModeDrawHandlerTest, TheTransparencyLockKeepsTransparentPixelsAsTheyAre)
{
    editColorAndAlpha(255);
    alpha().setPixel(1, 0, 0);
    startOperation();
    PaintModeSettings()->transparencyLockEnabled = true;
    PaintModeSettings()->transparencyLockType = tlTransparent;
    makeBrush(3, 1, {200, 200, 200});
    prepare(PMPaint, false, 128);
    handler.paintBrush({0, 0});
    EXPECT_EQ(row(color(), 0), (Row{200, 100, 200, 100, 100, 100, 100, 100}));
    EXPECT_EQ(row(alpha(), 0), (Row{255, 0, 255, 255, 255, 255, 255, 255}));

    PaintModeSettings()->transparencyLockType = tlImage; // only transparent pixels change
    // Under tlImage the roles swap: (1, 0), still at alpha 0, takes the paint and its alpha rises
    // to the opacity 128. The opaque (2, 0) is locked and keeps the 200 of the first dab, which is
    // now part of the backup.
    startOperation();
    prepare(PMPaint, false, 128);
    handler.paintBrush({0, 0});
    EXPECT_EQ(alpha().getPixel(1, 0), 128);
    EXPECT_EQ(color().getPixel(2, 0), 200) << "unchanged from before";
}

// Erasing unites the missing alpha with the opacity. 200 lacks 55, the union of 55 and 128 is 55 +
// 128 - 55 x 128 / 255, rounded 155, and 255 - 155 leaves 100. Inverse erase takes the alpha to 0
// even at opacity 1.
TEST_F(PaintModeDrawHandlerTest, EraseTakesAlphaAwayAndInverseEraseClearsItWhateverTheOpacity)
{
    editColorAndAlpha(200);
    makeBrush(1, 1, {200});
    prepare(PMErase, false, 128);
    handler.paintBrush({0, 0});
    EXPECT_EQ(alpha().getPixel(0, 0), 100) << "200 loses half of itself";

    prepare(PMErase, true, 1);
    handler.paintBrush({1, 0});
    EXPECT_EQ(alpha().getPixel(1, 0), 0);
    EXPECT_EQ(color().getPixel(1, 0), 0) << "erased pixels take the transparent index";
}

// With no alpha plane to lower, erasing has to write a colour. That is the transparent index 0
// while there is one; once it is set to -1 the background colour 33 takes its place.
TEST_F(PaintModeDrawHandlerTest, EraseWithoutAlphaWritesTheTransparentIndexElseTheBackgroundColour)
{
    makeBrush(1, 1, {200});
    prepare(PMErase);
    handler.paintBrush({0, 0});
    EXPECT_EQ(color().getPixel(0, 0), 0);

    project.setTransparentColorIndex(-1);
    handler.setBackgroundColor(33);
    prepare(PMErase);
    handler.paintBrush({1, 0});
    EXPECT_EQ(color().getPixel(1, 0), 33);
}

// The selection covers columns 1 and 2 over the full height, so a dab across columns 0 to 3 writes
// only its two middle pixels. Selecting is enabled before the data is set, because
// pixelSelection() is dereferenced for it.
TEST_F(PaintModeDrawHandlerTest, DabsStayInsideThePixelSelection)
{
    TBooleanMap selection;
    ASSERT_TRUE(selection.resize(8, 6, false));
    selection.fill(TRectangle::fromValues(1, 0, 2, 6), true);
    ASSERT_TRUE(project.enablePixelSelection(true));
    project.pixelSelection()->setData(selection);
    makeBrush(4, 1, {200, 200, 200, 200});
    prepare(PMPaint);
    handler.paintBrush({0, 0});
    EXPECT_EQ(row(color(), 0), (Row{100, 200, 200, 100, 100, 100, 100, 100}));
}

TEST_F(PaintModeDrawHandlerTest, SmearCarriesTheCanvasUnderTheBrushAlongTheStroke)
{
    // Each column gets its own value, 10 + x, so a row shows from which column its pixels were
    // carried.
    for (int32_t x = 0; x < 8; ++x)
        color().fill(TRectangle::fromValues(x, 0, 1, 6), static_cast<uint8_t>(10 + x));
    startOperation();
    makeBrush(2, 2, {200, 200, 200, 200});
    handler.setOpacity255(255);
    // The canvas under the 2 x 2 brush at the start point (0, 0) is captured, 10 and 11 in both
    // rows. The dab at (3, 0) writes these values and not the brush's own 200.
    handler.prepare(&project, &brush, {0, 0}, PMSmear, false, false);
    handler.prepareStroke();
    ASSERT_NE(handler.smearBrush(), nullptr);
    handler.paintBrush({3, 0});
    EXPECT_EQ(row(color(), 0), (Row{10, 11, 12, 10, 11, 15, 16, 17}));

    // Each line end shrinks the captured canvas a little and takes it up anew.
    handler.finalizeStroke();
    // A step of 0.15 is too small to take a whole pixel off a brush two wide, so the width below
    // is still 2 after one shrink.
    EXPECT_DOUBLE_EQ(handler.smearStep(), 0.15);
    ASSERT_NE(handler.smearBrush(), nullptr);
    EXPECT_EQ(handler.smearBrush()->width(), 2);

    // Outside the project nothing is captured.
    handler.prepare(&project, &brush, {20, 20}, PMSmear, false, false);
    handler.prepareStroke();
    // The start point (20, 20) lies beyond the 8 x 6 canvas, so there is no smear brush. A dab
    // then paints nothing even at (0, 0), well inside the canvas.
    EXPECT_EQ(handler.smearBrush(), nullptr);
    EXPECT_TRUE(handler.paintBrush({0, 0}).isEmpty());
}

// On an alpha project the captured canvas carries its alpha and its
// transparency: a smear dab writes where the captured pixels are, and a pixel
// in the hole of the brush keeps what an earlier dab of the stroke gave it.
TEST_F(PaintModeDrawHandlerTest, SmearOnAlphaCarriesTransparencyAndLeavesTheBrushHolesAlone)
{
    editColorAndAlpha(255);
    for (int32_t x = 0; x < 8; ++x)
        color().fill(TRectangle::fromValues(x, 0, 1, 6), static_cast<uint8_t>(10 + x));
    // Besides the hole, the captured area now holds one pixel of each kind: alpha 100 at (0, 0),
    // alpha 0 at (0, 1) and alpha 255 at (1, 1).
    alpha().setPixel(0, 0, 100);
    alpha().setPixel(0, 1, 0);
    startOperation();
    makeBrush(2, 2, {200, 0, 200, 200}); // (1, 0) is a hole
    prepare(PMSmear);
    ASSERT_NE(handler.smearBrush(), nullptr);

    // The captured pixels move four columns to the right with their alpha. The one of alpha 0
    // arrives at (4, 1) as index 0 and not as its colour 10, while (5, 0), under the hole, keeps
    // its 15.
    handler.paintBrush({4, 0});
    EXPECT_EQ(row(color(), 0), (Row{10, 11, 12, 13, 10, 15, 16, 17}));
    EXPECT_EQ(row(alpha(), 0), (Row{100, 255, 255, 255, 100, 255, 255, 255}));
    EXPECT_EQ(row(color(), 1), (Row{10, 11, 12, 13, 0, 11, 16, 17})) << "transparent: the transparent index";
    EXPECT_EQ(row(alpha(), 1), (Row{0, 255, 255, 255, 0, 255, 255, 255}));
    EXPECT_FALSE(project.modificationMap()->getValue(5, 0)) << "the hole is not changed";

    // (4, 0) now lies in the hole and keeps the first dab's pixel.
    handler.paintBrush({3, 0});
    // The second dab writes (3, 0), (3, 1) and (4, 1). The last of these was made transparent by
    // the first dab and is now covered by the opaque 11 captured at (1, 1).
    EXPECT_EQ(row(color(), 0), (Row{10, 11, 12, 10, 10, 15, 16, 17}));
    EXPECT_EQ(row(alpha(), 0), (Row{100, 255, 255, 100, 100, 255, 255, 255}));
    EXPECT_EQ(row(color(), 1), (Row{10, 11, 12, 0, 11, 11, 16, 17}));
    EXPECT_EQ(row(alpha(), 1), (Row{0, 255, 255, 0, 255, 255, 255, 255}));
}

// Blend mixes the captured canvas half and half into the canvas before the
// stroke, its alpha united with the canvas alpha; the holes stay as they are.
TEST_F(PaintModeDrawHandlerTest, BlendOnAlphaMixesTheCapturedCanvasIntoTheCanvas)
{
    editColorAndAlpha(255);
    // Steps of 2 keep the half-way values whole, for example (12 + 20) / 2 = 16 at (5, 1).
    for (int32_t x = 0; x < 8; ++x)
        color().fill(TRectangle::fromValues(x, 0, 1, 6), static_cast<uint8_t>(10 + 2 * x));
    alpha().setPixel(0, 0, 100);
    alpha().setPixel(6, 0, 0);
    startOperation();
    makeBrush(2, 2, {200, 0, 200, 200});
    prepare(PMBlend);
    // The alpha 100 captured at (0, 0) is united with the canvas alpha 255 at (4, 0), which leaves
    // 255, so only the colour shows the blend there.
    handler.paintBrush({4, 0});
    EXPECT_EQ(row(color(), 0), (Row{10, 12, 14, 16, 14, 20, 22, 24})) << "(10 + 18) / 2 at (4, 0)";
    EXPECT_EQ(row(alpha(), 0), (Row{100, 255, 255, 255, 255, 255, 0, 255}));
    EXPECT_EQ(row(color(), 1), (Row{10, 12, 14, 16, 14, 16, 22, 24}));

    // A captured pixel of alpha 100 over a transparent one gives alpha 100 in its colour.
    prepare(PMBlend);
    // The canvas pixel at (6, 0) has alpha 0 and adds no colour of its own: the result is the
    // captured 10 and not the half-way value (10 + 22) / 2 = 16.
    handler.paintBrush({6, 0});
    EXPECT_EQ(alpha().getPixel(6, 0), 100);
    EXPECT_EQ(color().getPixel(6, 0), 10);
}

// Reports a tablet as present without any hardware. Tests set pen contact and button state
// directly on the inherited fields.
class TFakeTablet : public TAbstractDrawingTablet
{
public:
    bool isTabletPresent() const override { return true; }
};

// Pressure from 10 to 90 percent is stretched over the full range: 0.5 gives (50 - 10) / 80 = 50
// percent, and half of 255 rounds up to 128. A pressure of 1.0 lies above the maximum and is held
// at 100 percent, hence 255.
TEST_F(PaintModeDrawHandlerTest, PressureOpacityIsTurnedFromPercentIntoTheDabScale)
{
    TFakeTablet tablet;
    tablet.FPenOnSurface = true;
    TPenTabletSettings pen;
    pen.minPressure = 10;
    pen.maxPressure = 90;
    pen.opacityPressureSetting = {true, 0, 100};
    TPenPressureTranslator::TEnvironment environment;
    // The callbacks refer to locals of the test, so tablet and pen are declared before the
    // translator and outlive it.
    environment.tablet = [&]() -> const TAbstractDrawingTablet* { return &tablet; };
    environment.currentToolSupportsPressure = [] { return true; };
    environment.settings = [&]() -> TPenTabletSettings& { return pen; };
    TPenPressureTranslator translator(environment);

    makeBrush(1, 1, {200});
    handler.FPenPressureTranslator = &translator;
    handler.setOpacity255(255);
    handler.prepare(&project, &brush, {0, 0}, PMPaint, false, true);
    // The pressure is set after prepare and still shows in the result, so the opacity follows the
    // pen during a stroke and is not frozen at its start.
    translator.setPressure(1.0);
    EXPECT_EQ(handler.getOpacity255(), 255);
    translator.setPressure(0.5);
    EXPECT_EQ(handler.getOpacity255(), 128);

    // Not asked to use pressure: the preset stays.
    handler.prepare(&project, &brush, {0, 0}, PMPaint, false, false);
    EXPECT_EQ(handler.getOpacity255(), 255);
}

// A pen on the tablet, pressure 10..90 % mapped to the full scale.
struct TPen
{
    // The callbacks capture this, so a pen has to stay where it was constructed; after a move they
    // would still point at the old object. The translator is declared last and is therefore
    // destroyed before the tablet and the settings it reads.
    TPen()
    {
        tablet.FPenOnSurface = true;
        settings.minPressure = 10;
        settings.maxPressure = 90;
        TPenPressureTranslator::TEnvironment environment;
        environment.tablet = [this]() -> const TAbstractDrawingTablet* { return &tablet; };
        environment.currentToolSupportsPressure = [] { return true; };
        environment.settings = [this]() -> TPenTabletSettings& { return settings; };
        translator = std::make_unique<TPenPressureTranslator>(environment);
    }
    TFakeTablet tablet;
    TPenTabletSettings settings;
    std::unique_ptr<TPenPressureTranslator> translator;
};

// Pressure picks the colour along the selected gradient; with the pen off the
// tablet the brush colour paints.
TEST_F(PaintModeDrawHandlerTest, PressurePicksTheGradientColour)
{
    TGradientCollection& gradients = *project.getGradients();
    TGradient* ramp = gradients.addGradient();
    // Five slots with the gray values 10 to 14, so the painted value names the slot that pressure
    // picked.
    ramp->setRange(10, 14);
    ramp->update(GrayRamp());
    gradients.setSelectedGradient(ramp);
    TPen pen;
    pen.settings.gradientPressureSetting = {true, 0, 100};
    makeBrush(2, 1, {200, 200});
    handler.FPenPressureTranslator = pen.translator.get();
    handler.setOpacity255(255);
    struct Case
    {
        double pressure;
        bool onTablet;
        uint8_t color;
    };
    // The first three pressures map to 0, 50 and 100 percent of the way along the five slots,
    // which gives the first, the middle and the last one. In the last case the pen is lifted, and
    // the same 0.5 that gave 12 no longer counts.
    for (const Case& c : {Case{0.1, true, 10}, Case{0.5, true, 12}, Case{0.9, true, 14}, Case{0.5, false, 200}}) {
        SCOPED_TRACE(testing::Message() << c.pressure << (c.onTablet ? " on" : " off"));
        pen.tablet.FPenOnSurface = c.onTablet;
        pen.translator->setPressure(c.pressure);
        handler.prepare(&project, &brush, {0, 0}, PMPaint, false, true);
        handler.paintBrush({0, 0});
        EXPECT_EQ(row(color(), 0), (Row{c.color, c.color, 100, 100, 100, 100, 100, 100}));
    }

    // Gradient halftone: between two slots the dab dithers their two colours.
    pen.tablet.FPenOnSurface = true;
    pen.settings.useGradientHalftone = true;
    PaintModeSettings()->halftonePattern().pattern().setBayer4();
    pen.translator->setPressure(0.4); // 3/8 of the way: between 11 and 12
    // 3/8 of the way over four steps is position 1.5, between the second and the third slot. The
    // brush is as large as the canvas, so all 48 pixels are painted, and a value other than the
    // two neighbours would break the sum at the end.
    makeBrush(8, 6, std::vector<uint8_t>(48, 200));
    handler.prepare(&project, &brush, {0, 0}, PMPaint, false, true);
    handler.paintBrush({0, 0});
    int32_t eleven = 0;
    int32_t twelve = 0;
    for (int32_t y = 0; y < 6; ++y)
        for (uint8_t value : row(color(), y)) {
            eleven += value == 11 ? 1 : 0;
            twelve += value == 12 ? 1 : 0;
        }
    EXPECT_GT(eleven, 0);
    EXPECT_GT(twelve, 0);
    EXPECT_EQ(eleven + twelve, 48);
}

// Halftone pressure thins a dab out, from nothing at the lightest touch to
// every pixel at full pressure; in the halftone mode pressure sets the share
// of the foreground colour.
TEST_F(PaintModeDrawHandlerTest, PressureSetsTheHalftoneDensity)
{
    TPen pen;
    pen.settings.halftonePressureSetting = {true, 0, 100};
    pen.settings.modeScalePressureSetting = {true, 0, 100};
    PaintModeSettings()->halftonePattern().pattern().setBayer4();
    makeBrush(8, 6, std::vector<uint8_t>(48, 200));
    handler.FPenPressureTranslator = pen.translator.get();
    handler.setOpacity255(255);
    handler.setBackgroundColor(50);
    // Counts over the whole canvas, which equals the dab here because the 8 x 6 brush covers all
    // 48 pixels.
    const auto countOf = [this](uint8_t value) {
        int32_t n = 0;
        for (int32_t y = 0; y < 6; ++y)
            for (uint8_t pixel : row(color(), y))
                n += pixel == value ? 1 : 0;
        return n;
    };
    for (const TPaintMode mode : {PMPaint, PMHalftone}) {
        SCOPED_TRACE(mode);
        std::vector<int32_t> painted;
        // The pressures map to 0, 25, 50, 75 and 100 percent. Canvas and backup are reset for each
        // one; otherwise pixels painted at a lower pressure would still be there to be counted.
        for (const double pressure : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            color().fill(100);
            startOperation();
            pen.translator->setPressure(pressure);
            handler.prepare(&project, &brush, {0, 0}, mode, false, true);
            handler.paintBrush({0, 0});
            painted.push_back(countOf(200));
            if (mode == PMHalftone) {
                EXPECT_EQ(countOf(200) + countOf(50), 48) << "the rest takes the background colour";
            }
        }
        EXPECT_EQ(painted.front(), 0);
        EXPECT_EQ(painted.back(), 48);
        // Equal neighbours pass this check as well, so the two lines after it make sure that half
        // pressure lands strictly between nothing and everything.
        EXPECT_TRUE(std::is_sorted(painted.begin(), painted.end()));
        EXPECT_GT(painted[2], 0);
        EXPECT_LT(painted[2], 48);
    }
}

TEST_F(PaintModeDrawHandlerTest, ThePensEraserEndPaintsTheSecondColourForTheWholeStroke)
{
    TFakeTablet tablet;
    tablet.FPenOnSurface = true;
    // The button state is a bit set in which pbEraser is the bit number, hence the shift.
    tablet.FButtonState = uint8_t(1u << pbEraser);
    TPenTabletSettings pen;
    pen.eraserMode = emSecondColor;
    TPenPressureTranslator::TEnvironment environment;
    environment.tablet = [&]() -> const TAbstractDrawingTablet* { return &tablet; };
    environment.currentToolSupportsPressure = [] { return true; };
    environment.settings = [&]() -> TPenTabletSettings& { return pen; };
    TPenPressureTranslator translator(environment);
    // The translator is installed as the shared one here, and the handler's FPenPressureTranslator
    // is not set by this test. It is a local object, so the shared pointer has to be reset before
    // the test ends.
    SetPenPressureTranslator(&translator);

    PaintModeSettings()->Translucent = 50;
    makeBrush(1, 1, {200});
    handler.setBackgroundColor(50);
    prepare(PMTranslucent);
    // The eraser end is taken in when the stroke is prepared and becomes the inverse flag. Both
    // dabs then mix in the second colour, (100 + 50) / 2 = 75, although the button is released
    // between them.
    EXPECT_TRUE(handler.inverseOperation());
    handler.paintBrush({0, 0});
    tablet.FButtonState = 0; // lifting the eraser mid-stroke changes nothing
    handler.paintBrush({1, 0});
    EXPECT_EQ(row(color(), 0), (Row{75, 75, 100, 100, 100, 100, 100, 100}));
    SetPenPressureTranslator(nullptr);
}

TEST_F(PaintModeDrawHandlerTest, CycleWalksTheGradientAlongALineAndReturnsToTheStrokesStart)
{
    TGradientCollection& gradients = *project.getGradients();
    TGradient* ramp = gradients.addGradient();
    ramp->setRange(10, 14);
    ramp->update(color().getRgbTablePtr() != nullptr ? *color().getRgbTablePtr() : TRGBTable8{});
    gradients.setSelectedGradient(ramp);
    // The cycle index is set before the stroke is prepared, because its value at that moment
    // decides which slot the brush returns to. Counted from 0, index 2 is the third slot, value
    // 12.
    ramp->setCycleIndex(2);
    makeBrush(1, 1, {200});
    prepare(PMCycle);

    handler.applyStrokeScalingOperations(0, 1);
    EXPECT_EQ(brush.color(), 200) << "a line of one dot keeps the brush colour";
    std::vector<uint8_t> colors;
    for (int32_t dot = 0; dot < 5; ++dot) {
        // Dot number and dot count together place a dot on the gradient: five dots over five slots
        // advance by one slot each.
        handler.applyStrokeScalingOperations(dot, 5);
        colors.push_back(brush.color());
    }
    EXPECT_EQ(colors, (Row{10, 11, 12, 13, 14}));
    // Cycling changes only the paint colour of the brush. Its key stays 0, so holes remain holes
    // along the line.
    EXPECT_EQ(brush.transparentColor(), 0);
    handler.finalizeStroke();
    EXPECT_EQ(brush.color(), 12) << "the slot of the cycle index when the stroke began";
}

} // namespace
