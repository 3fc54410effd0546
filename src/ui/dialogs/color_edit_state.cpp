/*
 * Holds the working values of a colour editor and turns raw input into them. Spin, scroll, strip
 * and hex input passes through the static conversions, which clamp it and reduce it to the channel
 * bits, and the result lands in whichever slot is selected. The setters do not record history; the
 * caller pushes the whole slot set once an edit is complete, and undo or redo copies a whole set
 * back. Picks are kept as text and parsed only when a colour is asked for. Reports run beside
 * this, driven by a timer handed in from outside and filtered against the last colour sent.
 */
#include "ui/dialogs/color_edit_state.h"

#include <algorithm>
#include <utility>

#include "core/preferences.h"

namespace {

// Returns a reference so that callers can write through it. Any channel other than 0 or 1 means
// blue, and BitsOf must keep the same numbering.
int32_t& ChannelOf(TRGBEntry& color, int32_t channel)
{
    return channel == 0 ? color.red : channel == 1 ? color.green : color.blue;
}

int32_t BitsOf(const TChannelBitDepthSettings& bits, int32_t channel)
{
    return channel == 0 ? bits.redBits : channel == 1 ? bits.greenBits : bits.blueBits;
}

// Six characters read as hexadecimal; anything else counts as a 0 digit.
uint32_t LenientHex(const QString& text)
{
    // Padding goes on the right and longer text is cut, so "F8" becomes "F80000", a red, and not a
    // dark blue.
    const QString padded = text.toUpper().leftJustified(6, u'0', true);
    uint32_t value = 0;
    for (const QChar c : padded) {
        const int32_t digit = c >= u'0' && c <= u'9' ? c.unicode() - u'0' : c >= u'A' && c <= u'F' ? c.unicode() - u'A' + 10 : 0;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

const QString SectionPresets = QStringLiteral("Presets");

} // namespace

// --- Slot states and history ---------------------------------------------------------------

bool TColorEditSlotStates::equals(const TColorEditSlotStates& other) const
{
    // The selected slot counts too, so a push after merely switching slots adds an entry.
    return mainColorSlot.equals(other.mainColorSlot) && darkShadeColorSlot.equals(other.darkShadeColorSlot) &&
           lightShadeColorSlot.equals(other.lightShadeColorSlot) && selectedSlot == other.selectedSlot;
}

void TColorEditHistory::push(const TColorEditSlotStates& state)
{
    if (!FEntries.empty() && FEntries[static_cast<size_t>(FPosition)].equals(state))
        return;
    // An empty history also has position 0, so resizing it would put a default state in front of
    // the first real one.
    if (!FEntries.empty())
        FEntries.resize(static_cast<size_t>(FPosition) + 1);
    FEntries.push_back(state);
    FPosition = count() - 1;
}

bool TColorEditHistory::undo(TColorEditSlotStates& state)
{
    // Position 0 is the opening state. The index is lowered before reading, because the entry at
    // FPosition is the state already shown.
    if (FPosition <= 0 || FEntries.empty())
        return false;
    state = FEntries[static_cast<size_t>(--FPosition)];
    return true;
}

bool TColorEditHistory::redo(TColorEditSlotStates& state)
{
    // With no entries count() - 1 is -1, so this test covers the empty history as well.
    if (FPosition >= count() - 1)
        return false;
    state = FEntries[static_cast<size_t>(++FPosition)];
    return true;
}

// --- Values ------------------------------------------------------------------------------

int32_t TColorEditValues::steppedChannel(int32_t previous, int32_t proposed, int32_t bits)
{
    proposed = std::clamp(proposed, 0, 255);
    // Bits outside 1..7 have no coarser levels to step through, and outside 0..8 the shifts below
    // would be invalid. An unchanged value must leave here too, or the direction test would take
    // it for a step down.
    if (bits <= 0 || bits >= 8 || proposed == previous)
        return typedChannel(proposed, bits);
    const int32_t shift = 8 - bits;
    // Only the direction of the change matters, not its size. With 5 bits, previous 132 and
    // proposed 133, the level goes from 132 >> 3 = 16 to 17, and 17 << 3 = 136 is passed to rebit.
    // Adding 1 to the value itself would mostly stay within the same level.
    const int32_t level = std::clamp((previous >> shift) + (proposed > previous ? 1 : -1), 0, (1 << bits) - 1);
    return TColorProcessing::rebit(level << shift, bits);
}

int32_t TColorEditValues::typedChannel(int32_t value, int32_t bits)
{
    return TColorProcessing::rebit(std::clamp(value, 0, 255), bits);
}

int32_t TColorEditValues::scrolledChannel(int32_t proposed, TScrollStep step, int32_t bits)
{
    const int32_t channelStep = TColorProcessing::getChannelBitStepSize(bits);
    // When one channel step is wider than 30, the page takes that step, so that it is not smaller
    // than a line.
    const int32_t pageStep = std::max(channelStep, 30);
    switch (step) {
    case ssLineUp: proposed += channelStep; break;
    case ssLineDown: proposed -= channelStep; break;
    case ssPageUp: proposed += pageStep; break;
    case ssPageDown: proposed -= pageStep; break;
    case ssOther: break;
    }
    return typedChannel(proposed, bits);
}

TRGBEntry TColorEditValues::hexColor(const QString& text, const TChannelBitDepthSettings& bits)
{
    TRGBEntry color = entryOf(LenientHex(text));
    TColorProcessing::rebit(bits, color.red, color.green, color.blue);
    return color;
}

QString TColorEditValues::hexText(const TRGBEntry& color)
{
    return TColorProcessing::getHexColor(color.red, color.green, color.blue);
}

int32_t TColorEditValues::rgbStripPosition(int32_t x, int32_t width, int32_t bits)
{
    // Over the width less one, as the other strips: the last column gives 255.
    return typedChannel(scaledStripPosition(x, width, 255), bits);
}

int32_t TColorEditValues::scaledStripPosition(int32_t x, int32_t width, int32_t maximum)
{
    // Keeps the divisor below from being zero.
    if (width <= 1)
        return 0;
    // Multiplies before dividing to keep precision: x 50 on a strip 101 wide with maximum 255
    // gives 12750 / 100 = 127, and x 100 gives 255. The clamp takes care of an x beyond either
    // edge.
    return std::clamp(x * maximum / (width - 1), 0, maximum);
}

TRGBEntry TColorEditValues::entryOf(uint32_t colorRGB)
{
    TRGBEntry entry;
    entry.setColorRGB(colorRGB & 0xFFFFFFu);
    return entry;
}

// --- State -------------------------------------------------------------------------------

TColorEditState::TColorEditState(const TChannelBitDepthSettings& channelBits) : FChannelBits(channelBits) {}

TRGBEntry& TColorEditState::editedSlot()
{
    switch (FSlots.selectedSlot) {
    case cesDarkShade: return FSlots.darkShadeColorSlot;
    case cesLightShade: return FSlots.lightShadeColorSlot;
    case cesMain: break;
    }
    return FSlots.mainColorSlot;
}

const TRGBEntry& TColorEditState::editedSlot() const
{
    // The cast is harmless because the other overload only picks a member and changes nothing.
    return const_cast<TColorEditState*>(this)->editedSlot();
}

void TColorEditState::setShadeColors(const TRGBEntry& dark, const TRGBEntry& light)
{
    FSlots.darkShadeColorSlot = dark;
    FSlots.lightShadeColorSlot = light;
}

// The history entry holds all slots, so shade colours belonging to the opening state have to be
// set before this call.
void TColorEditState::setSelectedColor(uint32_t colorRGB)
{
    FSlots.mainColorSlot = TColorEditValues::entryOf(colorRGB);
    FPreviousValue = FSlots.mainColorSlot;
    FInitialColor = FSlots.mainColorSlot;
    pushHistory();
}

void TColorEditState::reduceEditedSlot()
{
    TRGBEntry& slot = editedSlot();
    slot = TColorProcessing::rebit(FChannelBits, slot);
    FPreviousValue = slot;
}

int32_t TColorEditState::setChannelFromSpin(int32_t channel, int32_t value, bool stepped)
{
    const int32_t bits = BitsOf(FChannelBits, channel);
    // Steps count from FPreviousValue, which is not moved here. Until reduceEditedSlot runs,
    // further steps start from the same value.
    const int32_t result = stepped ? TColorEditValues::steppedChannel(ChannelOf(FPreviousValue, channel), value, bits)
                                   : TColorEditValues::typedChannel(value, bits);
    ChannelOf(editedSlot(), channel) = result;
    return result;
}

void TColorEditState::setChannel(int32_t channel, int32_t value)
{
    // Clamped only; unlike the spin path, the value is not reduced to the channel bits.
    ChannelOf(editedSlot(), channel) = std::clamp(value, 0, 255);
}

void TColorEditState::setEditedColor(const TRGBEntry& color)
{
    editedSlot() = color;
}

// --- Picks -------------------------------------------------------------------------------

TColorEditPicks::TColorEditPicks()
    : FPicks{QStringLiteral("FF8080"), QStringLiteral("FFB080"), QStringLiteral("FFE080"), QStringLiteral("E8FF80"),
             QStringLiteral("B0FF80"), QStringLiteral("80FFE0"), QStringLiteral("80E8FF"), QStringLiteral("80B8FF"),
             QStringLiteral("8080FF"), QStringLiteral("B080FF"), QStringLiteral("FF80B8"), QStringLiteral("000000"),
             QStringLiteral("606060"), QStringLiteral("909090"), QStringLiteral("c0c0c0"), QStringLiteral("ffffff"),
             QStringLiteral("c04040"), QStringLiteral("40c040"), QStringLiteral("4040c0"), QStringLiteral("40c0c0"),
             QStringLiteral("c040c0"), QStringLiteral("c0c040"), QStringLiteral("000000"), QStringLiteral("000000")}
{
}

void TColorEditPicks::normalize()
{
    while (FPicks.size() < Count)
        FPicks.append(QStringLiteral("808080"));
    while (FPicks.size() > Count)
        FPicks.removeLast();
}

void TColorEditPicks::loadText(const QString& text)
{
    // Line ends of any system; one trailing line end adds no pick.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    FPicks = lines.split(u'\n');
    // Empty text splits into one empty entry, which is dropped here, so normalize then fills all
    // the picks with grey.
    if (!FPicks.isEmpty() && FPicks.last().isEmpty())
        FPicks.removeLast();
    normalize();
}

uint32_t TColorEditPicks::colorAt(int32_t index) const
{
    // An index outside the list reads as white, while setColor ignores it.
    if (index < 0 || index >= FPicks.size())
        return 0xFFFFFF;
    return LenientHex(FPicks[index]);
}

void TColorEditPicks::setColor(int32_t index, const TRGBEntry& color)
{
    if (index >= 0 && index < FPicks.size())
        FPicks[index] = TColorEditValues::hexText(color);
}

void TColorEditPicks::load(const QString& name)
{
    loadText(ReadRegistryString(SectionPresets, name, text()));
}

void TColorEditPicks::store(const QString& name) const
{
    WriteRegistryString(SectionPresets, name, text());
}

// --- Live report -------------------------------------------------------------------------

void TColorEditReport::updated()
{
    // A running timer is not restarted; restarting it on each update would hold the report back
    // until a drag paused.
    if (!FTimer.isActive())
        FTimer.start();
}

void TColorEditReport::timeout(const TRGBEntry& mainColor)
{
    FTimer.stop();
    report(mainColor);
}

void TColorEditReport::report(const TRGBEntry& mainColor)
{
    if (mainColor.equals(FLastReported))
        return;
    if (listener)
        listener(static_cast<uint8_t>(mainColor.red), static_cast<uint8_t>(mainColor.green),
                 static_cast<uint8_t>(mainColor.blue), paletteIndex);
    // Remembered even without a listener, so a listener attached later is not sent this colour
    // until another one has been reported.
    FLastReported = mainColor;
}

void TColorEditReport::cancel(const TRGBEntry& initialColor)
{
    // Stopped first, so that a pending timeout cannot send the abandoned colour after the opening
    // one.
    FTimer.stop();
    report(initialColor);
}

void TColorEditReport::stop()
{
    FTimer.stop();
}

// --- Strips ------------------------------------------------------------------------------

namespace {

std::vector<uint32_t> HslSteps(const TRGBEntry& main, int32_t component)
{
    int32_t h, s, l;
    TColorProcessing::RGB2HSL(main.red, main.green, main.blue, h, s, l);
    std::vector<uint32_t> colors;
    for (int32_t k = -3; k <= 3; ++k) {
        // Component 1 varies saturation, any other lightness. Clamping repeats the end value
        // instead of shortening the list: lightness 90 gives 60, 70, 80, 90, 100, 100, 100.
        const int32_t shifted = std::clamp((component == 1 ? s : l) + k * 10, 0, 100);
        colors.push_back(component == 1 ? TColorProcessing::HSLToColorRGB(h, shifted, l)
                                        : TColorProcessing::HSLToColorRGB(h, s, shifted));
    }
    return colors;
}

} // namespace

std::vector<uint32_t> TColorEditStrips::lightnessScale(const TRGBEntry& main)
{
    return HslSteps(main, 2);
}

std::vector<uint32_t> TColorEditStrips::saturationScale(const TRGBEntry& main)
{
    return HslSteps(main, 1);
}

std::vector<uint32_t> TColorEditStrips::hueScale(const TRGBEntry& main)
{
    int32_t h, s, l;
    TColorProcessing::RGB2HSL(main.red, main.green, main.blue, h, s, l);
    const int32_t ryb = TColorProcessing::RGBHueToRYBHue(h);
    std::vector<uint32_t> colors;
    for (int32_t k = -3; k <= 3; ++k) {
        // Steps of 15 degrees are taken on the RYB wheel and converted back. Adding 360 keeps the
        // left side of % from going negative: hue 10 at k = -3 gives 325, not -35.
        const int32_t hue = (ryb + 360 + k * 15) % 360;
        colors.push_back(TColorProcessing::HSLToColorRGB(TColorProcessing::RYBHueToRGBHue(hue), s, l));
    }
    return colors;
}

std::vector<uint32_t> TColorEditStrips::shadeScale(const TRGBEntry& main, const TRGBEntry& dark,
                                                   const TRGBEntry& light, int32_t darkLevel, int32_t lightLevel,
                                                   int32_t steps, TColorSpace colorSpace)
{
    steps = std::max(steps, 0);
    // Entries left at -1 are the shades for ramp to fill between the three fixed keys. With 2
    // steps there are 7 entries: dark at 0, main at 3, light at 6. With 0 steps just the three
    // keys remain.
    std::vector<int32_t> keys(static_cast<size_t>(2 * steps + 3), -1);
    const auto packed = [](const TRGBEntry& color) { return static_cast<int32_t>(TColorEditValues::colorRGB(color)); };
    keys.front() = packed(TColorProcessing::mix(main, dark, static_cast<float>(darkLevel) / 100.0f));
    keys[static_cast<size_t>(steps + 1)] = packed(main);
    keys.back() = packed(TColorProcessing::mix(main, light, static_cast<float>(lightLevel) / 100.0f));
    const std::vector<int32_t> ramp = TColorProcessing::ramp(keys, colorSpace);
    return std::vector<uint32_t>(ramp.begin(), ramp.end());
}
