/*
 * Keeps a list of pixel formulas and computes a palette index from the selected one.
 * initActiveFormula hands the formula's texts to the evaluator, then calculateResult runs them
 * pixel by pixel; RGB and HSB results pass through matchColor to become a palette index. The
 * evaluator holds its error in state these calls share, so preparation must come first, and again
 * after the formula or the chosen set changes. loadData and saveData move the list between memory
 * and the settings, and one global instance is available between InstallMathLib and
 * TearDownMathLib.
 */
#include "tools/framework/math_lib.h"

#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/text_table.h"
#include "libs/formula/math_library.h"
#include "model/color/color_processing.h"
#include "model/color/color_table.h"
#include "model/imaging/halftone_color_search.h"
#include "model/imaging/halftone_pattern.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"

#include <algorithm>

namespace {

const QString SectionFormulas = QStringLiteral("Formulas");

// Owned here: created by InstallMathLib, deleted by TearDownMathLib, null outside that span.
TMathLib* GlobalMathLib = nullptr;

// The two texts become the two sets initActiveFormula chooses between. With gs 16 and ge 31, the
// first diagonal text at x 10, y 10 gives 20 mod 16 + 16 = 20; for non-negative x and y it stays
// within gs to ge.
struct TBuiltInFormula
{
    const char* titleKey;
    TFormulaType type;
    const char* first;
    const char* second;
};

// Indexed formulas; "Gradient Brighten" (HSB) is made apart below.
constexpr TBuiltInFormula IndexedBuiltIns[] = {
    {"STRING_CONST.mathlib.formula.diagonalGradient", ftIndexed, "(x+y) mod ((ge-gs)+1) + gs",
     "abs(x-y) mod ((ge-gs)+1) + gs"},
    {"STRING_CONST.mathlib.formula.singleStepShade", ftIndexed, "if(a>=gs and a<ge, a + 1, a)",
     "if(a>gs and a<=ge, a - 1, a)"},
    {"STRING_CONST.mathlib.formula.gradientBrighten", ftHsb, nullptr, nullptr},
    {"STRING_CONST.mathlib.formula.scanline", ftIndexed, "if( (y mod 2) == 1, a, b )", "if( (y mod 2) == 0, a, b )"},
    {"STRING_CONST.mathlib.formula.gradientInvert", ftIndexed, "if(a>=gs and a<ge, ge - (a-gs), a)", ""},
    {"STRING_CONST.mathlib.formula.conditionalPaint", ftIndexed, "if( a==b, fg, a )", "if( a==b, bg, a )"},
    {"STRING_CONST.mathlib.formula.exclusive", ftIndexed, "if( a!=bg, fg, a )", "if( a!=fg, bg, a )"},
};

// An ftHsb entry must not reach the else branch, since its two texts are null in the table. Its
// second hue and saturation are not set here; where they are empty, initActiveFormula uses the
// first ones.
std::unique_ptr<TFormula> MakeBuiltIn(const TBuiltInFormula& entry, const QString& title)
{
    auto formula = std::make_unique<TFormula>();
    formula->title = title;
    formula->formulaType = entry.type;
    formula->builtIn = true;
    if (entry.type == ftHsb) {
        formula->formulaHue = "ah";
        formula->formulaSaturation = "as";
        formula->formulaBrightness = "ab + 10";
        formula->formulaBrightness2 = "ab - 10";
        formula->limitToGradient = true;
    } else {
        formula->formulaIndexed = entry.first;
        formula->formulaIndexed2 = entry.second;
    }
    return formula;
}

// Returns a reference to one of its arguments, so both must outlive the use of the result; a
// temporary would leave it dangling.
const QByteArray& TextOrFallback(const QByteArray& text, const QByteArray& fallback)
{
    return text.isEmpty() ? fallback : text;
}

// The stored texts and their keys, in the order of the stored entry.
struct TFormulaText
{
    const char* key;
    QByteArray TFormula::* field;
};

// loadData and saveData both walk this table, so a row added here is read and written alike.
// Changing a key cuts off the texts already stored under it.
constexpr TFormulaText FormulaTexts[] = {
    {".formulaIndexed", &TFormula::formulaIndexed},
    {".formulaIndexed2", &TFormula::formulaIndexed2},
    {".formulaRed", &TFormula::formulaRed},
    {".formulaGreen", &TFormula::formulaGreen},
    {".formulaBlue", &TFormula::formulaBlue},
    {".formulaRed2", &TFormula::formulaRed2},
    {".formulaGreen2", &TFormula::formulaGreen2},
    {".formulaBlue2", &TFormula::formulaBlue2},
    {".formulaHue", &TFormula::formulaHue},
    {".formulaSaturation", &TFormula::formulaSaturation},
    {".formulaBrightness", &TFormula::formulaBrightness},
    {".formulaHue2", &TFormula::formulaHue2},
    {".formulaSaturation2", &TFormula::formulaSaturation2},
    {".formulaBrightness2", &TFormula::formulaBrightness2},
};

// Saturates instead of wrapping: 300 becomes 255 and -20 becomes 0, where a bare cast would turn
// 300 into 44.
uint8_t FormulaChannel(int32_t value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

QString EvaluatorError()
{
    return QString::fromUtf8(getError());
}

} // namespace

TMathLib::TMathLib(bool useStoredList)
    : FBayerMatrixDither(std::make_unique<THalftonePattern>()), FRandomDither(std::make_unique<THalftonePattern>()),
      FUseStoredList(useStoredList)
{
    FBayerMatrixDither->setBayer16();
    FRandomDither->setRandom16();
    // Without the stored list nothing is loaded here, built-ins included, and the destructor
    // writes nothing back.
    if (FUseStoredList)
        loadData();
    initialize();
}

// Destruction writes the list back, so the settings must still be usable at that point.
TMathLib::~TMathLib()
{
    if (FUseStoredList)
        saveData();
}

// calculateResult has no parameter for the set, so whichever set was prepared last is the one that
// runs.
void TMathLib::initActiveFormula(bool second)
{
    const TFormula* f = FFormula;
    if (!f)
        return;
    // The text of the chosen set; an empty second text falls back to the first.
    const auto text = [second](const QByteArray& first, const QByteArray& secondText) -> const QByteArray& {
        return second ? TextOrFallback(secondText, first) : first;
    };
    switch (f->formulaType) {
    case ftIndexed:
        prepareIndexed(text(f->formulaIndexed, f->formulaIndexed2).constData());
        break;
    case ftRgb: {
        // Green and blue fall back to the red text of the same set.
        const QByteArray& red = text(f->formulaRed, f->formulaRed2);
        prepareRgb(0, red.constData());
        // The first set's green is not consulted for the second set: with formulaGreen2 and
        // formulaRed2 both empty, green runs formulaRed, not formulaGreen.
        prepareRgb(1, TextOrFallback(second ? f->formulaGreen2 : f->formulaGreen, red).constData());
        prepareRgb(2, TextOrFallback(second ? f->formulaBlue2 : f->formulaBlue, red).constData());
        break;
    }
    // Here each channel falls back on its own: an empty second hue takes the first hue, never
    // another channel's text.
    case ftHsb:
        prepareHsb(0, text(f->formulaHue, f->formulaHue2).constData());
        prepareHsb(1, text(f->formulaSaturation, f->formulaSaturation2).constData());
        prepareHsb(2, text(f->formulaBrightness, f->formulaBrightness2).constData());
        break;
    }
}

// Returns 0 without a formula or after an error, so a caller cannot tell a failure from palette
// index 0 by the result alone.
uint8_t TMathLib::calculateResult(int32_t a, int32_t b, int32_t x, int32_t y, int32_t wi, int32_t he, int32_t bx,
                                  int32_t by, int32_t bwi, int32_t bhe, int32_t gs, int32_t ge, int32_t foreground,
                                  int32_t background, TColorTable& palette, const TGradientCollection* gradients)
{
    if (!FFormula)
        return 0;
    // A formula that failed to prepare computes nothing: its own message is
    // the error, not the follow-up of every pixel.
    if (*getError() != '\0') {
        // The error is left standing here, so the following pixels stop at this check too instead
        // of running texts that were not prepared.
        reportError(EvaluatorError());
        return 0;
    }
    // Only the palette lookups use the masked index, where 261 reads entry 5 and -1 reads entry
    // 255; the formulas receive the unmasked values.
    const auto entry = [&](int32_t index) { return static_cast<uint8_t>(index & 0xFF); };
    int32_t result = 0;
    switch (FFormula->formulaType) {
    case ftIndexed:
        // An indexed result wraps at the byte: 256 becomes 0 and -1 becomes 255.
        result = calculateIndexed(a, b, x, y, wi, he, bx, by, bwi, bhe, gs, ge, foreground, background) & 0xFF;
        break;
    case ftRgb: {
        int32_t ar, ag, ab, br, bg, bb, fr, fg, fb, kr, kg, kb;
        palette.getColorRGB(entry(a), ar, ag, ab);
        palette.getColorRGB(entry(b), br, bg, bb);
        palette.getColorRGB(entry(foreground), fr, fg, fb);
        palette.getColorRGB(entry(background), kr, kg, kb);
        int32_t channels[3];
        for (int32_t c = 0; c < 3; ++c)
            channels[c] = calculateRgb(c, a, b, ar, ag, ab, br, bg, bb, x, y, wi, he, bx, by, bwi, bhe, gs, ge, fr,
                                       fg, fb, kr, kg, kb);
        // All three channels run before the error is checked; after a failure their values mean
        // nothing, so no color is searched.
        if (*getError() == '\0')
            result = matchColor(channels[0], channels[1], channels[2], false, x, y, palette, gradients);
        break;
    }
    case ftHsb: {
        int32_t ah, as, ab, bh, bs, bb, fh, fs, fb, kh, ks, kb;
        palette.getColorHSB(entry(a), ah, as, ab);
        palette.getColorHSB(entry(b), bh, bs, bb);
        palette.getColorHSB(entry(foreground), fh, fs, fb);
        palette.getColorHSB(entry(background), kh, ks, kb);
        int32_t channels[3];
        for (int32_t c = 0; c < 3; ++c)
            channels[c] = calculateHsb(c, a, b, ah, as, ab, bh, bs, bb, x, y, wi, he, bx, by, bwi, bhe, gs, ge, fh,
                                       fs, fb, kh, ks, kb);
        if (*getError() == '\0')
            result = matchColor(channels[0], channels[1], channels[2], true, x, y, palette, gradients);
        break;
    }
    }
    // An error raised while computing is cleared once reported, unlike a preparation error. Left
    // in place, it would make the check at the top reject every later pixel, even those the
    // formula can compute.
    if (*getError() != '\0') {
        reportError(EvaluatorError());
        resetError();
        return 0;
    }
    return static_cast<uint8_t>(result);
}

// Tries the selected gradient first if the formula asks for it, then the whole palette. Needs a
// non-null FFormula, which calculateResult has checked.
uint8_t TMathLib::matchColor(int32_t c1, int32_t c2, int32_t c3, bool hsb, int32_t x, int32_t y,
                             TColorTable& palette, const TGradientCollection* gradients) const
{
    const THalftonePattern* dither = ditherPattern();
    if (FFormula->limitToGradient) {
        const TGradient* gradient = gradients ? gradients->selectedGradient() : nullptr;
        if (gradient && !gradient->isEmpty()) {
            // Converted into separate variables because the palette search below still needs c1 to
            // c3 as HSB.
            int32_t r = c1, g = c2, b = c3;
            if (hsb)
                TColorProcessing::HSB2RGB(c1, c2, c3, r, g, b);
            const TGradientSlot* slot =
                dither ? gradient->findBestMatchingEntryHalftone(FormulaChannel(r), FormulaChannel(g),
                                                                 FormulaChannel(b), x, y, dither)
                       : gradient->findBestMatchingEntry(r, g, b);
            // Without a slot, or with a negative palette index, control falls through to the whole
            // palette, so limitToGradient can still yield a color outside the gradient.
            if (slot && slot->paletteIndex >= 0)
                return static_cast<uint8_t>(slot->paletteIndex & 0xFF);
        }
    }
    if (hsb)
        return dither ? THalftoneColorSearch::getNearestColorHsbHalftone(palette, c1, c2, c3, x, y, dither)
                      : palette.getNearestColorHsb(c1, c2, c3, -1);
    return dither ? THalftoneColorSearch::getNearestColorHalftone(palette, c1, c2, c3, x, y, dither)
                  : palette.getNearestColor(FormulaChannel(c1), FormulaChannel(c2), FormulaChannel(c3), -1);
}

// Null means no dithering and makes matchColor take the plain searches. The patterns stay owned by
// the library.
const THalftonePattern* TMathLib::ditherPattern() const
{
    switch (FFormula->ditherType) {
    case dtOrdered:
        return FBayerMatrixDither.get();
    case dtRandom:
        return FRandomDither.get();
    default:
        return nullptr;
    }
}

void TMathLib::reportError(const QString& message)
{
    // A broken formula fails on every pixel: the label changes once.
    if (FErrorLabel && message != FLatestError)
        FErrorLabel(message);
    // Remembered even without a label, so getLastError can still deliver it. It also silences
    // repeats: the same message reaches the label again only after another message or a
    // getLastError call.
    FLatestError = message;
}

// Hands out a reported message once and forgets it. Only when none was reported is the evaluator
// asked, which covers a text that failed to prepare before any pixel was computed.
QString TMathLib::getLastError()
{
    QString error = FLatestError;
    FLatestError.clear();
    if (error.isEmpty()) {
        error = EvaluatorError();
        resetError();
    }
    return error;
}

void TMathLib::loadData()
{
    FFormulas.clear();
    // FFormula points into the list just cleared, so it must not keep its old value.
    FFormula = nullptr;
    const TRegIniFile reg(GetRegistryRootKey());
    // Without a stored count, indexes 0 to 99 are probed; entries with no title are skipped, so
    // gaps do no harm.
    const int32_t count = reg.ReadInteger(SectionFormulas, QStringLiteral("count"), 100);
    for (int32_t i = 0; i < count; ++i) {
        const QString prefix = QStringLiteral("formula.%1").arg(i);
        const QString title = reg.ReadString(SectionFormulas, prefix + QStringLiteral(".title"), QString());
        if (title.isEmpty())
            continue;
        auto formula = std::make_unique<TFormula>();
        formula->title = title;
        const int32_t type = reg.ReadInteger(SectionFormulas, prefix + QStringLiteral(".type"), 0);
        // The range is checked before the cast, since the switches on the type have no default
        // case to catch a foreign value.
        formula->formulaType = (type >= 0 && type < TFormulaTypeCount) ? static_cast<TFormulaType>(type) : ftIndexed;
        for (const TFormulaText& text : FormulaTexts)
            (*formula).*text.field =
                reg.ReadString(SectionFormulas, prefix + QLatin1String(text.key), QString()).toUtf8();
        formula->limitToGradient = reg.ReadBool(SectionFormulas, prefix + QStringLiteral(".limitToGradient"), false);
        const int32_t dither = reg.ReadInteger(SectionFormulas, prefix + QStringLiteral(".ditherType"), 0);
        formula->ditherType = (dither >= 0 && dither < TDitherTypeCount) ? static_cast<TDitherType>(dither) : dtNone;
        FFormulas.push_back(std::move(formula));
    }
    // Must come before the selection is resolved, because the stored index counts built-ins too.
    // After two stored formulas with titles of their own, index 2 is the first built-in.
    appendBuiltIns();

    const int32_t selected = reg.ReadInteger(SectionFormulas, QStringLiteral("selected"), -1);
    // A missing, negative or too large index selects the first formula.
    const bool inList = selected >= 0 && selected < static_cast<int32_t>(FFormulas.size());
    FFormula = FFormulas.empty() ? nullptr : FFormulas[static_cast<size_t>(inList ? selected : 0)].get();
}

// Entries are matched by the looked-up title, not by the key. A loaded formula with the same title
// keeps its texts and is only marked, so no title appears twice.
void TMathLib::appendBuiltIns()
{
    for (const TBuiltInFormula& entry : IndexedBuiltIns) {
        const QString title = GetText(QLatin1String(entry.titleKey));
        const auto loaded = std::find_if(FFormulas.begin(), FFormulas.end(),
                                         [&](const auto& formula) { return formula->title == title; });
        if (loaded != FFormulas.end())
            (*loaded)->builtIn = true;
        else
            FFormulas.push_back(MakeBuiltIn(entry, title));
    }
}

void TMathLib::saveData()
{
    TRegIniFile reg(GetRegistryRootKey());
    // Values are overwritten in place and only the ones left over removed, so
    // an unchanged library leaves the settings file as it is.
    QStringList leftOver;
    // Must be read before the first write: it lists the names already stored, and each write
    // strikes its own name off.
    reg.ReadSection(SectionFormulas, leftOver);
    const auto write = [&reg, &leftOver](const QString& name, const QString& value) {
        reg.WriteString(SectionFormulas, name, value);
        leftOver.removeAll(name);
    };
    int32_t written = 0;
    int32_t selected = -1;
    for (size_t position = 0; position < FFormulas.size(); ++position) {
        const TFormula& formula = *FFormulas[position];
        // Checked before built-ins are skipped, so that a selected built-in is recorded as well.
        if (&formula == FFormula)
            selected = static_cast<int32_t>(position);
        if (formula.builtIn)
            continue;
        // Numbers only the formulas written: with a built-in between two others, these become
        // formula.0 and formula.1.
        const QString prefix = QStringLiteral("formula.%1").arg(written++);
        write(prefix + QStringLiteral(".title"), formula.title);
        write(prefix + QStringLiteral(".type"), QString::number(formula.formulaType));
        for (const TFormulaText& text : FormulaTexts)
            write(prefix + QLatin1String(text.key), QString::fromUtf8(formula.*text.field));
        write(prefix + QStringLiteral(".limitToGradient"), formula.limitToGradient ? QStringLiteral("1") : QStringLiteral("0"));
        write(prefix + QStringLiteral(".ditherType"), QString::number(formula.ditherType));
    }
    write(QStringLiteral("selected"), QString::number(selected));
    write(QStringLiteral("count"), QString::number(written));
    // When three stored formulas shrink to two, the formula.2 names are still in the list and are
    // removed here.
    for (const QString& name : std::as_const(leftOver))
        reg.DeleteKey(SectionFormulas, name);
    reg.UpdateFile();
}

// A repeated call keeps the existing instance and its formulas.
void InstallMathLib()
{
    if (!GlobalMathLib)
        GlobalMathLib = new TMathLib();
}

// Deleting may save the list through the destructor. The reset to null makes a second call
// harmless and lets InstallMathLib build a new instance.
void TearDownMathLib()
{
    delete GlobalMathLib;
    GlobalMathLib = nullptr;
}

// Null before installation and after teardown, so callers at startup or shutdown must check.
// Ownership stays here.
TMathLib* MathLib()
{
    return GlobalMathLib;
}
