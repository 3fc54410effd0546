/*
 * Converts colours between 8-bit RGB, HSB, HSL, CIE-Lab and CIE-LCh, and builds distances, palette
 * matches, harmonies, ramps and channel quantising on those conversions. Lab values pass from the
 * byte channels through linear light and XYZ. LCh, the perceived distance and the palette search
 * all stand on that path and share the global Lab cache when there is one. HSB, HSL and LCh use
 * whole-number components, so a round trip can shift a colour slightly, while Lab keeps two
 * decimals. Apart from that cache and one lookup table the functions keep no state, and packing
 * takes the low byte of a channel instead of clamping it.
 */
#include "model/color/color_processing.h"

#include "base/rounding.h"
#include "model/color/cie_lab_cache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// Indexed by the number of bits kept.
constexpr int32_t ChannelMasks[9] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

// Hues 0, 15, ..., 360 on one wheel and where they lie on the other.
constexpr int32_t RgbToRybHues[25] = {0,   26,  52,  83,  120, 130, 141, 151, 162,
                                      177, 190, 204, 218, 232, 246, 261, 275, 288,
                                      303, 317, 330, 338, 345, 352, 360};
// Entry k belongs to the painter's hue 15k. Both tables rise throughout, so interpolating between
// neighbours keeps the order of hues. They mirror each other at the anchors: yellow, 60 on the RGB
// wheel, is 120 in the first table, and 120 leads back to 60 here.
constexpr int32_t RybToRgbHues[25] = {0,   8,   17,  26,  34,  41,  48,  54,  60,
                                      81,  103, 123, 138, 155, 171, 187, 204, 219,
                                      234, 251, 267, 282, 298, 329, 360};

// Lab ranges that sRGB can reach; LCh input is clamped into them.
constexpr float MinLabA = -86.18f;
constexpr float MaxLabA = 98.25f;
constexpr float MinLabB = -107.86f;
constexpr float MaxLabB = 94.48f;

constexpr double Pow25To7 = 6103515625.0; // 25^7

// Hue differences this close to 180 degrees count as exactly 180: two hues
// opposite each other must not fall on either side of the rule by rounding.
constexpr double HueTieTolerance = 1e-9;

// The result is narrowed to 32 bits, so callers must pass values inside that range.
int32_t roundAway(double value)
{
    return static_cast<int32_t>(RoundHalfAwayFromZero(value));
}

int32_t roundEven(double value)
{
    return static_cast<int32_t>(RoundHalfToEven(value));
}

// Puts Lab components on a 0.01 grid, for example 53.2408 becomes 5324 hundredths and then 53.24.
// The distances are computed from these rounded values, not from the full doubles.
float roundToTwoDecimals(double value)
{
    return static_cast<float>(static_cast<double>(RoundHalfToEven(value * 100.0)) / 100.0);
}

// Clamping the count keeps the index inside the nine masks: 8 bits or more give 0xFF, 0 or fewer
// give 0.
int32_t channelMask(int32_t numBits)
{
    return ChannelMasks[std::clamp(numBits, 0, 8)];
}

double degrees(double radians)
{
    return radians * 180.0 / Pi;
}

double radians(double degrees)
{
    return degrees * Pi / 180.0;
}

// Decodes the sRGB curve to linear light, 0..1. The threshold lies at channel 10.3, so 0..10 take
// the straight piece and 11 upwards the power.
double computeLinear(int32_t channel)
{
    const double c = channel / 255.0;
    return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
}

// The same values as computeLinear, looked up: the power is the dearest part
// of a Lab conversion.
double linearise(int32_t channel)
{
    // Built on the first call; the language makes the initialisation of a local static safe when
    // several threads arrive together.
    static const auto table = [] {
        std::array<double, 256> values{};
        for (int32_t c = 0; c < 256; ++c)
            values[c] = computeLinear(c);
        return values;
    }();
    // The mask keeps the index inside the table, so a channel outside 0..255 wraps instead of
    // reading past the end.
    return table[static_cast<size_t>(channel) & 255];
}

double chroma(double a, double b)
{
    return std::sqrt(a * a + b * b); // std::hypot is several times slower
}

double seventhPower(double x)
{
    const double cubed = x * x * x;
    return cubed * cubed * x;
}

// Cube root with a straight piece near zero, where the root would be infinitely steep. The pieces
// meet at about 0.2069. At t = 0 the value is 16/116, which makes the lightness of black 116 *
// 16/116 - 16 = 0.
double labCurve(double t)
{
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

// Testing the cube against 0.008856 is the same as testing t against about 0.2069, so the change
// of piece falls where labCurve has it.
double inverseLabCurve(double t)
{
    const double cubed = t * t * t;
    return cubed > 0.008856 ? cubed : (t - 16.0 / 116.0) / 7.787;
}

// T of CIEDE2000: 1 - 0.17 cos(H - 30) + 0.24 cos(2H) + 0.32 cos(3H + 6)
// - 0.20 cos(4H - 63), H in degrees. The multiples of H come from one sine
// and cosine by the angle-sum rules: the four cosines were the dearest part
// of a distance.
double hueWeight(double meanHue)
{
    constexpr double Cos6 = 0.99452189536827333692, Sin6 = 0.10452846326765347140;
    constexpr double Cos30 = 0.86602540378443864676, Sin30 = 0.5;
    constexpr double Cos63 = 0.45399049973954679156, Sin63 = 0.89100652418836786236;
    const double h = radians(meanHue);
    const double c1 = std::cos(h), s1 = std::sin(h);
    // c2 and s2 are the cosine and sine of 2H, by the double-angle rule with c1² - s1² factored.
    // The next lines get 3H as H + 2H and 4H by doubling 2H.
    const double c2 = (c1 - s1) * (c1 + s1), s2 = 2 * s1 * c1;
    const double c3 = c1 * c2 - s1 * s2, s3 = s1 * c2 + c1 * s2;
    const double c4 = (c2 - s2) * (c2 + s2), s4 = 2 * s2 * c2;
    // The fixed shifts are applied by the same sum rules, for example cos(3H + 6) = c3 * Cos6 - s3
    // * Sin6.
    return 1 - 0.17 * (c1 * Cos30 + s1 * Sin30) + 0.24 * c2 + 0.32 * (c3 * Cos6 - s3 * Sin6)
           - 0.20 * (c4 * Cos63 + s4 * Sin63);
}

// SL of CIEDE2000, from the mean lightness of the two colours.
double lightnessWeight(double meanL)
{
    // The weight is 1 at lightness 50 and grows towards both ends: at 0 or 100 the squared offset
    // is 2500 and the weight about 1.75, so equal steps count less there.
    const double offsetSquared = (meanL - 50) * (meanL - 50);
    return 1 + 0.015 * offsetSquared / std::sqrt(20 + offsetSquared);
}

// The inverse of computeLinear, rounded to a byte value. Colours that sRGB can't show arrive below
// 0 or above 1 and are cut off channel by channel. Negative input takes the straight piece, so the
// power is not asked for the root of a negative number.
int32_t compand(double linear)
{
    double c = linear > 0.0031308 ? 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055 : 12.92 * linear;
    c = std::clamp(c, 0.0, 1.0);
    return roundEven(c * 255.0);
}

// Expects channels in 0..255, since linearise wraps others; both callers mask first. The three
// sums are X, Y and Z, each divided by that of the reference white, so that white comes out at
// about 1 on all three and a and b stay near 0 for greys.
void computeCieLab(int32_t r, int32_t g, int32_t b, float& cieL, float& cieA, float& cieB)
{
    const double red = linearise(r);
    const double green = linearise(g);
    const double blue = linearise(b);
    const double x = (0.4124 * red + 0.3576 * green + 0.1805 * blue) / 0.95047;
    const double y = (0.2126 * red + 0.7152 * green + 0.0722 * blue) / 1.0;
    const double z = (0.0193 * red + 0.1192 * green + 0.9505 * blue) / 1.08883;
    const double fx = labCurve(x);
    const double fy = labCurve(y);
    const double fz = labCurve(z);
    cieL = roundToTwoDecimals(116.0 * fy - 16.0);
    cieA = roundToTwoDecimals(500.0 * (fx - fy));
    cieB = roundToTwoDecimals(200.0 * (fy - fz));
}

// Position `hue` (0..360) of one wheel on the other through 15-degree steps.
int32_t mapHue(const int32_t (&table)[25], int32_t hue)
{
    if (hue < 0 || hue > 360) // keeps the table index inside the wheel
        hue = ((hue % 360) + 360) % 360;
    const int32_t step = hue / 15;
    const int32_t fraction = hue % 15;
    // Exact steps are answered from the table alone. This also protects the read of step + 1
    // below: hue 360 gives step 24, the last entry, and must not reach for entry 25.
    if (fraction == 0)
        return table[step] % 360;
    // Hue 20 through RgbToRybHues: step 1, fraction 5, so 26 + (52 - 26) * 5 / 15 = 34.67, rounded
    // to 35.
    const double mapped = table[step] + (table[step + 1] - table[step]) * fraction / 15.0;
    return roundAway(mapped) % 360;
}

// One channel of an HSL colour; p is the lowest and q the highest level, t the channel's place on
// the wheel in turns. The level climbs from p to q in the first sixth, holds q up to one half,
// falls back to p by two thirds and stays there. Only one turn is corrected, so t must lie within
// -1..2.
int32_t hslChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    double c;
    if (6 * t < 1)
        c = p + (q - p) * 6 * t;
    else if (2 * t < 1)
        c = q;
    else if (3 * t < 2)
        c = p + (q - p) * (2.0 / 3.0 - t) * 6;
    else
        c = p;
    return std::min(roundAway(255.0 * c), 255);
}

} // namespace

// --- TRGBEntry ---------------------------------------------------------------

bool TRGBEntry::equals(const TRGBEntry& other) const
{
    return red == other.red && green == other.green && blue == other.blue;
}

// Takes the channels unchecked. Values outside 0..255 survive here, but getColorRGB keeps their
// low bytes, so 256 would be packed as 0.
void TRGBEntry::setRGB(int32_t r, int32_t g, int32_t b)
{
    red = r;
    green = g;
    blue = b;
}

void TRGBEntry::setColorRGB(uint32_t colorRGB)
{
    TColorProcessing::colorRGBToRGB(colorRGB, red, green, blue);
}

uint32_t TRGBEntry::getColorRGB() const
{
    return TColorProcessing::RGBToColorRGB(red, green, blue);
}

// --- Extremes ----------------------------------------------------------------

int32_t TColorProcessing::getMaxRGB(int32_t r, int32_t g, int32_t b)
{
    return std::max({r, g, b});
}

int32_t TColorProcessing::getMinRGB(int32_t r, int32_t g, int32_t b)
{
    return std::min({r, g, b});
}

int32_t TColorProcessing::getMaxMinDeltaRGB(int32_t r, int32_t g, int32_t b)
{
    return getMaxRGB(r, g, b) - getMinRGB(r, g, b);
}

// --- HSB ---------------------------------------------------------------------

int32_t TColorProcessing::getRGBHue(int32_t r, int32_t g, int32_t b)
{
    // The largest channel picks a 120-degree span centred on red, green or blue, and the
    // difference of the other two gives the place inside it. Equal extremes mean a grey: it gets
    // hue 0, and the division by delta is avoided.
    const int32_t max = getMaxRGB(r, g, b);
    const int32_t min = getMinRGB(r, g, b);
    if (max == min)
        return 0;
    const float delta = static_cast<float>(max - min);
    float sector;
    if (r == max) // red wins a tie with green or blue
        sector = static_cast<float>(g - b) / delta;
    else if (g == max)
        sector = static_cast<float>(b - r) / delta + 2.0f;
    else
        sector = static_cast<float>(r - g) / delta + 4.0f;
    // The hue is negative when red leads and blue exceeds green: 255, 0, 128 gives sector -0.502,
    // hue -30.1 and, after the turn is added, 330.
    float hue = 60.0f * sector;
    if (hue < 0)
        hue += 360.0f;
    // Rounding can reach 360, as for 255, 0, 1 with 359.76; the remainder turns that into 0 and
    // keeps the result in 0..359.
    return roundAway(hue) % 360;
}

int32_t TColorProcessing::getSaturation(int32_t r, int32_t g, int32_t b)
{
    // Black is answered with 0 before the division by max. For 3, 1, 1 the fixed-point sum is (2 *
    // 102400 + 3 * 512) / 3 = 68778, and the shift by 10 bits leaves 67.
    const int64_t max = getMaxRGB(r, g, b);
    if (max == 0)
        return 0;
    const int64_t min = getMinRGB(r, g, b);
    // 100 (max - min) / max rounded half up, in fixed point.
    return static_cast<int32_t>((((max - min) * 102400 + max * 512) / max) >> 10);
}

void TColorProcessing::RGB2HSB(int32_t r, int32_t g, int32_t b, int32_t& h, int32_t& s, int32_t& v)
{
    h = getRGBHue(r, g, b);
    s = getSaturation(r, g, b);
    // Brightness is truncated, unlike saturation: 254 gives 99, and among byte values only 255
    // gives 100.
    v = getMaxRGB(r, g, b) * 100 / 255;
}

void TColorProcessing::HSB2RGB(int32_t h, int32_t s, int32_t v, int32_t& r, int32_t& g, int32_t& b)
{
    const double saturation = s / 100.0;
    const double value = v / 100.0;
    double red = value, green = value, blue = value;
    // A grey needs no hue, so with saturation 0 even a hue outside the wheel gives the plain
    // brightness.
    if (saturation != 0) {
        // The whole part chooses one of six sectors and f is the place within it. p is the lowest
        // channel, q the one falling across the sector and t the one rising. For hue 90 at full
        // saturation and brightness: sector 1, f = 0.5, q = 0.5, p = 0, hence 128, 255, 0.
        const double sector = h / 60.0;
        const double whole = std::trunc(sector);
        const double f = sector - whole;
        const double p = value * (1 - saturation);
        const double q = value * (1 - saturation * f);
        const double t = value * (1 - saturation * (1 - f));
        // Hues of 360 and more, or of -60 and less, fall outside the sectors: black.
        const int32_t i = (whole >= 0 && whole <= 5) ? static_cast<int32_t>(whole) : -1;
        switch (i) {
        case 0: red = value, green = t, blue = p; break;
        case 1: red = q, green = value, blue = p; break;
        case 2: red = p, green = value, blue = t; break;
        case 3: red = p, green = q, blue = value; break;
        case 4: red = t, green = p, blue = value; break;
        case 5: red = value, green = p, blue = q; break;
        default: red = green = blue = 0; break;
        }
    }
    r = roundAway(red * 255);
    g = roundAway(green * 255);
    b = roundAway(blue * 255);
}

// --- HSL ---------------------------------------------------------------------

void TColorProcessing::RGB2HSL(int32_t r, int32_t g, int32_t b, int32_t& h, int32_t& s, int32_t& l)
{
    const double red = r / 255.0;
    const double green = g / 255.0;
    const double blue = b / 255.0;
    const double max = std::max({red, green, blue});
    const double min = std::min({red, green, blue});
    const double lightness = (max + min) / 2;
    double hue = 0, saturation = 0;
    // Greys keep hue and saturation 0. For the rest, differing extremes also guarantee that
    // neither saturation divisor is 0 with channels in 0..255.
    if (max != min) {
        const double delta = max - min;
        saturation = lightness <= 0.5 ? delta / (max + min) : delta / (2 - max - min);
        if (red == max)
            hue = (green - blue) / 6 / delta;
        else if (green == max)
            hue = (blue - red) / 6 / delta + 1.0 / 3.0;
        else
            hue = (red - green) / 6 / delta + 2.0 / 3.0;
        if (hue < 0)
            hue += 1;
        if (hue > 1)
            hue -= 1;
    }
    // Unlike getRGBHue, this can return 360: 255, 0, 1 gives 359.76, rounded up. HSL2RGB and the
    // painter's wheel both accept 360 as 0.
    h = roundAway(360 * hue);
    s = roundAway(100 * saturation);
    l = roundAway(100 * lightness);
}

void TColorProcessing::HSL2RGB(int32_t h, int32_t s, int32_t l, int32_t& r, int32_t& g, int32_t& b)
{
    const double saturation = s / 100.0;
    const double lightness = l / 100.0;
    if (saturation == 0) {
        r = std::min(roundAway(255 * lightness), 255);
        g = b = r;
        return;
    }
    // q is the highest and p the lowest channel level; p is chosen so that their mean is the
    // lightness.
    const double q = lightness < 0.5 ? lightness * (1 + saturation)
                                     : lightness + saturation - lightness * saturation;
    const double p = 2 * lightness - q;
    const double hue = h / 360.0;
    // Red is read a third of a turn ahead of the hue and blue a third behind. Since hslChannel
    // corrects a single turn, h should lie in 0..360. Hue 0, saturation 100, lightness 50 gives q
    // = 1, p = 0 and so 255, 0, 0.
    r = hslChannel(p, q, hue + 1.0 / 3.0);
    g = hslChannel(p, q, hue);
    b = hslChannel(p, q, hue - 1.0 / 3.0);
}

uint32_t TColorProcessing::HSLToColorRGB(int32_t h, int32_t s, int32_t l)
{
    int32_t r, g, b;
    HSL2RGB(h, s, l, r, g, b);
    return RGBToColorRGB(r, g, b);
}

// --- CIE-Lab and CIE-LCh -----------------------------------------------------

void TColorProcessing::RGB2CIELAB(int32_t r, int32_t g, int32_t b, float& cieL, float& cieA, float& cieB)
{
    // The cache is keyed by the packed colour, so convert that very colour.
    r &= 255;
    g &= 255;
    b &= 255;
    // Without a global cache the values are simply computed each time. On a miss they are stored
    // after computing, so the next request for the colour can find them.
    TCieLabCache* cache = GlobalCieLabCache();
    if (cache && cache->getCieLABValue(r, g, b, cieL, cieA, cieB))
        return;
    computeCieLab(r, g, b, cieL, cieA, cieB);
    if (cache)
        cache->setCieLABValue(r, g, b, cieL, cieA, cieB);
}

// Gives the values a cache miss would compute, but neither reads nor fills the cache.
void TColorProcessing::RGB2CIELABUncached(int32_t r, int32_t g, int32_t b, float& cieL, float& cieA, float& cieB)
{
    computeCieLab(r & 255, g & 255, b & 255, cieL, cieA, cieB);
}

// Runs the steps of computeCieLab backwards: undo the Lab offsets, undo the curve, scale by the
// reference white, then apply the inverse matrix. Lab colours outside sRGB end at the nearest
// channel limits in compand, so converting back may not return the same Lab values.
void TColorProcessing::CIELAB2RGB(float cieL, float cieA, float cieB, int32_t& r, int32_t& g, int32_t& b)
{
    const double fy = (cieL + 16.0) / 116.0;
    const double fx = cieA / 500.0 + fy;
    const double fz = fy - cieB / 200.0;
    const double x = 0.95047 * inverseLabCurve(fx);
    const double y = inverseLabCurve(fy);
    const double z = 1.08883 * inverseLabCurve(fz);
    r = compand(3.2406 * x - 1.5372 * y - 0.4986 * z);
    g = compand(-0.9689 * x + 1.8758 * y + 0.0415 * z);
    b = compand(0.0557 * x - 0.2040 * y + 1.0570 * z);
}

void TColorProcessing::RGB2CIELCh(int32_t r, int32_t g, int32_t b, int32_t& cieL, int32_t& cieC,
                                  int32_t& cieH)
{
    float labL, labA, labB;
    RGB2CIELAB(r, g, b, labL, labA, labB);
    cieL = std::clamp(roundAway(labL), 0, 100);
    if (labA == 0) {
        cieH = 0;
    } else {
        // The arc tangent yields -180..180 degrees. Adding a turn before the remainder keeps the
        // result in 0..359, for example -45 becomes 315.
        const float angle = std::atan2(labB, labA);
        const float angleDegrees = angle * 180.0f / static_cast<float>(Pi);
        cieH = (roundAway(angleDegrees) + 360) % 360;
    }
    const double chroma = std::sqrt(static_cast<double>(labA) * labA + static_cast<double>(labB) * labB);
    cieC = std::clamp(roundAway(chroma), 0, 145);
}

void TColorProcessing::CIELCh2RGB(int32_t cieL, int32_t cieC, int32_t cieH, int32_t& r, int32_t& g,
                                  int32_t& b)
{
    // Lightness and the polar pair become Lab. Each axis is clamped on its own, so a chroma beyond
    // the range can shift the hue too: chroma 145 at hue 45 gives 102.5 on both axes, cut to 98.25
    // and 94.48.
    const float labA = std::clamp(static_cast<float>(cieC * std::cos(radians(cieH))), MinLabA, MaxLabA);
    const float labB = std::clamp(static_cast<float>(cieC * std::sin(radians(cieH))), MinLabB, MaxLabB);
    CIELAB2RGB(static_cast<float>(cieL), labA, labB, r, g, b);
}

uint32_t TColorProcessing::CIELCh2ColorRGB(int32_t cieL, int32_t cieC, int32_t cieH)
{
    int32_t r, g, b;
    CIELCh2RGB(cieL, cieC, cieH, r, g, b);
    return RGBToColorRGB(r, g, b);
}

// --- Any colour space --------------------------------------------------------

void TColorProcessing::RGB2XXX(int32_t r, int32_t g, int32_t b, float& x1, float& x2, float& x3,
                               TColorSpace colorSpace)
{
    // Starts as the RGB channels, so that csRGB needs no work. Lab writes its floats straight to
    // the outputs and returns, as the integer detour below would drop its decimals.
    int32_t c1 = r, c2 = g, c3 = b;
    switch (colorSpace) {
    case csRGB: break;
    case csHSB: RGB2HSB(r, g, b, c1, c2, c3); break;
    case csHSL: RGB2HSL(r, g, b, c1, c2, c3); break;
    case csCIELab: RGB2CIELAB(r, g, b, x1, x2, x3); return;
    case csCIELCh: RGB2CIELCh(r, g, b, c1, c2, c3); break;
    }
    x1 = static_cast<float>(c1);
    x2 = static_cast<float>(c2);
    x3 = static_cast<float>(c3);
}

void TColorProcessing::XXX2RGB(float x1, float x2, float x3, int32_t& r, int32_t& g, int32_t& b,
                               TColorSpace colorSpace)
{
    // Lab must leave before the rounding, which would lose its fractions. The other spaces take
    // whole components; plain RGB values are rounded but not clamped.
    if (colorSpace == csCIELab) {
        CIELAB2RGB(x1, x2, x3, r, g, b);
        return;
    }
    const int32_t c1 = roundAway(x1);
    const int32_t c2 = roundAway(x2);
    const int32_t c3 = roundAway(x3);
    switch (colorSpace) {
    case csRGB: r = c1, g = c2, b = c3; break;
    case csHSB: HSB2RGB(c1, c2, c3, r, g, b); break;
    case csHSL: HSL2RGB(c1, c2, c3, r, g, b); break;
    case csCIELCh: CIELCh2RGB(c1, c2, c3, r, g, b); break;
    case csCIELab: break;
    }
}

// --- Channel bit depth -------------------------------------------------------

int32_t TColorProcessing::rebit(int32_t value, int32_t numBits)
{
    // Counts above 8 keep the value too: there is no mask for them.
    if (numBits <= 0 || numBits >= 8)
        return value;
    // Keeps the top bits and stretches them so that the highest level is 255 again. With 3 bits
    // the mask is 224: 100 keeps 96 and becomes 96 * 255 / 224 = 109, while 255 keeps 224 and
    // stays 255.
    const int32_t mask = ChannelMasks[numBits];
    // The minimum matters for values above 255: 300 is held at 224, where the mask alone would
    // leave 32.
    const int32_t kept = std::min(value, mask) & mask;
    return kept * 255 / mask;
}

void TColorProcessing::rebit(const TChannelBitDepthSettings& channelBits, int32_t& r, int32_t& g, int32_t& b)
{
    r = rebit(r, channelBits.redBits);
    g = rebit(g, channelBits.greenBits);
    b = rebit(b, channelBits.blueBits);
}

void TColorProcessing::rebit(int32_t redBits, int32_t greenBits, int32_t blueBits, int32_t r, int32_t g,
                             int32_t b, int32_t& rebitR, int32_t& rebitG, int32_t& rebitB)
{
    rebitR = rebit(r, redBits);
    rebitG = rebit(g, greenBits);
    rebitB = rebit(b, blueBits);
}

TRGBEntry TColorProcessing::rebit(const TChannelBitDepthSettings& channelBits, const TRGBEntry& rgbEntry)
{
    if (channelBits.isDefault())
        return rgbEntry;
    TRGBEntry result = rgbEntry;
    rebit(channelBits, result.red, result.green, result.blue);
    return result;
}

// The distance between neighbouring levels before stretching, for example 32 for 3 bits. No bits
// means one step over the whole range. Above 8 bits the result is 0, so a caller must not divide
// by it unchecked.
int32_t TColorProcessing::getChannelBitStepSize(int32_t numBits)
{
    if (numBits <= 0)
        return 256;
    if (numBits > 8)
        return 0;
    return 256 >> numBits;
}

int32_t TColorProcessing::nearestStretchedChannelValue(int32_t inValue, int32_t numBits)
{
    return rebit((inValue / 255) * channelMask(numBits), numBits);
}

void TColorProcessing::rebitTableChannels(TRGBTable8& rgbTable, int32_t redBits, int32_t greenBits,
                                          int32_t blueBits)
{
    // Works in place. A byte stays within 0..255 in rebit, so the narrowing loses nothing.
    for (TRGBTableEntry& entry : rgbTable) {
        entry.red = static_cast<uint8_t>(rebit(entry.red, redBits));
        entry.green = static_cast<uint8_t>(rebit(entry.green, greenBits));
        entry.blue = static_cast<uint8_t>(rebit(entry.blue, blueBits));
    }
}

void TColorProcessing::rebitTableChannels(TRGBTable8& rgbTable, const TChannelBitDepthSettings& channelBits)
{
    rebitTableChannels(rgbTable, channelBits.redBits, channelBits.greenBits, channelBits.blueBits);
}

// --- Nearest colour, brightness, contrast ------------------------------------

uint8_t TColorProcessing::nearestColorIndex(const TRGBTable8& rgbTable, int32_t r, int32_t g, int32_t b)
{
    // All 256 entries compete, so unused entries of a shorter palette can be chosen as well. The
    // starting distance is far above what two colours can reach, so entry 0 always replaces it.
    uint8_t best = 0;
    double bestDistance = 1e9;
    for (int32_t i = 0; i < 256; ++i) {
        const TRGBTableEntry& entry = rgbTable[i];
        const double distance = getPerceivedDistance(r, g, b, entry.red, entry.green, entry.blue);
        if (distance < bestDistance) { // strict: the lowest index wins ties
            bestDistance = distance;
            best = static_cast<uint8_t>(i);
        }
    }
    return best;
}

// The weights apply to the encoded channels, without linearising. They add up to 1, so a grey
// keeps its level, which makes makeGray leave grey entries as they are.
int32_t TColorProcessing::getPerceivedBrightness(int32_t r, int32_t g, int32_t b)
{
    return std::min(roundAway(0.2126 * r + 0.7152 * g + 0.0722 * b), 255);
}

int32_t TColorProcessing::getPerceivedBrightness(TColor color)
{
    int32_t r, g, b;
    colorBGRToRGB(color, r, g, b);
    return getPerceivedBrightness(r, g, b);
}

void TColorProcessing::makeGray(TRGBTable8& rgbTable)
{
    for (TRGBTableEntry& entry : rgbTable) {
        const auto level = static_cast<uint8_t>(getPerceivedBrightness(entry.red, entry.green, entry.blue));
        entry.red = entry.green = entry.blue = level;
    }
}

int32_t TColorProcessing::contrastChannel(int32_t channel, int32_t contrastDelta)
{
    // The factor is 1 for delta 0 and 0 for delta -255, where every channel becomes 128. Delta 128
    // gives 99197 / 33405 = 2.97, so channel 150 moves to 22 * 2.97 + 128, truncated to 193. Delta
    // 259 makes the divisor 0 and is handled apart.
    const int64_t numerator = 259LL * (static_cast<int64_t>(contrastDelta) + 255);
    const int64_t denominator = 255LL * (259 - static_cast<int64_t>(contrastDelta));
    double stretched;
    if (denominator == 0) // infinite contrast: everything off the middle goes to an end
        stretched = channel < 128 ? 0.0 : (channel > 128 ? 255.0 : 128.0);
    else
        stretched = static_cast<double>(numerator) / static_cast<double>(denominator) * (channel - 128) + 128;
    return static_cast<int32_t>(std::trunc(std::clamp(stretched, 0.0, 255.0)));
}

int32_t TColorProcessing::brightenChannel(int32_t channel, int32_t brightenDelta)
{
    // Integer division truncates toward zero, as the rule asks.
    const int64_t headroom = brightenDelta < 0 ? channel : 255 - static_cast<int64_t>(channel);
    // The delta is a percentage of the room left towards white, or towards black when negative.
    // Channel 100 with +50 gains 155 * 50 / 100 = 77 and becomes 177. Deltas in -100..100 keep a
    // byte channel in 0..255.
    return static_cast<int32_t>(channel + headroom * brightenDelta / 100);
}

// --- Distances ---------------------------------------------------------------

double TColorProcessing::getPerceivedDistance(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2,
                                              int32_t b2)
{
    // The cache key packs the channels as bytes; measure those very colours.
    r1 &= 255, g1 &= 255, b1 &= 255;
    r2 &= 255, g2 &= 255, b2 &= 255;
    TCieLabCache* cache = GlobalCieLabCache();
    double distance;
    // A stored distance saves both Lab conversions and the formula. On a miss the conversions may
    // still be answered by the same cache, and the new distance is stored for this pair.
    if (cache && cache->getCieLABDistance(r1, g1, b1, r2, g2, b2, distance))
        return distance;
    float l1, a1, lb1, l2, a2, lb2;
    RGB2CIELAB(r1, g1, b1, l1, a1, lb1);
    RGB2CIELAB(r2, g2, b2, l2, a2, lb2);
    distance = getDistanceDeltaE2000(l1, a1, lb1, l2, a2, lb2);
    if (cache)
        cache->setCieLABDistance(r1, g1, b1, r2, g2, b2, distance);
    return distance;
}

double TColorProcessing::getDistanceRGB(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2)
{
    const double dr = static_cast<double>(r1) - r2;
    const double dg = static_cast<double>(g1) - g2;
    const double db = static_cast<double>(b1) - b2;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

int32_t TColorProcessing::getSimpleDistanceRGB255(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2,
                                                  int32_t b2)
{
    // The mean channel difference, truncated: sums of 764 give 254. Widening before the
    // subtraction avoids overflow for extreme arguments.
    const int64_t sum = std::llabs(static_cast<int64_t>(r1) - r2) + std::llabs(static_cast<int64_t>(g1) - g2)
                        + std::llabs(static_cast<int64_t>(b1) - b2);
    return static_cast<int32_t>(sum / 3);
}

double TColorProcessing::getDistanceDeltaE94(float cieL1, float cieA1, float cieB1, float cieL2, float cieA2,
                                             float cieB2)
{
    const double dL = static_cast<double>(cieL1) - cieL2;
    const double da = static_cast<double>(cieA1) - cieA2;
    const double db = static_cast<double>(cieB1) - cieB2;
    const double c1 = chroma(cieA1, cieB1);
    const double c2 = chroma(cieA2, cieB2);
    const double dC = c1 - c2;
    // The hue part is what remains of the a/b difference once the chroma difference is taken out.
    // Rounding can push it just below 0, where the root would be NaN, so that counts as 0.
    const double dHSquared = da * da + db * db - dC * dC;
    const double dH = dHSquared < 0 ? 0.0 : std::sqrt(dHSquared);
    // Both weights use the first colour's chroma only. That colour is the reference, and swapping
    // the arguments can change the result.
    const double sc = 1 + 0.045 * c1;
    const double sh = 1 + 0.015 * c1;
    return std::sqrt(dL * dL + (dC / sc) * (dC / sc) + (dH / sh) * (dH / sh));
}

double TColorProcessing::getDistanceDeltaE2000(float cieL1, float cieA1, float cieB1, float cieL2,
                                               float cieA2, float cieB2)
{
    const double l1 = cieL1, a1 = cieA1, b1 = cieB1;
    const double l2 = cieL2, a2 = cieA2, b2 = cieB2;

    const double meanChroma = (chroma(a1, b1) + chroma(a2, b2)) / 2;
    const double meanChroma7 = seventhPower(meanChroma);
    // Stretches the a axis for dull colours: g is 0.5 at mean chroma 0, about 0.15 at 25 and close
    // to 0 for vivid ones. The constant also keeps the divisor above 0 for two greys.
    const double g = 0.5 * (1 - std::sqrt(meanChroma7 / (meanChroma7 + Pow25To7)));
    const double a1p = a1 * (1 + g);
    const double a2p = a2 * (1 + g);
    const double c1p = chroma(a1p, b1);
    const double c2p = chroma(a2p, b2);
    double h1p = degrees(std::atan2(b1, a1p));
    if (h1p < 0)
        h1p += 360;
    double h2p = degrees(std::atan2(b2, a2p));
    if (h2p < 0)
        h2p += 360;

    const double meanL = (l1 + l2) / 2;
    const double meanCp = (c1p + c2p) / 2;
    double meanH;
    // The mean must lie on the shorter arc. For 350 and 20 the gap is 330 and the sum 370, so the
    // mean is (370 - 360) / 2 = 5 and not 185.
    if (std::abs(h1p - h2p) <= 180 + HueTieTolerance)
        meanH = (h1p + h2p) / 2;
    else if (h1p + h2p < 360)
        meanH = (h1p + h2p + 360) / 2;
    else
        meanH = (h1p + h2p - 360) / 2;

    const double t = hueWeight(meanH);
    double dhp = h2p - h1p;
    // Brings the difference onto the same shorter arc, 350 to 20 being +30. The tolerance must
    // match the one used for the mean, or the two could follow opposite arcs.
    if (std::abs(dhp) > 180 + HueTieTolerance)
        dhp += h1p < h2p ? -360 : 360;
    const double dLp = l2 - l1;
    const double dCp = c2p - c1p;
    // If either colour is grey, the product is 0, and with it the hue term and the mixed term of
    // the sum. So the hue a grey got from the arc tangent has no influence and needs no special
    // case.
    const double dHp = 2 * std::sqrt(c1p * c2p) * std::sin(radians(dhp / 2));

    const double sl = lightnessWeight(meanL);
    const double sc = 1 + 0.045 * meanCp;
    const double sh = 1 + 0.015 * meanCp * t;
    const double hueOffset = (meanH - 275) / 25;
    // A bell around hue 275, at most 30 degrees. It makes the mixed term rt count in the blues and
    // fade out elsewhere.
    const double dTheta = 30 * std::exp(-hueOffset * hueOffset);
    const double meanCp7 = seventhPower(meanCp);
    const double rc = 2 * std::sqrt(meanCp7 / (meanCp7 + Pow25To7));
    const double rt = -rc * std::sin(radians(2 * dTheta));

    const double lightness = dLp / sl;
    const double chroma = dCp / sc;
    const double hue = dHp / sh;
    // rt stays within about ±1.74, from rc below 2 and the sine of at most 60 degrees. As this is
    // less than 2, the chroma and hue terms together can't go below 0, and the root is defined.
    return std::sqrt(lightness * lightness + chroma * chroma + hue * hue + rt * chroma * hue);
}

// The lightness term of getDistanceDeltaE2000 alone. The other terms add nothing negative, so,
// rounding aside, the full distance is at least this. A search can discard a candidate whose bound
// already exceeds its best distance.
double TColorProcessing::getDistanceDeltaE2000LightnessBound(float cieL1, float cieL2)
{
    const double l1 = cieL1, l2 = cieL2;
    return std::abs(l2 - l1) / lightnessWeight((l1 + l2) / 2);
}

// --- Packing -----------------------------------------------------------------

void TColorProcessing::colorBGRToRGB(TColor colorBGR, int32_t& r, int32_t& g, int32_t& b)
{
    // Red sits in the low byte here, the reverse of the packed RGB form; bits 24-31 are dropped.
    const auto value = static_cast<uint32_t>(colorBGR);
    r = static_cast<int32_t>(value & 255);
    g = static_cast<int32_t>((value >> 8) & 255);
    b = static_cast<int32_t>((value >> 16) & 255);
}

void TColorProcessing::colorRGBToRGB(uint32_t colorRGB, int32_t& r, int32_t& g, int32_t& b)
{
    r = static_cast<int32_t>((colorRGB >> 16) & 255);
    g = static_cast<int32_t>((colorRGB >> 8) & 255);
    b = static_cast<int32_t>(colorRGB & 255);
}

uint32_t TColorProcessing::RGBToColorRGB(int32_t r, int32_t g, int32_t b)
{
    // Each channel is reduced to its low byte so that it can't spill into its neighbour: -1 packs
    // as 255 and 256 as 0. Clamp first where that matters.
    return (static_cast<uint32_t>(r) & 255) << 16 | (static_cast<uint32_t>(g) & 255) << 8
           | (static_cast<uint32_t>(b) & 255);
}

uint32_t TColorProcessing::RGBToColorRGB(const TRGBEntry& entry)
{
    return RGBToColorRGB(entry.red, entry.green, entry.blue);
}

TColor TColorProcessing::RGBToColorBGR(int32_t r, int32_t g, int32_t b)
{
    return TColor(RGBToBGR(RGBToColorRGB(r, g, b)));
}

uint32_t TColorProcessing::RGBToBGR(uint32_t value)
{
    // Swaps bytes 0 and 2 and keeps the others, alpha included: 0xAA112233 becomes 0xAA332211.
    // Doing it twice restores the value.
    return (value & 0xFF00FF00u) | ((value & 0xFF) << 16) | ((value >> 16) & 0xFF);
}

uint32_t TColorProcessing::BGRToRGB(uint32_t value)
{
    return RGBToBGR(value); // the same exchange of bytes 0 and 2
}

// --- Painter's wheel, harmonies, ramps, mixing -------------------------------

int32_t TColorProcessing::RGBHueToRYBHue(int32_t hue)
{
    return mapHue(RgbToRybHues, hue);
}

// Not an exact inverse of RGBHueToRYBHue, since both directions interpolate and round on their
// own: 345 goes to 352 and comes back as 343.
int32_t TColorProcessing::RYBHueToRGBHue(int32_t hue)
{
    return mapHue(RybToRgbHues, hue);
}

std::vector<uint32_t> TColorProcessing::getHarmonies(int32_t r, int32_t g, int32_t b, THarmonyHueMode hueMode,
                                                     THueHarmonyType harmonyType)
{
    int32_t baseHue, first, second; // second and third component of the base colour
    if (hueMode == hmLChHue) {
        // The two spare components change meaning with the mode: lightness and chroma here,
        // saturation and lightness in the HSL branch. The switch in the loop below must hand them
        // back in the same order.
        RGB2CIELCh(r, g, b, first, second, baseHue);
    } else {
        RGB2HSL(r, g, b, baseHue, first, second);
        if (hueMode == hmRYBHue)
            baseHue = RGBHueToRYBHue(baseHue);
    }

    std::vector<int32_t> offsets;
    switch (harmonyType) {
    case htOposite: offsets = {0, 180}; break;
    case htAnalogous: offsets = {0, 330, 30}; break;
    case htTriadic: offsets = {0, 120, 240}; break;
    case htSplitComplementary: offsets = {0, 150, 210}; break;
    case htRectangular: offsets = {0, 60, 180, 240}; break;
    case htSquare: offsets = {0, 90, 180, 270}; break;
    }

    std::vector<uint32_t> colors;
    colors.reserve(offsets.size());
    for (const int32_t offset : offsets) {
        // The turn takes place on the chosen wheel; painter's hues return to the RGB wheel only
        // afterwards. Red turned by 180 there becomes 180, which maps to RGB hue 138, a green,
        // whereas the RGB wheel gives cyan.
        const int32_t hue = (baseHue + offset) % 360;
        switch (hueMode) {
        case hmRYBHue: colors.push_back(HSLToColorRGB(RYBHueToRGBHue(hue), first, second)); break;
        case hmRGBHue: colors.push_back(HSLToColorRGB(hue, first, second)); break;
        case hmLChHue: colors.push_back(CIELCh2ColorRGB(first, second, hue)); break;
        }
    }
    return colors;
}

std::vector<int32_t> TColorProcessing::ramp(const std::vector<int32_t>& rgbColors, TColorSpace colorSpace)
{
    // Negative entries are gaps to fill between keys. Working on a copy leaves the keys exactly as
    // given; only gaps are overwritten.
    std::vector<int32_t> result = rgbColors;
    const size_t count = rgbColors.size();
    size_t key = 0; // the first position is a key even when it holds a gap
    while (key < count) {
        size_t next = key + 1;
        while (next < count && rgbColors[next] < 0)
            ++next;
        if (next >= count)
            break; // gaps after the last key stay gaps
        // Counts both keys, so neighbours without a gap give 2 and are skipped.
        const size_t n = next - key + 1;
        if (n > 2) {
            int32_t r, g, b;
            float from[3], to[3];
            colorRGBToRGB(static_cast<uint32_t>(rgbColors[key]), r, g, b);
            RGB2XXX(r, g, b, from[0], from[1], from[2], colorSpace);
            colorRGBToRGB(static_cast<uint32_t>(rgbColors[next]), r, g, b);
            RGB2XXX(r, g, b, to[0], to[1], to[2], colorSpace);
            for (size_t i = 1; i <= n - 2; ++i) {
                // Runs evenly between the keys, both ends excluded. Black, two gaps and white in
                // RGB have n = 4, so t is 1/3 and 2/3 and the greys are 85 and 170.
                const double t = static_cast<double>(i) / static_cast<double>(n - 1);
                float c[3];
                for (int k = 0; k < 3; ++k)
                    c[k] = static_cast<float>(from[k] + (static_cast<double>(to[k]) - from[k]) * t);
                // Hue was interpolated like any other number, so going from 350 to 10 passes
                // through 180 and not through 0.
                XXX2RGB(c[0], c[1], c[2], r, g, b, colorSpace);
                result[key + i] = static_cast<int32_t>(RGBToColorRGB(r, g, b));
            }
        }
        // The right key becomes the left key of the next stretch, so each stretch is converted and
        // filled once.
        key = next;
    }
    return result;
}

TRGBEntry TColorProcessing::mix(const TRGBEntry& color1, const TRGBEntry& color2, float opacity)
{
    // The opacity is the share of the second colour, held to 0..1: 100 and 200 at 0.25 give 125.
    const double o = opacity >= 0 ? std::min(static_cast<double>(opacity), 1.0) : 0.0; // NaN counts as 0
    TRGBEntry result;
    result.red = roundAway((1 - o) * color1.red + o * color2.red);
    result.green = roundAway((1 - o) * color1.green + o * color2.green);
    result.blue = roundAway((1 - o) * color1.blue + o * color2.blue);
    return result;
}

// --- Texts -------------------------------------------------------------------

QString TColorProcessing::getHexColor(int32_t r, int32_t g, int32_t b)
{
    // Padding to six digits keeps leading zeros, so 0, 10, 255 reads 000AFF.
    return QStringLiteral("%1").arg(RGBToColorRGB(r, g, b), 6, 16, QLatin1Char('0')).toUpper();
}

QString TColorProcessing::getColorDetailsText(uint32_t rgbColor, int32_t paletteIndex)
{
    int32_t r, g, b;
    colorRGBToRGB(rgbColor, r, g, b);
    QString text;
    // A negative index means that the colour has no palette place, and the prefix is left out.
    if (paletteIndex >= 0)
        text = QStringLiteral("#%1 ").arg(paletteIndex);
    // Expects bits 24-31 to be 0: six is a minimum width, so higher bits would lengthen the hex
    // text, while the decimal channels ignore them. Index 5 with 0xFF0000 gives "#5  FF0000
    // 255,0,0", with two spaces after the index.
    text += QStringLiteral(" %1 %2,%3,%4")
                .arg(QStringLiteral("%1").arg(rgbColor, 6, 16, QLatin1Char('0')).toUpper())
                .arg(r)
                .arg(g)
                .arg(b);
    return text;
}
