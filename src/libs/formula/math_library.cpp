/*
 * Evaluates user formulas with muParser behind a C interface. A prepare call parses a text and
 * keeps it; the calculate calls then store their arguments in the variables the parser points at
 * and evaluate again. The indexed, RGB and HSB formulas take their values as arguments, while the
 * dynamic one reads them from the caller's records. All state lives in one global Library and one
 * global error text without locking, so calls must not overlap. Parser errors do not leave as
 * exceptions but as a text for getError.
 */
#include "libs/formula/math_library.h"

#include "base/rounding.h"

#include <muParser.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// Callers fill these records and readValues finds the value by its offset, so a changed layout has
// to stop the build.
static_assert(sizeof(TMathVariable) == 40, "variable records are 40 bytes");
static_assert(offsetof(TMathVariable, value) == 32, "the value follows the 32-byte name");

namespace {

double IfThenElse(double condition, double whenTrue, double whenFalse)
{
    // A NaN condition is unequal to 0 and therefore selects whenTrue.
    return condition != 0 ? whenTrue : whenFalse;
}

// Sign of the dividend, like an integer mod. A zero divisor gives NaN rather
// than an error: if() evaluates both branches, and the branch not taken must
// not fail the formula. A NaN that reaches a result is reported there.
double Modulo(double dividend, double divisor)
{
    // -7 mod 3 gives -1, and fractions are kept: 7.5 mod 2 gives 1.5.
    return std::fmod(dividend, divisor);
}

double LogicalAnd(double left, double right)
{
    // Any nonzero operand counts as true, negative ones included. The result is exactly 1 or 0, so
    // formulas can multiply by it.
    return (left != 0 && right != 0) ? 1 : 0;
}

double LogicalOr(double left, double right)
{
    return (left != 0 || right != 0) ? 1 : 0;
}

// One formula with the operators the user formulas and blend formulas use on
// top of muparser's own (+ - * / ^, comparisons, abs, sqrt, min, max, ...).
class Formula {
public:
    Formula()
    {
        m_parser.DefineFun("if", IfThenElse);
        // Binds like * and /, so 2 + 7 mod 4 is 5.
        m_parser.DefineOprt("mod", Modulo, mu::prMUL_DIV);
        // "and" binds tighter than "or": 1 or 0 and 0 is 1.
        m_parser.DefineOprt("and", LogicalAnd, mu::prLAND);
        m_parser.DefineOprt("or", LogicalOr, mu::prLOR);
    }

    // The parser keeps the address, not the value. The storage must stay in place as long as the
    // formula is evaluated.
    void defineVariable(const std::string& name, double* storage) { m_parser.DefineVar(name, storage); }

    // Parses the text at once so that syntax errors show up at preparation.
    void setText(const char* text)
    {
        // Cleared first because Eval throws on a bad text; the formula then counts as unprepared
        // instead of keeping its former state.
        m_prepared = false;
        m_parser.SetExpr(text ? text : "");
        // SetExpr alone does not parse. This trial run uses whatever the variables hold at the
        // moment, and its result is dropped.
        m_parser.Eval();
        m_prepared = true;
    }

    bool isPrepared() const { return m_prepared; }
    double evaluate() { return m_parser.Eval(); }

private:
    mu::Parser m_parser;
    bool m_prepared = false;
};

std::string g_error;

void SetError(const std::string& message)
{
    // An empty text means "no error" to readers of getError, so a failure must never leave one.
    g_error = message.empty() ? std::string("Unknown formula error") : message;
}

// Runs a parser call and turns its exceptions into the error text.
template <typename Call>
bool Guarded(Call call)
{
    // On success an earlier error text stays as it is; on failure the newest message replaces it.
    try {
        call();
        return true;
    } catch (const mu::ParserError& error) {
        SetError(error.GetMsg());
    } catch (const std::exception& error) {
        SetError(error.what());
    }
    return false;
}

int32_t ToInteger(double value)
{
    // Catches NaN and infinities, such as the result of 5 mod 0, which have no integer value to
    // convert to.
    if (!std::isfinite(value)) {
        SetError("The formula result is not a number");
        return 0;
    }
    // Limiting comes before the cast, which is undefined for values out of range: 3000000000
    // becomes 2147483647.
    const double clamped = std::clamp(value, double(std::numeric_limits<int32_t>::min()),
                                      double(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(RoundHalfAwayFromZero(clamped));
}

// Variables of the formula paint mode, shared by all its formulas.
struct PaintValues {
    // Formulas hold pointers to these fields, so the struct must not be copied or moved to another
    // place once they are bound.
    double a = 0, b = 0, x = 0, y = 0, wi = 0, he = 0, bx = 0, by = 0, bwi = 0, bhe = 0, gs = 0, ge = 0;
    double fg = 0, bg = 0;                             // indexed: colour indexes
    std::array<double, 3> aChannels{}, bChannels{};    // RGB or HSB of a and b
    std::array<double, 3> fgChannels{}, bgChannels{};  // RGB or HSB of the two selected colours
};

void DefineCommonVariables(Formula& formula, PaintValues& values)
{
    formula.defineVariable("a", &values.a);
    formula.defineVariable("b", &values.b);
    formula.defineVariable("x", &values.x);
    formula.defineVariable("y", &values.y);
    formula.defineVariable("wi", &values.wi);
    formula.defineVariable("he", &values.he);
    formula.defineVariable("bx", &values.bx);
    formula.defineVariable("by", &values.by);
    formula.defineVariable("bwi", &values.bwi);
    formula.defineVariable("bhe", &values.bhe);
    formula.defineVariable("gs", &values.gs);
    formula.defineVariable("ge", &values.ge);
}

// suffixes: the three channel letters ("rgb" or "hsb").
void DefineChannelVariables(Formula& formula, PaintValues& values, const char* suffixes)
{
    DefineCommonVariables(formula, values);
    for (int i = 0; i < 3; ++i) {
        const std::string suffix(1, suffixes[i]);
        formula.defineVariable("a" + suffix, &values.aChannels[i]);
        // In the RGB family this makes "bg" the green channel of b, whereas in the indexed formula
        // "bg" is the background index.
        formula.defineVariable("b" + suffix, &values.bChannels[i]);
        formula.defineVariable("fg" + suffix, &values.fgChannels[i]);
        formula.defineVariable("bg" + suffix, &values.bgChannels[i]);
    }
}

// A channel family (RGB or HSB): three formulas over one set of values.
struct ChannelFormulas {
    // The formulas point into this member. That works because the owning Library stays at one heap
    // address.
    PaintValues values;
    std::array<Formula, 3> formulas;

    explicit ChannelFormulas(const char* suffixes)
    {
        // Each formula gets the variables of all three channels, so the one for red may also use
        // "ag" or "fgb".
        for (Formula& formula : formulas)
            DefineChannelVariables(formula, values, suffixes);
    }

    void prepare(int32_t channel, const char* text)
    {
        // A wrong channel only sets the error; the three formulas stay as they were.
        if (channel < 0 || channel >= MATH_CHANNEL_COUNT) {
            SetError("Invalid channel " + std::to_string(channel));
            return;
        }
        Formula& formula = formulas[static_cast<size_t>(channel)];
        Guarded([&] { formula.setText(text); });
    }

    int32_t calculate(int32_t channel, const std::array<int32_t, 24>& arguments)
    {
        if (channel < 0 || channel >= MATH_CHANNEL_COUNT) {
            SetError("Invalid channel " + std::to_string(channel));
            return 0;
        }
        // The index runs through the 24 arguments in a fixed order: a, b, then 3 + 3 channels, 10
        // position and size values, and 3 + 3 selected-colour channels. The lists in calculateRgb
        // and calculateHsb must match it.
        size_t i = 0;
        values.a = arguments[i++];
        values.b = arguments[i++];
        for (double& value : values.aChannels) value = arguments[i++];
        for (double& value : values.bChannels) value = arguments[i++];
        for (double* value : {&values.x, &values.y, &values.wi, &values.he, &values.bx, &values.by, &values.bwi,
                              &values.bhe, &values.gs, &values.ge})
            *value = arguments[i++];
        for (double& value : values.fgChannels) value = arguments[i++];
        for (double& value : values.bgChannels) value = arguments[i++];
        return evaluateToInteger(formulas[static_cast<size_t>(channel)]);
    }

    static int32_t evaluateToInteger(Formula& formula)
    {
        // The 0 returned on failure is also a valid result; only the error text tells them apart.
        if (!formula.isPrepared()) {
            SetError("No formula has been prepared");
            return 0;
        }
        double result = 0;
        if (!Guarded([&] { result = formula.evaluate(); }))
            return 0;
        return ToInteger(result);
    }
};

// The formula of the blend modes, reading its values from the caller's records.
struct DynamicFormula {
    std::unique_ptr<Formula> formula;
    const TMathVariable* records = nullptr;
    std::vector<double> values;

    bool prepare(const char* text, const TMathVariable* variables, int32_t count)
    {
        // A new parser each time, so names from an earlier variable list are gone. It replaces the
        // old one before the values that one pointed to are cleared.
        formula = std::make_unique<Formula>();
        records = nullptr;
        values.clear();
        if (count < 0 || (count > 0 && variables == nullptr)) {
            SetError("Invalid variable list");
            return false;
        }
        // Sized once before binding, since growing the vector later would move the doubles away
        // from the parser's pointers.
        values.resize(static_cast<size_t>(count));
        const bool ok = Guarded([&] {
            for (int32_t i = 0; i < count; ++i) {
                const char* name = variables[i].name;
                // The length limit allows a name that fills all 32 bytes without a terminator.
                formula->defineVariable(std::string(name, strnlen(name, sizeof variables[i].name)), &values[size_t(i)]);
            }
            // Only the pointer is kept. The caller's records must stay alive for later
            // calculations, which pick up values changed in them.
            records = variables;
            // Must precede setText, whose trial evaluation already uses the values.
            readValues();
            formula->setText(text);
        });
        // After a parse error calculate finds no formula and reports that instead of running a
        // broken one.
        if (!ok)
            formula.reset();
        return ok;
    }

    double calculate()
    {
        if (!formula) {
            SetError("No formula has been prepared");
            return std::numeric_limits<double>::quiet_NaN();
        }
        readValues();
        // Stays NaN when the evaluation throws. Unlike in the integer calculations, a NaN or
        // infinite result is passed on without setting an error.
        double result = std::numeric_limits<double>::quiet_NaN();
        Guarded([&] { result = formula->evaluate(); });
        return result;
    }

    // The records may be unaligned in the caller's memory: copy bytewise.
    void readValues()
    {
        // The value of record i lies at byte 40 * i + 32, so for record 2 at byte 112.
        for (size_t i = 0; i < values.size(); ++i)
            std::memcpy(&values[i], reinterpret_cast<const char*>(records + i) + offsetof(TMathVariable, value),
                        sizeof(double));
    }
};

struct Library {
    PaintValues indexedValues;
    Formula indexed;
    ChannelFormulas rgb{"rgb"};
    ChannelFormulas hsb{"hsb"};
    DynamicFormula dynamic;

    Library()
    {
        DefineCommonVariables(indexed, indexedValues);
        indexed.defineVariable("fg", &indexedValues.fg);
        indexed.defineVariable("bg", &indexedValues.bg);
    }
};

std::unique_ptr<Library> g_library;

Library& GetLibrary()
{
    // Built on first use, so the other calls also work without initialize.
    if (!g_library)
        g_library = std::make_unique<Library>();
    return *g_library;
}

} // namespace

extern "C" {

void initialize(void)
{
    // Drops every prepared formula, the dynamic one included; they must be prepared again.
    g_library = std::make_unique<Library>();
    g_error.clear();
}

void prepareIndexed(const char* formula)
{
    Library& library = GetLibrary();
    // Nothing is returned, so a syntax error shows only in getError.
    Guarded([&] { library.indexed.setText(formula); });
}

void prepareRgb(int32_t channel, const char* formula)
{
    GetLibrary().rgb.prepare(channel, formula);
}

void prepareHsb(int32_t channel, const char* formula)
{
    GetLibrary().hsb.prepare(channel, formula);
}

uint8_t prepareDynamicFloat(const char* formula, const TMathVariable* variables, int32_t count)
{
    // Each dynamic formula starts clean: its callers never reset the error, and
    // one failed formula must not stop the next one at its first calculation.
    g_error.clear();
    return GetLibrary().dynamic.prepare(formula, variables, count) ? 1 : 0;
}

int32_t calculateIndexed(int32_t a, int32_t b, int32_t x, int32_t y, int32_t wi, int32_t he, int32_t bx, int32_t by,
                         int32_t bwi, int32_t bhe, int32_t gs, int32_t ge, int32_t foreground, int32_t background)
{
    Library& library = GetLibrary();
    PaintValues& values = library.indexedValues;
    values.a = a;
    values.b = b;
    values.x = x;
    values.y = y;
    values.wi = wi;
    values.he = he;
    values.bx = bx;
    values.by = by;
    values.bwi = bwi;
    values.bhe = bhe;
    values.gs = gs;
    values.ge = ge;
    values.fg = foreground;
    values.bg = background;
    // Shares the preparation check, error handling and conversion of the channel formulas.
    return ChannelFormulas::evaluateToInteger(library.indexed);
}

int32_t calculateRgb(int32_t channel, int32_t a, int32_t b, int32_t aRed, int32_t aGreen, int32_t aBlue, int32_t bRed,
                     int32_t bGreen, int32_t bBlue, int32_t x, int32_t y, int32_t wi, int32_t he, int32_t bx,
                     int32_t by, int32_t bwi, int32_t bhe, int32_t gs, int32_t ge, int32_t fgRed, int32_t fgGreen,
                     int32_t fgBlue, int32_t bgRed, int32_t bgGreen, int32_t bgBlue)
{
    return GetLibrary().rgb.calculate(channel, {a, b, aRed, aGreen, aBlue, bRed, bGreen, bBlue, x, y, wi, he, bx, by,
                                                bwi, bhe, gs, ge, fgRed, fgGreen, fgBlue, bgRed, bgGreen, bgBlue});
}

int32_t calculateHsb(int32_t channel, int32_t a, int32_t b, int32_t aHue, int32_t aSaturation, int32_t aBrightness,
                     int32_t bHue, int32_t bSaturation, int32_t bBrightness, int32_t x, int32_t y, int32_t wi,
                     int32_t he, int32_t bx, int32_t by, int32_t bwi, int32_t bhe, int32_t gs, int32_t ge,
                     int32_t fgHue, int32_t fgSaturation, int32_t fgBrightness, int32_t bgHue, int32_t bgSaturation,
                     int32_t bgBrightness)
{
    return GetLibrary().hsb.calculate(channel, {a, b, aHue, aSaturation, aBrightness, bHue, bSaturation, bBrightness,
                                                x, y, wi, he, bx, by, bwi, bhe, gs, ge, fgHue, fgSaturation,
                                                fgBrightness, bgHue, bgSaturation, bgBrightness});
}

double calculateDynamicFloat(void)
{
    return GetLibrary().dynamic.calculate();
}

const char* getError(void)
{
    // The pointer leads into the global text and may become invalid when that changes, so callers
    // should copy the text before the next call.
    return g_error.c_str();
}

void resetError(void)
{
    // Prepared formulas are not affected and can be calculated again.
    g_error.clear();
}

} // extern "C"
