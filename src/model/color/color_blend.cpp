/*
 * Blends pairs of colours, either channel by channel through a 256 x 256 table computed from a
 * text formula, or on whole colours through hue, saturation and brightness. A formula mode fills
 * its table by running the formula library under a shared lock, then compares the table with the
 * closed forms; on a match whole rows are computed directly, otherwise they are looked up. The
 * base colour comes first and the colour to blend second, and the result overwrites the second. A
 * global manager owns the modes and finds them by id; it has to be initialised before use.
 */
#include "model/color/color_blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/cpu_dispatch.h"
#include "base/rounding.h"
#include "core/text_table.h"
#include "model/color/color_processing.h"
#include "libs/formula/math_library.h"

namespace {

std::unique_ptr<TColorBlendManager> g_colorBlendManager;

int32_t Channel(int32_t value)
{
    return std::clamp(value, 0, 255);
}

void Unpack(uint32_t rgb, int32_t& red, int32_t& green, int32_t& blue)
{
    red = int32_t((rgb >> 16) & 0xFF);
    green = int32_t((rgb >> 8) & 0xFF);
    blue = int32_t(rgb & 0xFF);
}

// Clamps before shifting, because a channel above 255 would spill into its neighbour: a blue of
// 300 is 0x12C and would set the lowest bit of green.
uint32_t Pack(int32_t red, int32_t green, int32_t blue)
{
    return uint32_t(Channel(red)) << 16 | uint32_t(Channel(green)) << 8 | uint32_t(Channel(blue));
}

using namespace channel_blend;

// Compares the closed form with the table on the 65536 channel pairs and stops at the first
// difference, so a form is accepted only when switching to it cannot change a single result. The
// row index is the base channel, the column the blend channel.
template <typename Op>
bool MatchesTable(const TByteArray16& map)
{
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t b = 0; b < 256; ++b)
            if (Op::apply(a, b) != map[a * 256 + b])
                return false;
    return true;
}

// No lookups and no branches per pixel, so that the compiler can work on
// several pixels at once; built for each instruction set, chosen at load time.
template <typename Op>
TESSARY_CPU_CLONES
void BlendRow(int32_t count, const uint32_t* base, uint32_t* toBlend)
{
    // Works in place: toBlend supplies the blend colours and receives the results, whose bits
    // 24-31 are zero.
    for (int32_t i = 0; i < count; ++i)
        toBlend[i] = BlendColors<Op>(base[i], toBlend[i]);
}

TMathVariable MakeVariable(const char* name)
{
    TMathVariable variable{};
    // The record starts zeroed and the last byte is never copied to, so a name that is too long is
    // cut but stays terminated.
    std::strncpy(variable.name, name, sizeof variable.name - 1);
    return variable;
}

// The formula library evaluates one prepared formula at a time.
std::mutex& FormulaLibraryInUse()
{
    static std::mutex inUse;
    return inUse;
}

} // namespace

TColorBlend::TColorBlend(const QString& id, const QString& title) : Fid(id), Ftitle(title) {}

void TColorBlend::getBlendValues(int32_t count, const uint32_t* base, uint32_t* toBlend) const
{
    // Plain row loop for modes that bring no faster one; a count of zero or less changes nothing.
    for (int32_t i = 0; i < count; ++i)
        getBlendValue(base[i], toBlend[i]);
}

QString TColorBlend::title() const
{
    return Ftitle;
}

TChannelColorBlendMode::TChannelColorBlendMode(const QString& id, const QString& title, const QByteArray& formula)
    : TColorBlend(id, title), Fformula(formula)
{
}

void TChannelColorBlendMode::chooseRowBlend() const
{
    struct ClosedForm {
        TChannelBlendForm form;
        bool (*matches)(const TByteArray16&);
        RowBlend blendRow;
    };
    static const ClosedForm closedForms[] = {
        {cbfMultiply, MatchesTable<Multiply>, BlendRow<Multiply>},
        {cbfScreen, MatchesTable<Screen>, BlendRow<Screen>},
        {cbfDarken, MatchesTable<Darken>, BlendRow<Darken>},
        {cbfBrighten, MatchesTable<Brighten>, BlendRow<Brighten>},
        {cbfAdd, MatchesTable<Add>, BlendRow<Add>},
        {cbfSubtract, MatchesTable<Subtract>, BlendRow<Subtract>},
        {cbfDifference, MatchesTable<Difference>, BlendRow<Difference>},
    };
    // Without a match FRowBlend stays null, which sends getBlendValues to the table. A table whose
    // formula failed is not compared, as it may be only partly filled.
    FRowBlend = nullptr;
    FForm = cbfNone;
    if (!FFormulaError.isEmpty())
        return;
    for (const ClosedForm& closed : closedForms)
        if (closed.matches(*FMap)) {
            FRowBlend = closed.blendRow;
            FForm = closed.form;
            return;
        }
}

void TChannelColorBlendMode::fillMap() const
{
    // Held from preparing the formula to the last calculation: another thread preparing its own
    // formula in between would make the rest of this table come from the wrong one.
    const std::lock_guard<std::mutex> lock(FormulaLibraryInUse());
    FMap = std::make_unique<TByteArray16>();
    // The library reads the values from these records at every calculation.
    TMathVariable variables[2] = {MakeVariable("a"), MakeVariable("b")};
    bool failed = !prepareDynamicFloat(Fformula.constData(), variables, 2);
    // The inner break leaves only the loop over b, so the outer condition tests the failure as
    // well.
    for (int32_t a = 0; a < 256 && !failed; ++a) {
        for (int32_t b = 0; b < 256; ++b) {
            variables[0].value = a / 255.0;
            variables[1].value = b / 255.0;
            const double result = calculateDynamicFloat();
            // NaN is turned into 0 first, since clamp would let it through and converting it to a
            // byte is undefined. Clamping lets formulas overshoot: "a + b - 1" at 100 and 100
            // gives about -0.22 and is stored as 0. Halves round up here: "(a + b)/2" at 255 and 0
            // gives 127.5 and is stored as 128.
            const double unit = std::isnan(result) ? 0 : std::clamp(result, 0.0, 1.0);
            (*FMap)[size_t(a) * 256 + size_t(b)] = static_cast<uint8_t>(RoundHalfAwayFromZero(unit * 255));
            const char* error = getError();
            if (error && *error) {
                failed = true;
                break;
            }
        }
    }
    if (failed) {
        const char* error = getError();
        FFormulaError = QString::fromLatin1(error ? error : "");
    }
}

const QString& TChannelColorBlendMode::syntaxError() const
{
    // Only prepares the formula, once per mode, so that asking for a title does not cost a whole
    // table. Errors that arise while calculating go to FFormulaError instead and do not show up
    // here.
    std::call_once(FSyntaxChecked, [this] {
        const std::lock_guard<std::mutex> lock(FormulaLibraryInUse());
        TMathVariable variables[2] = {MakeVariable("a"), MakeVariable("b")};
        if (!prepareDynamicFloat(Fformula.constData(), variables, 2)) {
            const char* error = getError();
            // The text is copied into the QString while the lock is still held, before another
            // formula can replace the library's message.
            FSyntaxError = QString::fromLatin1(error ? error : "");
        }
    });
    return FSyntaxError;
}

QString TChannelColorBlendMode::title() const
{
    const QString& error = syntaxError();
    if (error.isEmpty())
        return Ftitle;
    // A broken formula shows in the mode's visible name, with the error after a dash.
    return Ftitle + "-" + error;
}

void TChannelColorBlendMode::getBlendValue(int32_t red, int32_t green, int32_t blue, int32_t& redToBlend,
                                           int32_t& greenToBlend, int32_t& blueToBlend) const
{
    prepare();
    // Clamping both channels keeps the table index within 0..65535 for out-of-range input.
    redToBlend = lookup(uint32_t(Channel(red)), uint32_t(Channel(redToBlend)));
    greenToBlend = lookup(uint32_t(Channel(green)), uint32_t(Channel(greenToBlend)));
    blueToBlend = lookup(uint32_t(Channel(blue)), uint32_t(Channel(blueToBlend)));
}

void TChannelColorBlendMode::getBlendValue(uint32_t rgb, uint32_t& rgbToBlend) const
{
    prepare();
    rgbToBlend = uint32_t(lookup(rgb >> 16, rgbToBlend >> 16)) << 16 | uint32_t(lookup(rgb >> 8, rgbToBlend >> 8)) << 8 |
                 uint32_t(lookup(rgb, rgbToBlend));
}

void TChannelColorBlendMode::getBlendValues(int32_t count, const uint32_t* base, uint32_t* toBlend) const
{
    // Has to come first, because FRowBlend and FMap are read right after it.
    prepare();
    if (FRowBlend) {
        FRowBlend(count, base, toBlend);
        return;
    }
    const uint8_t* map = FMap->data();
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t a = base[i];
        const uint32_t b = toBlend[i];
        // Each index is base * 256 + blend, built by moving the base channel straight to bits
        // 8-15. For red 0x80 over 0x40, (a >> 8) & 0xFF00 gives 0x8000 and the index is 0x8040.
        // Green already sits in the right place and needs no shift.
        toBlend[i] = uint32_t(map[((a >> 8) & 0xFF00) | ((b >> 16) & 0xFF)]) << 16 |
                     uint32_t(map[(a & 0xFF00) | ((b >> 8) & 0xFF)]) << 8 | uint32_t(map[(a & 0xFF) << 8 | (b & 0xFF)]);
    }
}

// Bridges packed colours to the overload with separate channels, where the actual blending is
// done; bits 24-31 of the result are zero.
void TColorWheelBlendMode::getBlendValue(uint32_t rgb, uint32_t& rgbToBlend) const
{
    int32_t red, green, blue, redToBlend, greenToBlend, blueToBlend;
    Unpack(rgb, red, green, blue);
    Unpack(rgbToBlend, redToBlend, greenToBlend, blueToBlend);
    getBlendValue(red, green, blue, redToBlend, greenToBlend, blueToBlend);
    rgbToBlend = Pack(redToBlend, greenToBlend, blueToBlend);
}

void THueBlendMode::getBlendValue(int32_t red, int32_t green, int32_t blue, int32_t& redToBlend,
                                  int32_t& greenToBlend, int32_t& blueToBlend) const
{
    int32_t h1, s1, v1, h2, s2, v2;
    TColorProcessing::RGB2HSB(red, green, blue, h1, s1, v1);
    TColorProcessing::RGB2HSB(redToBlend, greenToBlend, blueToBlend, h2, s2, v2);
    // Hue of the blend colour with saturation and brightness of the base. The outputs are also the
    // inputs, so they are overwritten only after both conversions have read them.
    TColorProcessing::HSB2RGB(h2, s1, v1, redToBlend, greenToBlend, blueToBlend);
}

void TSaturationBlendMode::getBlendValue(int32_t red, int32_t green, int32_t blue, int32_t& redToBlend,
                                         int32_t& greenToBlend, int32_t& blueToBlend) const
{
    int32_t h1, s1, v1, h2, s2, v2;
    TColorProcessing::RGB2HSB(red, green, blue, h1, s1, v1);
    TColorProcessing::RGB2HSB(redToBlend, greenToBlend, blueToBlend, h2, s2, v2);
    // Only the saturation comes from the blend colour; hue and brightness stay those of the base.
    TColorProcessing::HSB2RGB(h1, s2, v1, redToBlend, greenToBlend, blueToBlend);
}

void TColorBlendMode::getBlendValue(int32_t red, int32_t green, int32_t blue, int32_t& redToBlend,
                                    int32_t& greenToBlend, int32_t& blueToBlend) const
{
    // Scales brightness to the percentage handed to HSL2RGB, dropping the fraction: 255 becomes
    // 100 and 128 becomes 50. The blend colour then gives hue and saturation, and its own
    // lightness l2 is not used.
    const int32_t lightness = TColorProcessing::getPerceivedBrightness(red, green, blue) * 100 / 255;
    int32_t h2, s2, l2;
    TColorProcessing::RGB2HSL(redToBlend, greenToBlend, blueToBlend, h2, s2, l2);
    TColorProcessing::HSL2RGB(h2, s2, lightness, redToBlend, greenToBlend, blueToBlend);
}

void TLuminanceBlendMode::getBlendValue(int32_t red, int32_t green, int32_t blue, int32_t& redToBlend,
                                        int32_t& greenToBlend, int32_t& blueToBlend) const
{
    int32_t h1, s1, v1, h2, s2, v2;
    TColorProcessing::RGB2HSB(red, green, blue, h1, s1, v1);
    TColorProcessing::RGB2HSB(redToBlend, greenToBlend, blueToBlend, h2, s2, v2);
    // The reverse of the hue and saturation modes: the base keeps both of these and takes the
    // brightness of the blend colour, measured as the B of HSB and not as perceived brightness.
    TColorProcessing::HSB2RGB(h1, s1, v2, redToBlend, greenToBlend, blueToBlend);
}

void TColorBlendManager::addBlendMode(std::unique_ptr<TColorBlend> blendMode)
{
    // The map gets a plain pointer before the move, since blendMode is null afterwards.
    // FBlendModes owns the object.
    FIdHashMap.putValue(blendMode->id(), blendMode.get());
    FBlendModes.push_back(std::move(blendMode));
}

TColorBlend* TColorBlendManager::getTrueColorBlendMode(const QString& blendModeId) const
{
    const auto found = FIdHashMap.find(blendModeId);
    // An unknown id gives null. The manager keeps ownership, so the pointer is good only until the
    // manager is torn down or replaced.
    return found == FIdHashMap.end() ? nullptr : found->second;
}

void InitializeColorBlendModes()
{
    struct FormulaMode {
        const char* id;
        const char* formula;
    };
    // In these formulas a is the base channel and b the blend channel, both scaled to 0..1.
    // Results may leave that range, as fillMap clamps them. The 0.000001 and 0.999999 limits keep
    // divisors above zero: colorDodge with a = 1 and b = 1 yields about a million, which is stored
    // as 255.
    static const FormulaMode formulaModes[] = {
        {"add", "a + b"},
        {"subtract", "a - b"},
        {"subtractAndHalf", "(a - b)/2"},
        {"difference", "abs(a - b)"},
        {"average", "(a + b)/2"},
        {"multiply", "a * b"},
        {"divide", "if( b > 0, a / max(0.000001, b), a)"},
        {"darken", "min(a, b)"},
        {"brighten", "max(a, b)"},
        {"hardLight", "if( b <= 0.5, 2*a*b, 1 - 2*(1-b)*(1-a) )"},
        {"softLight", "if( b <= 0.5, (2*b-1)*(a-a*a)+a, (2*b-1)*(sqrt(a)-a)+a )"},
        {"vividLight", "if( b <= 0.5, 1-(1-a)/(2*max(0.000001,b)), a/(2*(1-min(0.999999,b))) )"},
        {"linearLight", "a+2*b-1"},
        {"pinLight", "if( a < (2*b-1), 2*b-1, if( a > 2*b, 2*b, a ) )"},
        {"screen", "1-(1-b)*(1-a)"},
        {"overlay", "if(a<=0.5, 2*b*a, 1-2*(1-b)*(1-a))"},
        {"hardMix", "if(a<(1-b),0,1)"},
        {"colorDodge", "a / ( 1 - min(0.999999, b ) )"},
        {"colorBurn", "1-(1-a)/max(0.000001,b)"},
        {"linearBurn", "a + b - 1"},
        {"exclusion", "b+a-2*b*a"},
    };
    // Titles are fetched while the modes are built and stored in them, so they keep the wording
    // the text table has at this moment.
    auto titleOf = [](const QString& id) { return GetText("STRING_CONST.layers.blendMode." + id); };

    auto manager = std::make_unique<TColorBlendManager>();
    for (const FormulaMode& mode : formulaModes) {
        const QString id = QString::fromLatin1(mode.id);
        manager->addBlendMode(std::make_unique<TChannelColorBlendMode>(id, titleOf(id), QByteArray(mode.formula)));
    }
    // These four need the three channels together, which a table per channel cannot express.
    manager->addBlendMode(std::make_unique<THueBlendMode>("hue", titleOf("hue")));
    manager->addBlendMode(std::make_unique<TSaturationBlendMode>("saturation", titleOf("saturation")));
    manager->addBlendMode(std::make_unique<TColorBlendMode>("color", titleOf("color")));
    manager->addBlendMode(std::make_unique<TLuminanceBlendMode>("luminance", titleOf("luminance")));
    // Installed only once complete; a repeated call frees the former manager together with its
    // modes.
    g_colorBlendManager = std::move(manager);
}

void TearDownColorBlendModes()
{
    g_colorBlendManager.reset();
}

TColorBlendManager* GetColorBlendManager()
{
    return g_colorBlendManager.get();
}
