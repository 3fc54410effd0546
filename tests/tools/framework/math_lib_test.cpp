/*
 * Checks the formula library: its built-in formulas one pixel at a time, formulas made by a test,
 * the reporting of errors and the storing of user formulas. The fixture gives it a temporary
 * settings folder, a palette in which index i is the gray (i, i, i) and a gradient over all 256
 * indices, so expected values can be worked out by hand. A library reads the settings when it is
 * constructed, so a test stores its values before that. To get a pixel, a test picks a formula
 * with setFormula, prepares its first or second set with initActiveFormula and then calls pixel.
 */
#include "tools/framework/math_lib.h"

#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "model/color/color_table.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString FormulasSection = QStringLiteral("Formulas");

class MathLibTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Set before a test constructs a TMathLib, so that the library finds only what the test
        // itself has stored.
        TSettingsStore::setRootFolder(folder.filePath("config"));
        InitializeTextResources(QString());
        for (int32_t i = 0; i < 256; ++i)
            palette.setColorRGB(static_cast<uint8_t>(i), i, i, i);
        // The gradient is updated from the palette's RGB table, so it has to come after the loop
        // that fills the palette.
        TGradient* ramp = gradients.addGradient();
        ramp->setRange(0, 255);
        ramp->update(palette.rgbTable());
        gradients.setSelectedGradient(ramp);
    }
    void TearDown() override
    {
        TearDownTextResources();
        // Drops the cached values before the root moves, so that nothing stored by this test is
        // carried into the next one.
        TSettingsStore::discardCache();
        TSettingsStore::setRootFolder(folder.filePath("unused"));
    }

    // The library keeps ownership of the formula returned; the result is null when no title
    // matches, so callers assert on it first.
    TFormula* find(TMathLib& lib, const QString& title)
    {
        for (const auto& formula : lib.formulas())
            if (formula->title == title)
                return formula.get();
        return nullptr;
    }
    // One pixel of a 20 x 20 project: a, b, position, gradient range gs..ge, colours 30 and 40.
    uint8_t pixel(TMathLib& lib, int32_t a, int32_t b, int32_t x, int32_t y, int32_t gs = 10, int32_t ge = 14)
    {
        // Position and size are passed twice with equal values, so no test here can tell the two
        // groups apart.
        return lib.calculateResult(a, b, x, y, 20, 20, x, y, 20, 20, gs, ge, 30, 40, palette, &gradients);
    }
    static void store(const QString& key, const QString& value)
    {
        TRegIniFile reg(GetRegistryRootKey());
        reg.WriteString(FormulasSection, key, value);
    }

    QTemporaryDir folder;
    TColorTable palette;
    TGradientCollection gradients{fctIndexedColor};
};

// One evaluation: second chooses the formula's second set, and expected is a palette index. The
// gradient range is not in the row, because pixel() supplies 10 to 14.
struct TFormulaCase
{
    const char* title;
    bool second;
    int32_t a, b, x, y;
    int32_t expected;
};

TEST_F(MathLibTest, TheSevenBuiltInFormulas)
{
    TMathLib lib;
    // The table below covers six of the seven; Gradient Brighten works on brightness and has a
    // test of its own.
    ASSERT_EQ(lib.formulas().size(), 7u);
    // Gradient Invert mirrors within the range, 10 + 14 - 11 = 13. Scanline takes a on odd rows
    // and b on even ones, and its second set swaps them.
    const TFormulaCase cases[] = {
        {"Diagonal Gradient", false, 0, 0, 3, 4, 12}, // (3 + 4) mod 5 + 10
        {"Diagonal Gradient", true, 0, 0, 3, 4, 11},  // |3 - 4| mod 5 + 10
        {"Single Step Shade", false, 12, 0, 0, 0, 13},
        {"Single Step Shade", false, 14, 0, 0, 0, 14}, // never past ge
        {"Single Step Shade", false, 20, 0, 0, 0, 20}, // outside the range
        {"Single Step Shade", true, 12, 0, 0, 0, 11},
        {"Single Step Shade", true, 10, 0, 0, 0, 10},
        {"Scanline", false, 5, 6, 0, 1, 5},
        {"Scanline", false, 5, 6, 0, 2, 6},
        {"Scanline", true, 5, 6, 0, 1, 6},
        {"Gradient Invert", false, 11, 0, 0, 0, 13},
        {"Gradient Invert", true, 11, 0, 0, 0, 13}, // no second set: the first
        {"Conditional Paint", false, 7, 7, 0, 0, 30},
        {"Conditional Paint", false, 7, 8, 0, 0, 7},
        {"Conditional Paint", true, 7, 7, 0, 0, 40},
        {"Exclusive", false, 7, 0, 0, 0, 30},
        {"Exclusive", false, 40, 0, 0, 0, 40},
        {"Exclusive", true, 7, 0, 0, 0, 40},
        {"Exclusive", true, 30, 0, 0, 0, 30},
    };
    for (const TFormulaCase& c : cases) {
        TFormula* formula = find(lib, QString::fromLatin1(c.title));
        ASSERT_NE(formula, nullptr) << c.title;
        EXPECT_TRUE(formula->builtIn);
        lib.setFormula(formula);
        lib.initActiveFormula(c.second);
        EXPECT_EQ(pixel(lib, c.a, c.b, c.x, c.y), c.expected) << c.title << (c.second ? " (second)" : "");
        // Reading the error also clears it, so no row can inherit the message of the row before.
        EXPECT_EQ(lib.getLastError(), QString()) << c.title;
    }
}

TEST_F(MathLibTest, GradientBrightenMovesAlongTheGradientBothWays)
{
    TMathLib lib;
    TFormula* formula = find(lib, QStringLiteral("Gradient Brighten"));
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(formula->formulaType, ftHsb);
    EXPECT_TRUE(formula->limitToGradient);
    lib.setFormula(formula);
    lib.initActiveFormula(false);
    // In numbers, 49 x 255 / 100 = 124.95 and 29 x 255 / 100 = 73.95, rounded to 125 and 74. Each
    // gray level is also its own palette index, so the result compares directly.
    const int32_t brighter = pixel(lib, 100, 0, 0, 0);
    lib.initActiveFormula(true);
    const int32_t darker = pixel(lib, 100, 0, 0, 0);
    EXPECT_EQ(lib.getLastError(), QString());
    // Gray 100 has brightness 39 (of 100): 49 and 29 are the grays 125 and 74.
    EXPECT_EQ(brighter, 125);
    EXPECT_EQ(darker, 74);
}

TEST_F(MathLibTest, AnRgbFormulaWithOnlyARedTextUsesItForEveryChannel)
{
    TMathLib lib;
    auto formula = std::make_unique<TFormula>();
    formula->formulaType = ftRgb;
    formula->formulaRed = "255 - ar";
    // The raw pointer is taken before the move, which would leave the local pointer null; the
    // formula itself stays at the same address.
    lib.setFormula(formula.get());
    lib.formulas().push_back(std::move(formula));
    lib.initActiveFormula(false);
    // Each channel becomes 255 - 10 = 245, and that gray has index 245.
    EXPECT_EQ(pixel(lib, 10, 0, 0, 0), 245);
    lib.initActiveFormula(true);
    EXPECT_EQ(pixel(lib, 10, 0, 0, 0), 245) << "the second set falls back to the first";
}

TEST_F(MathLibTest, AnErrorGivesIndexZeroAndTheLastError)
{
    TMathLib lib;
    QStringList shown;
    // Collects every message shown, so the test can tell one message for many pixels from one for
    // each pixel.
    lib.setErrorLabel([&](const QString& text) { shown << text; });
    auto formula = std::make_unique<TFormula>();
    formula->formulaIndexed = "a mod (b - b)"; // parses, but gives no number
    lib.setFormula(formula.get());
    lib.formulas().push_back(std::move(formula));
    lib.initActiveFormula(false);
    EXPECT_EQ(lib.getLastError(), QString());
    // Here b - b is 3 - 3 = 0, so the remainder has no value. This shows only on evaluation, which
    // is why no error was set after preparing the formula.
    EXPECT_EQ(pixel(lib, 9, 3, 0, 0), 0);
    const QString error = lib.getLastError();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(shown, QStringList{error});
    EXPECT_EQ(lib.getLastError(), QString()) << "reading clears it";

    // A formula that does not parse: every pixel is 0 with the parser's message.
    lib.formula()->formulaIndexed = "a +* b";
    lib.initActiveFormula(false);
    EXPECT_EQ(pixel(lib, 9, 3, 0, 0), 0);
    EXPECT_EQ(pixel(lib, 9, 3, 1, 0), 0);
    const QString parseError = lib.getLastError();
    EXPECT_FALSE(parseError.isEmpty());
    EXPECT_NE(parseError, error);
    EXPECT_EQ(shown, (QStringList{error, parseError})) << "shown once for the whole row";
}

TEST_F(MathLibTest, UserFormulasRoundTripAndBuiltInsAreNotSaved)
{
    {
        TMathLib lib;
        auto formula = std::make_unique<TFormula>();
        formula->title = QStringLiteral("Mine");
        formula->formulaType = ftHsb;
        formula->formulaHue = "ah + 1";
        formula->formulaBrightness2 = "ab";
        formula->limitToGradient = true;
        formula->ditherType = dtRandom;
        // Placed among the built-ins on purpose: only this one is stored, as formula.0, and it
        // comes back ahead of all seven.
        lib.formulas().insert(lib.formulas().begin() + 3, std::move(formula));
        // One user formula stands before position 5 both here and after reloading, so the saved
        // position still means the same built-in.
        lib.setFormula(lib.formulas()[5].get());
    }
    {
        const TRegIniFile reg(GetRegistryRootKey());
        EXPECT_EQ(reg.ReadInteger(FormulasSection, QStringLiteral("count"), -1), 1);
        EXPECT_EQ(reg.ReadInteger(FormulasSection, QStringLiteral("selected"), -1), 5);
        EXPECT_EQ(reg.ReadString(FormulasSection, QStringLiteral("formula.0.title"), QString()),
                  QStringLiteral("Mine"));
    }
    TMathLib lib;
    ASSERT_EQ(lib.formulas().size(), 8u);
    const TFormula& mine = *lib.formulas()[0];
    EXPECT_EQ(mine.title, QStringLiteral("Mine"));
    EXPECT_EQ(mine.formulaType, ftHsb);
    EXPECT_EQ(mine.formulaHue, QByteArray("ah + 1"));
    EXPECT_EQ(mine.formulaBrightness2, QByteArray("ab"));
    EXPECT_TRUE(mine.limitToGradient);
    EXPECT_EQ(mine.ditherType, dtRandom);
    EXPECT_FALSE(mine.builtIn);
    EXPECT_EQ(lib.formula(), lib.formulas()[5].get());
}

TEST_F(MathLibTest, AStoredFormulaWithABuiltInTitleBecomesTheBuiltInAndABadSelectionPicksTheFirst)
{
    // The count covers three entries but entry 1 is left out; it adds no formula to the list.
    store(QStringLiteral("count"), QStringLiteral("3"));
    store(QStringLiteral("formula.0.title"), QStringLiteral("Scanline"));
    store(QStringLiteral("formula.0.formulaIndexed"), QStringLiteral("a"));
    store(QStringLiteral("formula.2.title"), QStringLiteral("Own"));
    store(QStringLiteral("selected"), QStringLiteral("99"));
    {
        TMathLib lib;
        ASSERT_EQ(lib.formulas().size(), 8u) << "Own, the stored Scanline and six more built-ins";
        EXPECT_TRUE(lib.formulas()[0]->builtIn);
        EXPECT_EQ(lib.formulas()[0]->formulaIndexed, QByteArray("a"));
        EXPECT_EQ(lib.formula(), lib.formulas()[0].get());
    }
    // With the library gone, Own has moved from entry 2 to entry 0, and Scanline is no longer
    // stored because it counts as built-in.
    const TRegIniFile reg(GetRegistryRootKey());
    EXPECT_EQ(reg.ReadInteger(FormulasSection, QStringLiteral("count"), -1), 1);
    EXPECT_EQ(reg.ReadString(FormulasSection, QStringLiteral("formula.0.title"), QString()), QStringLiteral("Own"));
    EXPECT_FALSE(reg.ValueExists(FormulasSection, QStringLiteral("formula.2.title"))) << "no formula left over";
}

} // namespace
