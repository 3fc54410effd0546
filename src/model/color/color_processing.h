#pragma once

#include "base/types.h"

#include <QString>

#include <cstdint>
#include <vector>

// A colour as three signed channels, the record that ramps and mixing work on.
struct TRGBEntry
{
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;

    bool equals(const TRGBEntry& other) const;
    void setRGB(int32_t r, int32_t g, int32_t b);
    void setColorRGB(uint32_t colorRGB);
    uint32_t getColorRGB() const;
};

enum TColorSpace : int32_t { csRGB, csHSB, csHSL, csCIELab, csCIELCh };

enum THarmonyHueMode : int32_t { hmRYBHue, hmRGBHue, hmLChHue };

enum THueHarmonyType : int32_t
{
    htOposite,
    htAnalogous,
    htTriadic,
    htSplitComplementary,
    htRectangular,
    htSquare
};

// The colour mathematics: stateless functions on colour values (0x00RRGGBB),
// channels 0..255, HSB (h 0..359, s and v 0..100), HSL (h 0..360, s and l
// 0..100), CIE-Lab (floats rounded to two decimals, D65) and CIE-LCh
// (integers). Lab conversions and perceived distances go through the global
// CIE-Lab cache and are for the user-interface thread only; HSB, HSL,
// brightness and packing are safe from any thread.
class TColorProcessing
{
public:
    TColorProcessing() = delete;

    // --- Extremes ----------------------------------------------------------
    static int32_t getMaxRGB(int32_t r, int32_t g, int32_t b);
    static int32_t getMinRGB(int32_t r, int32_t g, int32_t b);
    static int32_t getMaxMinDeltaRGB(int32_t r, int32_t g, int32_t b);

    // --- HSB and HSL -------------------------------------------------------
    static void RGB2HSB(int32_t r, int32_t g, int32_t b, int32_t& h, int32_t& s, int32_t& v);
    static void HSB2RGB(int32_t h, int32_t s, int32_t v, int32_t& r, int32_t& g, int32_t& b);
    static int32_t getRGBHue(int32_t r, int32_t g, int32_t b);
    static int32_t getSaturation(int32_t r, int32_t g, int32_t b);
    static void RGB2HSL(int32_t r, int32_t g, int32_t b, int32_t& h, int32_t& s, int32_t& l);
    static void HSL2RGB(int32_t h, int32_t s, int32_t l, int32_t& r, int32_t& g, int32_t& b);
    static uint32_t HSLToColorRGB(int32_t h, int32_t s, int32_t l);

    // --- CIE-Lab and CIE-LCh -----------------------------------------------
    static void RGB2CIELAB(int32_t r, int32_t g, int32_t b, float& cieL, float& cieA, float& cieB);
    // The same values without the cache, for searches over many colours that
    // would only churn it.
    static void RGB2CIELABUncached(int32_t r, int32_t g, int32_t b, float& cieL, float& cieA, float& cieB);
    static void CIELAB2RGB(float cieL, float cieA, float cieB, int32_t& r, int32_t& g, int32_t& b);
    static void RGB2CIELCh(int32_t r, int32_t g, int32_t b, int32_t& cieL, int32_t& cieC, int32_t& cieH);
    static void CIELCh2RGB(int32_t cieL, int32_t cieC, int32_t cieH, int32_t& r, int32_t& g, int32_t& b);
    static uint32_t CIELCh2ColorRGB(int32_t cieL, int32_t cieC, int32_t cieH);

    // --- Any colour space --------------------------------------------------
    static void RGB2XXX(int32_t r, int32_t g, int32_t b, float& x1, float& x2, float& x3,
                        TColorSpace colorSpace);
    static void XXX2RGB(float x1, float x2, float x3, int32_t& r, int32_t& g, int32_t& b,
                        TColorSpace colorSpace);

    // --- Channel bit depth -------------------------------------------------
    // Keeps the top numBits bits; the all-ones pattern maps to 255.
    static int32_t rebit(int32_t value, int32_t numBits);
    static void rebit(const TChannelBitDepthSettings& channelBits, int32_t& r, int32_t& g, int32_t& b);
    static void rebit(int32_t redBits, int32_t greenBits, int32_t blueBits, int32_t r, int32_t g,
                      int32_t b, int32_t& rebitR, int32_t& rebitG, int32_t& rebitB);
    static TRGBEntry rebit(const TChannelBitDepthSettings& channelBits, const TRGBEntry& rgbEntry);
    static int32_t getChannelBitStepSize(int32_t numBits);
    static int32_t nearestStretchedChannelValue(int32_t inValue, int32_t numBits);
    static void rebitTableChannels(TRGBTable8& rgbTable, int32_t redBits, int32_t greenBits,
                                   int32_t blueBits);
    static void rebitTableChannels(TRGBTable8& rgbTable, const TChannelBitDepthSettings& channelBits);

    // --- Nearest colour, brightness, contrast ------------------------------
    static uint8_t nearestColorIndex(const TRGBTable8& rgbTable, int32_t r, int32_t g, int32_t b);
    static int32_t getPerceivedBrightness(int32_t r, int32_t g, int32_t b);
    static int32_t getPerceivedBrightness(TColor color);
    static void makeGray(TRGBTable8& rgbTable);
    static int32_t contrastChannel(int32_t channel, int32_t contrastDelta);
    static int32_t brightenChannel(int32_t channel, int32_t brightenDelta);

    // --- Distances ---------------------------------------------------------
    // CIEDE2000 of the two colours, cached per ordered pair.
    static double getPerceivedDistance(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2,
                                       int32_t b2);
    static double getDistanceRGB(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2);
    static int32_t getSimpleDistanceRGB255(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2,
                                           int32_t b2);
    static double getDistanceDeltaE94(float cieL1, float cieA1, float cieB1, float cieL2, float cieA2,
                                      float cieB2);
    static double getDistanceDeltaE2000(float cieL1, float cieA1, float cieB1, float cieL2,
                                        float cieA2, float cieB2);
    // A lower bound of getDistanceDeltaE2000 that lets a search skip colours
    // without measuring them: |dL'| / SL needs the lightnesses alone, as the
    // chroma and hue part under the root is never negative.
    static double getDistanceDeltaE2000LightnessBound(float cieL1, float cieL2);

    // --- Packing -----------------------------------------------------------
    static void colorBGRToRGB(TColor colorBGR, int32_t& r, int32_t& g, int32_t& b);
    static void colorRGBToRGB(uint32_t colorRGB, int32_t& r, int32_t& g, int32_t& b);
    static uint32_t RGBToColorRGB(int32_t r, int32_t g, int32_t b);
    static uint32_t RGBToColorRGB(const TRGBEntry& entry);
    static TColor RGBToColorBGR(int32_t r, int32_t g, int32_t b);
    static uint32_t RGBToBGR(uint32_t value);
    static uint32_t BGRToRGB(uint32_t value);

    // --- Painter's wheel, harmonies, ramps, mixing -------------------------
    static int32_t RGBHueToRYBHue(int32_t hue);
    static int32_t RYBHueToRGBHue(int32_t hue);
    static std::vector<uint32_t> getHarmonies(int32_t r, int32_t g, int32_t b, THarmonyHueMode hueMode,
                                              THueHarmonyType harmonyType);
    // Negative entries are gaps, filled between the key colours around them.
    static std::vector<int32_t> ramp(const std::vector<int32_t>& rgbColors, TColorSpace colorSpace);
    static TRGBEntry mix(const TRGBEntry& color1, const TRGBEntry& color2, float opacity);

    // --- Texts -------------------------------------------------------------
    static QString getHexColor(int32_t r, int32_t g, int32_t b);
    static QString getColorDetailsText(uint32_t rgbColor, int32_t paletteIndex);
};
