// The single-colour editor's rules without its window: value steps at the
// channel bit depths, the hexadecimal edit, the undo history, the picks list,
// the delayed report and the colours of the scales.

#include "ui/dialogs/color_edit_state.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

#include "core/settings_store.h"

namespace {

TChannelBitDepthSettings Bits(int32_t n)
{
    // The first three depths follow n, while the fourth field stays at 8 whatever n is.
    return TChannelBitDepthSettings{n, n, n, 8};
}

TRGBEntry Rgb(int32_t r, int32_t g, int32_t b)
{
    return TRGBEntry{r, g, b};
}

TEST(ColorEditValues, SpinButtonsStepOneLevelOfTheChannelBitsAndTypingIsReduced)
{
    struct TCase
    {
        int32_t previous, proposed, bits, stepped, typed;
    };
    // The expected numbers follow from levels: the top bits of a value give its level, and level L
    // of n bits comes back as L * 255 / (2^n - 1), cut to a whole number. At 5 bits 206 >> 3 is
    // level 25, and 25 * 255 / 31 gives 205, so typing 206 changes nothing. A spin button has to
    // move a whole level instead: level 26 gives 213 and level 24 gives 197.
    const TCase cases[] = {
        {205, 206, 5, 213, 205}, // up from level 25 to 26
        {205, 204, 5, 197, 205}, // down to level 24
        {200, 200, 5, 205, 205}, // nothing changed: only reduced
        {255, 256, 5, 255, 255}, // the top level stays
        {0, -1, 5, 0, 0},
        {100, 101, 8, 101, 101}, // 8 bits: the plain value
        {218, 219, 3, 255, 218}, // 3 bits: level 6 -> 7
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " -> " << c.proposed << " at " << c.bits);
        EXPECT_EQ(TColorEditValues::steppedChannel(c.previous, c.proposed, c.bits), c.stepped);
        EXPECT_EQ(TColorEditValues::typedChannel(c.proposed, c.bits), c.typed);
    }
    // The state steps from the previous value of the edited slot.
    TColorEditState state(Bits(5));
    // 0xCD is 205, level 25 of 5 bits, so the next step repeats the first row of the table through
    // the state.
    state.setSelectedColor(0xCD0000);
    state.reduceEditedSlot();
    EXPECT_EQ(state.setChannelFromSpin(0, 206, true), 213);
    state.reduceEditedSlot();
    // Taken as typed, 212 would still be level 26 and come back as 213. Compared with the slot's
    // previous 213 it counts as one step down, which is level 25.
    EXPECT_EQ(state.setChannelFromSpin(0, 212, true), 205);
    // With false the value is only reduced: 200 >> 3 is level 25, shown as 205.
    EXPECT_EQ(state.setChannelFromSpin(0, 200, false), 205);
}

TEST(ColorEditValues, ScrollBarsMoveAChannelStepFurtherAndPagesAtLeastThirty)
{
    // At 8 bits a line moves by 1 and a page by 30, and the result is held within 0 to 255, so 250
    // + 30 ends at 255.
    EXPECT_EQ(TColorEditValues::scrolledChannel(101, TColorEditValues::ssLineUp, 8), 102);
    EXPECT_EQ(TColorEditValues::scrolledChannel(110, TColorEditValues::ssPageUp, 8), 140);
    EXPECT_EQ(TColorEditValues::scrolledChannel(90, TColorEditValues::ssPageDown, 8), 60);
    EXPECT_EQ(TColorEditValues::scrolledChannel(0, TColorEditValues::ssLineDown, 8), 0);
    EXPECT_EQ(TColorEditValues::scrolledChannel(250, TColorEditValues::ssPageUp, 8), 255);
    // 2 bits: a step of 64 and pages of 64; every position is reduced.
    EXPECT_EQ(TColorEditValues::scrolledChannel(86, TColorEditValues::ssLineUp, 2), 170);
    EXPECT_EQ(TColorEditValues::scrolledChannel(100, TColorEditValues::ssOther, 2), 85);
}

TEST(ColorEditValues, HexTextIsPaddedOnTheRightAndOtherCharactersCountAsZero)
{
    struct TCase
    {
        const char* text;
        int32_t bits;
        TRGBEntry color;
    };
    // Padding comes before the split into channels: "f" is read as f00000, so red is 0xF0 or 240,
    // and "1z2" is read as 102000, giving 16, 32, 0. The bit depth is applied to the parsed
    // channels, so c8 (200) becomes 205 at 5 bits.
    const TCase cases[] = {
        {"f", 8, Rgb(240, 0, 0)},        {"zz", 8, Rgb(0, 0, 0)},          {"ff0000", 8, Rgb(255, 0, 0)},
        {"3366cc", 8, Rgb(51, 102, 204)}, {"1z2", 8, Rgb(16, 32, 0)},       {"c8c8c8", 5, Rgb(205, 205, 205)},
        {"", 8, Rgb(0, 0, 0)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TRGBEntry color = TColorEditValues::hexColor(QString::fromLatin1(c.text), Bits(c.bits));
        EXPECT_TRUE(color.equals(c.color)) << color.red << "," << color.green << "," << color.blue;
    }
    // The way back writes two capital digits for each channel and keeps leading zeros, as blue 10
    // shows with 0A.
    EXPECT_EQ(TColorEditValues::hexText(Rgb(240, 0, 10)), QStringLiteral("F0000A"));
}

TEST(ColorEditValues, RangeStripPressesReachTheEndOfTheRange)
{
    // The results fit a division by width - 1, cut to a whole number: 100 * 255 / 199 is 128 and
    // 99 * 100 / 199 is 49. Dividing by the full width would leave the last column short of the
    // maximum.
    EXPECT_EQ(TColorEditValues::rgbStripPosition(0, 200, 8), 0);
    EXPECT_EQ(TColorEditValues::rgbStripPosition(100, 200, 8), 128);
    EXPECT_EQ(TColorEditValues::rgbStripPosition(199, 200, 8), 255) << "the last column reaches full";
    EXPECT_EQ(TColorEditValues::rgbStripPosition(199, 200, 5), 255);
    EXPECT_EQ(TColorEditValues::scaledStripPosition(199, 200, 359), 359);
    EXPECT_EQ(TColorEditValues::scaledStripPosition(99, 200, 100), 49);
    // Here width - 1 is zero, so the position has to be 0 without a division.
    EXPECT_EQ(TColorEditValues::scaledStripPosition(5, 1, 140), 0) << "a strip one pixel wide";
}

TEST(ColorEditHistory, UndoStopsAtTheOpeningColourAndAnEditAfterUndoDropsTheRedoSteps)
{
    TColorEditState state;
    // The opening colour is itself the first history entry, which is why three edits later give a
    // count of 4.
    state.setSelectedColor(0x102030);
    EXPECT_FALSE(state.undo()) << "nothing before the opening colour";
    for (const uint32_t color : {0x111111u, 0x222222u, 0x333333u}) {
        state.setEditedColorRGB(color);
        state.pushHistory();
    }
    state.pushHistory(); // the same state again adds nothing
    EXPECT_EQ(state.history().count(), 4);
    // The newest entry, 0x333333, is the state already shown, so the first undo lands on 0x222222.
    for (const uint32_t expected : {0x222222u, 0x111111u, 0x102030u}) {
        EXPECT_TRUE(state.undo());
        EXPECT_EQ(TColorEditValues::colorRGB(state.mainColor()), expected);
    }
    EXPECT_FALSE(state.undo());
    EXPECT_EQ(TColorEditValues::colorRGB(state.mainColor()), 0x102030u);

    EXPECT_TRUE(state.redo());
    EXPECT_EQ(TColorEditValues::colorRGB(state.mainColor()), 0x111111u);
    state.setEditedColorRGB(0x444444);
    state.pushHistory();
    EXPECT_FALSE(state.redo()) << "the edit dropped the redo steps";
    // Left are the opening colour, 0x111111 and 0x444444; the entries for 0x222222 and 0x333333
    // went with the push.
    EXPECT_EQ(state.history().count(), 3);

    // The edited slot is part of an entry: undo returns to editing the main colour.
    state.selectSlot(cesDarkShade);
    // Choosing the slot adds no entry of its own, so a single undo takes back both the shade's
    // colour and the slot selection.
    state.setEditedColorRGB(0x050505);
    state.pushHistory();
    EXPECT_TRUE(state.undo());
    EXPECT_EQ(state.selectedSlot(), cesMain);
    EXPECT_EQ(TColorEditValues::colorRGB(state.slotStates().darkShadeColorSlot), 0u);
}

TEST(ColorEditPicks, StoredListsArePaddedWithGreyOrCutTo24)
{
    TColorEditPicks picks;
    EXPECT_EQ(picks.picks().size(), 24);
    EXPECT_EQ(picks.picks()[0], QStringLiteral("FF8080"));

    // Both line endings are accepted in one text, and the ending after the last colour must not
    // count as another pick.
    picks.loadText(QStringLiteral("ff0000\r\n00ff00\n"));
    ASSERT_EQ(picks.picks().size(), 24);
    EXPECT_EQ(picks.colorAt(0), 0xFF0000u);
    EXPECT_EQ(picks.colorAt(1), 0x00FF00u);
    EXPECT_EQ(picks.picks()[2], QStringLiteral("808080"));
    EXPECT_EQ(picks.picks()[23], QStringLiteral("808080"));
    EXPECT_EQ(picks.colorAt(24), 0xFFFFFFu) << "beyond the list: white";

    QStringList many;
    // The lines are the decimal numbers 000000 to 000029, so a last pick of 000023 shows that the
    // first 24 are kept, not the last.
    for (int i = 0; i < 30; ++i)
        many << QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
    picks.loadText(many.join(u'\n'));
    ASSERT_EQ(picks.picks().size(), 24);
    EXPECT_EQ(picks.picks().last(), QStringLiteral("000023"));
}

TEST(ColorEditPicks, TheSettingsStoreKeepsThemUnderTheirName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The root folder is static state of the store, so it is set back at the end, before the
    // temporary folder goes away.
    TSettingsStore::setRootFolder(folder.path());
    TColorEditPicks picks;
    picks.setColor(3, Rgb(1, 2, 3));
    picks.store(QStringLiteral("colorEdit.picks.rulers"));
    // Without this the loads below could be answered from memory and would not prove that anything
    // was written.
    TSettingsStore::discardCache();

    TColorEditPicks general;
    general.load(QStringLiteral("colorEdit.picks.general"));
    EXPECT_EQ(general.colorAt(3), 0xE8FF80u) << "another name keeps the defaults";
    TColorEditPicks rulers;
    rulers.load(QStringLiteral("colorEdit.picks.rulers"));
    EXPECT_EQ(rulers.colorAt(3), 0x010203u);
    EXPECT_EQ(rulers.picks().size(), 24);
    TSettingsStore::setRootFolder(QString());
}

// A single-shot timer on a fake clock.
struct TFakeTimer
{
    int64_t now = 0;
    // A negative value means the timer is not running; starting it sets the moment it runs out.
    int64_t due = -1;
    int32_t starts = 0;

    TColorEditReport::TTimer timer()
    {
        // The three functions ask whether the timer runs, start it and stop it. They hold a
        // pointer to this clock, so it must outlive the report that uses them.
        return {[this] { return due >= 0; },
                [this] {
                    due = now + 50;
                    ++starts;
                },
                [this] { due = -1; }};
    }
};

TEST(ColorEditReport, ADragReportsOncePer50MsAndCancelReportsTheOpeningColourOnce)
{
    TFakeTimer clock;
    TColorEditReport report(clock.timer());
    std::vector<uint32_t> reported;
    report.listener = [&](uint8_t r, uint8_t g, uint8_t b, int32_t index) {
        EXPECT_EQ(index, 7);
        reported.push_back(TColorProcessing::RGBToColorRGB(r, g, b));
    };
    report.paletteIndex = 7;
    const TRGBEntry opening = Rgb(10, 10, 10);
    // Gives the report a colour to compare with, as if the opening colour had already gone out.
    report.setLastReported(opening);

    // A drag of one second with an update every 5 ms.
    TRGBEntry main = opening;
    for (clock.now = 0; clock.now < 1000; clock.now += 5) {
        // The timer is checked before the colour changes, so a report carries the previous update:
        // the one at 50 ms sends the red value 45.
        if (clock.due >= 0 && clock.now >= clock.due)
            report.timeout(main);
        main = Rgb(static_cast<int32_t>(clock.now % 256), 0, 0);
        report.updated();
    }
    // Starts fall at 0, 50 and so on up to 950. The last one is due at 1000, after the loop has
    // ended, which leaves 19 reports.
    EXPECT_EQ(clock.starts, 20) << "later updates do not restart the timer";
    EXPECT_GE(reported.size(), 19u);
    EXPECT_LE(reported.size(), 20u);

    // A pending update is dropped; the opening colour goes out once.
    report.updated();
    reported.clear();
    report.cancel(opening);
    EXPECT_EQ(clock.due, -1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], 0x0A0A0Au);
    report.cancel(opening);
    EXPECT_EQ(reported.size(), 1u) << "the same colour is not reported again";
}

TEST(ColorEditStrips, AGreyMainColourGivesGreyThenReddishSaturationsAndClampedLightness)
{
    const TRGBEntry grey = Rgb(128, 128, 128);
    const std::vector<uint32_t> saturation = TColorEditStrips::saturationScale(grey);
    // The main colour sits at index 3 of 7, with three steps to either side.
    ASSERT_EQ(saturation.size(), 7u);
    int32_t gr, gg, gb;
    TColorProcessing::colorRGBToRGB(saturation[0], gr, gg, gb);
    EXPECT_TRUE(gr == gg && gg == gb && std::abs(gr - 128) <= 1);
    // The grey has saturation 0, so the steps below it are held at 0 and repeat the same grey.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(saturation[i], saturation[0]) << i;
    int32_t previousRed = gr;
    for (size_t i = 4; i < 7; ++i) {
        int32_t h, s, l;
        int32_t r, g, b;
        TColorProcessing::colorRGBToRGB(saturation[i], r, g, b);
        TColorProcessing::RGB2HSL(r, g, b, h, s, l);
        EXPECT_EQ(h, 0) << i;
        // Index 4 is one step of 10 above the main saturation and index 6 three steps, so 10, 20
        // and 30 are expected, give or take 1 for rounding.
        EXPECT_NEAR(s, static_cast<int32_t>(i - 3) * 10, 1) << i;
        EXPECT_GT(r, previousRed);
        EXPECT_EQ(g, b);
        previousRed = r;
    }
    // With no saturation a change of hue has no effect, so the whole scale is one grey.
    for (const uint32_t color : TColorEditStrips::hueScale(grey))
        EXPECT_EQ(color, saturation[0]);

    // Lightness 95: the last three clamp to white.
    int32_t r, g, b;
    TColorProcessing::HSL2RGB(200, 50, 95, r, g, b);
    const std::vector<uint32_t> lightness = TColorEditStrips::lightnessScale(Rgb(r, g, b));
    ASSERT_EQ(lightness.size(), 7u);
    for (size_t i = 4; i < 7; ++i)
        EXPECT_EQ(lightness[i], 0xFFFFFFu) << i;
    EXPECT_NE(lightness[3], 0xFFFFFFu);
}

TEST(ColorEditStrips, TheShadeScaleRunsFromTheMixedDarkEndOverTheMainColourToTheLightEnd)
{
    const TRGBEntry main = Rgb(200, 100, 50);
    const TRGBEntry dark = Rgb(0, 0, 0);
    const TRGBEntry light = Rgb(255, 255, 255);
    // One step between gives 5 entries: dark end, step, main colour, step, light end. In general
    // there are 2 * steps + 3, with the main colour at index steps + 1.
    const std::vector<uint32_t> one = TColorEditStrips::shadeScale(main, dark, light, 100, 0, 1, csRGB);
    ASSERT_EQ(one.size(), 5u);
    EXPECT_EQ(one[0], 0x000000u) << "level 100: the shade colour itself";
    // Half of 200, 100, 50 is 100, 50, 25, or 64, 32, 19 in hexadecimal.
    EXPECT_EQ(one[1], 0x643219u) << "halfway in RGB";
    EXPECT_EQ(one[2], 0xC86432u);
    EXPECT_EQ(one[4], 0xC86432u) << "level 0: the main colour";

    const std::vector<uint32_t> four = TColorEditStrips::shadeScale(main, dark, light, 90, 90, 4, csHSL);
    ASSERT_EQ(four.size(), 11u);
    EXPECT_EQ(four[5], 0xC86432u);
    // Level 90 stops short of the shade colour: the end is the main colour mixed with nine tenths
    // of the dark one.
    EXPECT_EQ(four[0], TColorEditValues::colorRGB(TColorProcessing::mix(main, dark, 0.9f)));
}

} // namespace
