#pragma once

// The single-colour editor without its widgets: the three colour slots and
// which one is edited, the conversions of typed, stepped and scrolled values
// at the channel bit depths, the editor's undo history, the remembered picks
// and the delayed report of the main colour. The dialog binds its controls
// to these; everything here runs without a window.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "base/pixel_types.h"
#include "model/color/color_processing.h"

enum TColorEditSlot : int32_t { cesMain, cesDarkShade, cesLightShade };

// The three colours of the editor and the one being edited.
struct TColorEditSlotStates
{
    TRGBEntry mainColorSlot;
    TRGBEntry darkShadeColorSlot{0, 0, 0};
    TRGBEntry lightShadeColorSlot{255, 255, 255};
    TColorEditSlot selectedSlot = cesMain;

    bool equals(const TColorEditSlotStates& other) const;
};

// Undo and redo over slot states. The first entry is the state the editor
// was opened with, so undo never goes beyond it.
class TColorEditHistory
{
public:
    // Nothing when the state equals the current entry; otherwise the redo
    // entries go and the state becomes the last entry.
    void push(const TColorEditSlotStates& state);
    // False, with `state` untouched, at the first (last) entry.
    bool undo(TColorEditSlotStates& state);
    bool redo(TColorEditSlotStates& state);

    int32_t count() const { return static_cast<int32_t>(FEntries.size()); }
    int32_t position() const { return FPosition; }

private:
    std::vector<TColorEditSlotStates> FEntries;
    int32_t FPosition = 0;
};

// Channel values of the editor: 0..255, reduced to a channel's bits.
class TColorEditValues
{
public:
    TColorEditValues() = delete;

    // Which arrow or page of an RGB scroll bar was used.
    enum TScrollStep { ssLineUp, ssLineDown, ssPageUp, ssPageDown, ssOther };

    // The value an RGB spin box's buttons give: one level of the channel's
    // bits up or down from the previous value (the plain value at 8 bits or
    // when nothing changed), stretched back to 0..255.
    static int32_t steppedChannel(int32_t previous, int32_t proposed, int32_t bits);
    // A typed channel value, clamped and reduced.
    static int32_t typedChannel(int32_t value, int32_t bits);
    // The position an RGB scroll bar takes: the position it proposes moved a
    // further channel step (line) or at least 30 (page), reduced.
    static int32_t scrolledChannel(int32_t proposed, TScrollStep step, int32_t bits);

    // "Web/Hex": upper-cased, padded with "0" to six characters, read as
    // hexadecimal with any other character counting as 0 (red first).
    static TRGBEntry hexColor(const QString& text, const TChannelBitDepthSettings& bits);
    static QString hexText(const TRGBEntry& color);

    // The scroll-bar position a press on a range strip `width` pixels wide
    // gives at x; the last column reaches the end of the range.
    static int32_t rgbStripPosition(int32_t x, int32_t width, int32_t bits);
    static int32_t scaledStripPosition(int32_t x, int32_t width, int32_t maximum);

    static uint32_t colorRGB(const TRGBEntry& color) { return TColorProcessing::RGBToColorRGB(color); }
    static TRGBEntry entryOf(uint32_t colorRGB);
};

// The editing state: the slots, the bit depths, the opening colour, the
// previous value the spin buttons step from, and the history.
class TColorEditState
{
public:
    explicit TColorEditState(const TChannelBitDepthSettings& channelBits = {});

    const TChannelBitDepthSettings& channelBits() const { return FChannelBits; }
    const TColorEditSlotStates& slotStates() const { return FSlots; }
    TColorEditSlot selectedSlot() const { return FSlots.selectedSlot; }
    void selectSlot(TColorEditSlot slot) { FSlots.selectedSlot = slot; }

    TRGBEntry& editedSlot();
    const TRGBEntry& editedSlot() const;
    const TRGBEntry& mainColor() const { return FSlots.mainColorSlot; }
    void setShadeColors(const TRGBEntry& dark, const TRGBEntry& light);

    // The opening colour: the main slot, the previous value and the first
    // history entry.
    void setSelectedColor(uint32_t colorRGB);
    // What the dialog remembers when shown; Cancel goes back to it.
    void rememberInitialColor() { FInitialColor = FSlots.mainColorSlot; }
    const TRGBEntry& initialColor() const { return FInitialColor; }
    void restoreInitialColor() { FSlots.mainColorSlot = FInitialColor; }

    // The edited slot reduced to the bit depths; it becomes the previous value.
    void reduceEditedSlot();
    const TRGBEntry& previousValue() const { return FPreviousValue; }

    // Channel 0..2 of the edited slot from its spin box: stepped by the
    // buttons or typed. Answers the channel's new value.
    int32_t setChannelFromSpin(int32_t channel, int32_t value, bool stepped);
    void setChannel(int32_t channel, int32_t value);
    void setEditedColor(const TRGBEntry& color);
    void setEditedColorRGB(uint32_t colorRGB) { setEditedColor(TColorEditValues::entryOf(colorRGB)); }

    void pushHistory() { FHistory.push(FSlots); }
    bool undo() { return FHistory.undo(FSlots); }
    bool redo() { return FHistory.redo(FSlots); }
    const TColorEditHistory& history() const { return FHistory; }

private:
    TChannelBitDepthSettings FChannelBits;
    TColorEditSlotStates FSlots;
    TRGBEntry FInitialColor;
    TRGBEntry FPreviousValue;
    TColorEditHistory FHistory;
};

// The 24 remembered colours, texts of six hexadecimal digits, red first.
class TColorEditPicks
{
public:
    static constexpr int32_t Count = 24;

    TColorEditPicks();

    // The stored text (one pick per line) replaces the list, which is then
    // padded with "808080" or cut to 24 entries.
    void loadText(const QString& text);
    QString text() const { return FPicks.join(u'\n'); }

    const QStringList& picks() const { return FPicks; }
    uint32_t colorAt(int32_t index) const;
    void setColor(int32_t index, const TRGBEntry& color);

    // The settings store: section "Presets" of the settings key, under `name`.
    void load(const QString& name);
    void store(const QString& name) const;

private:
    void normalize();

    QStringList FPicks;
};

// The delayed report of the main colour to the opener. An update starts the
// timer unless it runs already, so a drag reports about once per interval;
// the report itself skips a colour reported last.
class TColorEditReport
{
public:
    // The single-shot timer as the report needs it.
    struct TTimer
    {
        std::function<bool()> isActive;
        std::function<void()> start;
        std::function<void()> stop;
    };
    using TListener = std::function<void(uint8_t red, uint8_t green, uint8_t blue, int32_t index)>;

    explicit TColorEditReport(TTimer timer) : FTimer(std::move(timer)) {}

    TListener listener;
    int32_t paletteIndex = -1;

    void updated();
    // The timer's timeout: stops it and reports.
    void timeout(const TRGBEntry& mainColor);
    void report(const TRGBEntry& mainColor);
    // Cancel: no pending report, the opening colour reported when it differs
    // from the last one.
    void cancel(const TRGBEntry& initialColor);
    void stop();
    void setLastReported(const TRGBEntry& color) { FLastReported = color; }

private:
    TTimer FTimer;
    TRGBEntry FLastReported;
};

// The colours of the strips under the editor, all from the main colour.
class TColorEditStrips
{
public:
    TColorEditStrips() = delete;

    // Lightness, saturation and hue scales: seven colours each.
    static std::vector<uint32_t> lightnessScale(const TRGBEntry& main);
    static std::vector<uint32_t> saturationScale(const TRGBEntry& main);
    static std::vector<uint32_t> hueScale(const TRGBEntry& main);
    // Dark end, n shades, main, n shades, light end; levels in percent.
    static std::vector<uint32_t> shadeScale(const TRGBEntry& main, const TRGBEntry& dark, const TRGBEntry& light,
                                            int32_t darkLevel, int32_t lightLevel, int32_t steps,
                                            TColorSpace colorSpace);
};
