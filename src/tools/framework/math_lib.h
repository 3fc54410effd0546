#pragma once

// The formulas of the formula paint mode: the stored list with its seven
// built-ins, the active formula, and the evaluation of one pixel through the
// formula library (libs/formula). The list is kept in the preferences
// section "Formulas".

#include "base/enumerations.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TColorTable;
class TGradientCollection;
class THalftonePattern;

enum TFormulaType : int32_t { ftIndexed, ftRgb, ftHsb };
inline constexpr int32_t TFormulaTypeCount = 3;

// Every formula has a second set of texts for the inverse (second-colour)
// operation; an empty second text falls back to the first.
struct TFormula
{
    QString title;
    TFormulaType formulaType = ftIndexed;
    QByteArray formulaIndexed, formulaIndexed2;
    QByteArray formulaRed, formulaGreen, formulaBlue;
    QByteArray formulaRed2, formulaGreen2, formulaBlue2;
    QByteArray formulaHue, formulaSaturation, formulaBrightness;
    QByteArray formulaHue2, formulaSaturation2, formulaBrightness2;
    bool limitToGradient = false;
    TDitherType ditherType = dtNone;
    bool builtIn = false; // never saved
};

class TMathLib
{
public:
    // Loads the stored list and resets the evaluator. A library that does
    // not use the stored list (a formula check) starts empty and saves nothing.
    explicit TMathLib(bool useStoredList = true);
    // Saves the list.
    ~TMathLib();
    TMathLib(const TMathLib&) = delete;
    TMathLib& operator=(const TMathLib&) = delete;

    std::vector<std::unique_ptr<TFormula>>& formulas() { return FFormulas; }
    // The active formula (owned by the list), or null.
    TFormula* formula() const { return FFormula; }
    void setFormula(TFormula* formula) { FFormula = formula; }

    // Shows evaluation errors (the main window passes its status label).
    void setErrorLabel(std::function<void(const QString&)> show) { FErrorLabel = std::move(show); }

    // Hands the active formula's texts (second set when `second`) to the evaluator.
    void initActiveFormula(bool second);

    // The palette index of one pixel under the active formula: a = the
    // pixel's index, b = the brush pixel's index, (x, y) the project position
    // in a project wi x he, (bx, by) the position in a brush bwi x bhe, gs..ge
    // the palette range of the selected range gradient (else 0, 0). A failed
    // evaluation gives 0 and keeps its message for getLastError.
    uint8_t calculateResult(int32_t a, int32_t b, int32_t x, int32_t y, int32_t wi, int32_t he, int32_t bx,
                            int32_t by, int32_t bwi, int32_t bhe, int32_t gs, int32_t ge, int32_t foreground,
                            int32_t background, TColorTable& palette, const TGradientCollection* gradients);

    // The stored error, else the evaluator's (which is then reset); either
    // way the stored one is cleared.
    QString getLastError();

    void loadData();
    void saveData();

private:
    // The palette index for computed channels (RGB, or HSB when hsb).
    uint8_t matchColor(int32_t c1, int32_t c2, int32_t c3, bool hsb, int32_t x, int32_t y, TColorTable& palette,
                       const TGradientCollection* gradients) const;
    const THalftonePattern* ditherPattern() const;
    void appendBuiltIns();
    void reportError(const QString& message);

    std::vector<std::unique_ptr<TFormula>> FFormulas;
    TFormula* FFormula = nullptr;
    QString FLatestError;
    std::function<void(const QString&)> FErrorLabel;
    std::unique_ptr<THalftonePattern> FBayerMatrixDither;
    std::unique_ptr<THalftonePattern> FRandomDither;
    bool FUseStoredList = true;
};

// Start-up (after the project manager, before the shape-fill settings):
// creates the global list, loading it. Shut-down: saves and frees it.
void InstallMathLib();
void TearDownMathLib();
// The global instance; null outside install .. tear-down.
TMathLib* MathLib();
