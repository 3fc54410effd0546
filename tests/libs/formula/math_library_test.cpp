/*
 * Drives the formula library through its flat functions, which keep prepared formulas and one
 * error text inside the library between calls. Each test first prepares a formula from text and
 * then calculates it, as often as it likes, with new values. Dynamic formulas read their values
 * from the caller's records, while indexed, RGB and HSB formulas get theirs as arguments. Failures
 * show in the error text, so tests call resetError between steps that are each expected to fail.
 */
#include "libs/formula/math_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

class MathLibraryTest : public ::testing::Test {
protected:
    // The library's state outlives a fixture object, so without this call a test could see
    // formulas or errors of the one before.
    void SetUp() override { initialize(); }

    static TMathVariable variable(const char* name, double value)
    {
        // Zeroing the record first ends the name with a null; the name must be shorter than the
        // field, because strncpy adds no terminator to one that fills it.
        TMathVariable record{};
        std::strncpy(record.name, name, sizeof record.name);
        record.value = value;
        return record;
    }

    static std::string error() { return getError(); }

    // Only a, b, x and y vary. The other arguments differ from one another, so a value bound to
    // the wrong name changes the result.
    static int32_t indexed(int32_t a, int32_t b, int32_t x, int32_t y)
    {
        // wi 5, he 6, bx 1, by 2, bwi 3, bhe 4, gs 10, ge 20, fg 30, bg 40
        return calculateIndexed(a, b, x, y, 5, 6, 1, 2, 3, 4, 10, 20, 30, 40);
    }
};

// One preparation serves both calculations: 0.25 + 0.5 is 0.75, then 0.25 + 2 is 2.25. The records
// must therefore stay alive and in place as long as the formula is used.
TEST_F(MathLibraryTest, DynamicFormulaReadsTheCallersRecordsAtEveryCalculation)
{
    TMathVariable records[2] = {variable("a", 0), variable("b", 0)};
    ASSERT_EQ(prepareDynamicFloat("a + b", records, 2), 1);
    records[0].value = 0.25;
    records[1].value = 0.5;
    EXPECT_DOUBLE_EQ(calculateDynamicFloat(), 0.75);
    records[1].value = 2;
    EXPECT_DOUBLE_EQ(calculateDynamicFloat(), 2.25);
    EXPECT_EQ(error(), "");
}

TEST_F(MathLibraryTest, BlendFormulasEvaluateAsArithmeticOnDoubles)
{
    struct Case {
        const char* formula;
        double a, b, expected;
    };
    // The inputs pick the branches: the same division formula runs with b = 0, which returns a,
    // and with b = 0.25, which gives 0.5 / 0.25 = 2.
    const Case cases[] = {
        {"(a - b)/2", 0.5, 1, -0.25},
        {"abs(a - b)", 0.25, 1, 0.75},
        {"if( b > 0, a / max(0.000001, b), a)", 0.5, 0, 0.5},
        {"if( b > 0, a / max(0.000001, b), a)", 0.5, 0.25, 2},
        {"min(a, b)", 0.5, 0.25, 0.25},
        {"if( b <= 0.5, 2*a*b, 1 - 2*(1-b)*(1-a) )", 0.5, 0.75, 0.75},
        {"if( b <= 0.5, (2*b-1)*(a-a*a)+a, (2*b-1)*(sqrt(a)-a)+a )", 0.25, 1, 0.5},
        {"if( a < (2*b-1), 2*b-1, if( a > 2*b, 2*b, a ) )", 0.9, 0.25, 0.5},
        {"if(a<(1-b),0,1)", 0.5, 0.5, 1},
        {"a / ( 1 - min(0.999999, b ) )", 0.5, 0.5, 1},
        {"b+a-2*b*a", 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        TMathVariable records[2] = {variable("a", c.a), variable("b", c.b)};
        ASSERT_EQ(prepareDynamicFloat(c.formula, records, 2), 1) << error();
        EXPECT_NEAR(calculateDynamicFloat(), c.expected, 1e-9);
    }
}

TEST_F(MathLibraryTest, FailedPreparationReportsTheParserMessageUntilReset)
{
    TMathVariable records[2] = {variable("a", 0), variable("b", 0)};
    EXPECT_EQ(prepareDynamicFloat("a + * b", records, 2), 0);
    EXPECT_NE(error(), "");
    // With no valid formula the result is NaN, so a caller can tell it from a calculated 0.
    EXPECT_TRUE(std::isnan(calculateDynamicFloat()));

    resetError();
    EXPECT_EQ(error(), "");
    EXPECT_EQ(prepareDynamicFloat("a + c", records, 2), 0) << "unknown variable";
    EXPECT_NE(error(), "");
}

// Here no resetError stands between the two formulas: a successful preparation itself clears the
// old message.
TEST_F(MathLibraryTest, DynamicPreparationStartsWithoutTheErrorOfAnEarlierFormula)
{
    TMathVariable records[2] = {variable("a", 0.5), variable("b", 0.25)};
    ASSERT_EQ(prepareDynamicFloat("a +", records, 2), 0);
    ASSERT_NE(error(), "");
    ASSERT_EQ(prepareDynamicFloat("a * b", records, 2), 1);
    EXPECT_EQ(error(), "");
    EXPECT_DOUBLE_EQ(calculateDynamicFloat(), 0.125);
}

TEST_F(MathLibraryTest, InvalidVariableListIsRefused)
{
    // The formula uses no variable, so the refusal comes from the list alone: first a null list
    // said to hold 2 records, then a negative count.
    EXPECT_EQ(prepareDynamicFloat("1", nullptr, 2), 0);
    EXPECT_NE(error(), "");
    resetError();
    EXPECT_EQ(prepareDynamicFloat("1", nullptr, -1), 0);
    EXPECT_NE(error(), "");
}

TEST_F(MathLibraryTest, IndexedFormulasOfThePaintMode)
{
    prepareIndexed("(x+y) mod ((ge-gs)+1) + gs");
    // (3 + 4) mod 11 + 10 = 17, as the range from gs 10 to ge 20 holds 11 values.
    EXPECT_EQ(indexed(1, 2, 3, 4), 17);
    EXPECT_EQ(indexed(1, 2, 10, 4), 13); // 14 mod 11 = 3

    // The range is half open: 10 is raised to 11, but 20 and 9 pass through unchanged.
    prepareIndexed("if(a>=gs and a<ge, a + 1, a)");
    EXPECT_EQ(indexed(10, 0, 0, 0), 11);
    EXPECT_EQ(indexed(20, 0, 0, 0), 20);
    EXPECT_EQ(indexed(9, 0, 0, 0), 9);

    prepareIndexed("if( (y mod 2) == 1, a, b )");
    EXPECT_EQ(indexed(7, 8, 0, 3), 7);
    EXPECT_EQ(indexed(7, 8, 0, 4), 8);

    prepareIndexed("if( a!=bg, fg, a )");
    EXPECT_EQ(indexed(40, 0, 0, 0), 40);
    EXPECT_EQ(indexed(39, 0, 0, 0), 30);

    // The first branch gives 5*100 + 6*10 + 3 = 563, the other 1 + 2 + 4 = 7.
    prepareIndexed("if(a==1 or b==1, wi*100 + he*10 + bwi, bx+by+bhe)");
    EXPECT_EQ(indexed(1, 2, 0, 0), 563);
    EXPECT_EQ(indexed(2, 2, 0, 0), 7);
    EXPECT_EQ(error(), "");
}

TEST_F(MathLibraryTest, ResultsRoundHalfAwayFromZero)
{
    // 2.5 becomes 3 and -2.5 becomes -3; rounding half to even would give 2 and -2.
    prepareIndexed("a / 2");
    EXPECT_EQ(indexed(5, 0, 0, 0), 3);
    EXPECT_EQ(indexed(-5, 0, 0, 0), -3);
    EXPECT_EQ(indexed(3, 0, 0, 0), 2);
}

TEST_F(MathLibraryTest, ModuloByZeroAndNonFiniteResultsGiveZeroWithAnError)
{
    prepareIndexed("if(b > 0, a mod b, a)");
    EXPECT_EQ(indexed(7, 0, 0, 0), 7) << "the branch not taken does not fail";
    EXPECT_EQ(indexed(7, 4, 0, 0), 3);
    EXPECT_EQ(error(), "");

    prepareIndexed("a mod b");
    // The formula itself is valid, so the error appears with the first calculation that divides by
    // zero.
    EXPECT_EQ(error(), "");
    EXPECT_EQ(indexed(7, 0, 0, 0), 0);
    EXPECT_NE(error(), "");

    resetError();
    prepareIndexed("sqrt(a)");
    EXPECT_EQ(indexed(-1, 0, 0, 0), 0);
    EXPECT_NE(error(), "");
}

TEST_F(MathLibraryTest, RgbChannelsHaveTheirOwnFormulasAndVariables)
{
    prepareRgb(0, "ar + br");
    // In RGB formulas bg is the green part of b, here 50, not the background index it is in
    // indexed formulas.
    prepareRgb(1, "bg");
    prepareRgb(2, "fgb + bgb + gs + ge + a + b");
    auto rgb = [](int32_t channel) {
        return calculateRgb(channel, 1, 2, 10, 20, 30, 40, 50, 60, 3, 4, 5, 6, 1, 2, 3, 4, 100, 200, 70, 80, 90,
                            700, 800, 900);
    };
    EXPECT_EQ(rgb(0), 50);
    EXPECT_EQ(rgb(1), 50);
    EXPECT_EQ(rgb(2), 90 + 900 + 100 + 200 + 1 + 2);
    EXPECT_EQ(error(), "");
}

TEST_F(MathLibraryTest, HsbChannelsHaveTheirOwnFormulasAndVariables)
{
    prepareHsb(0, "ah");
    // 50 + 8 = 58, the saturations of both colours; the next channel adds 10 to the brightness 60.
    prepareHsb(1, "as + bs");
    prepareHsb(2, "ab + 10");
    auto hsb = [](int32_t channel) {
        return calculateHsb(channel, 1, 2, 120, 50, 60, 7, 8, 9, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 11, 12, 13, 14, 15,
                            16);
    };
    EXPECT_EQ(hsb(0), 120);
    EXPECT_EQ(hsb(1), 58);
    EXPECT_EQ(hsb(2), 70);
    EXPECT_EQ(error(), "");
}

TEST_F(MathLibraryTest, ChannelErrorsAndMissingPreparation)
{
    EXPECT_EQ(calculateRgb(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_NE(error(), "") << "nothing prepared";

    resetError();
    // Channels run from 0 to 2, so 3 is the first number refused.
    prepareHsb(3, "1");
    EXPECT_NE(error(), "") << "channel out of range";

    resetError();
    prepareRgb(0, "fg + 1"); // fg belongs to indexed formulas only
    EXPECT_NE(error(), "");

    resetError();
    prepareIndexed("a +");
    EXPECT_NE(error(), "");
    EXPECT_EQ(indexed(1, 1, 1, 1), 0);
}

TEST_F(MathLibraryTest, InitializeForgetsFormulasAndErrors)
{
    prepareIndexed("a + 1");
    EXPECT_EQ(indexed(1, 0, 0, 0), 2);
    prepareIndexed(")");
    ASSERT_NE(error(), "");

    // After this even the formula that worked before is gone, so calculating gives 0 and sets a
    // new error.
    initialize();
    EXPECT_EQ(error(), "");
    EXPECT_EQ(indexed(1, 0, 0, 0), 0);
    EXPECT_NE(error(), "");
}

} // namespace
