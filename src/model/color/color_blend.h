#pragma once

// Blend modes: combine a base colour with a colour to blend in and give the
// colour that replaces the blended one. Layers name their mode by identifier
// and look it up in the one global TColorBlendManager.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QString>

#include "base/hash_map.h"
#include "base/types.h"
#include "model/color/channel_blend_forms.h"

class TColorBlend
{
public:
    TColorBlend(const QString& id, const QString& title);
    virtual ~TColorBlend() = default;

    TColorBlend(const TColorBlend&) = delete;
    TColorBlend& operator=(const TColorBlend&) = delete;

    const QString& id() const { return Fid; }
    virtual QString title() const;

    // red, green, blue: the base colour (0..255 each); the three "toBlend"
    // channels carry the colour to blend in and receive the result.
    virtual void getBlendValue(int32_t red, int32_t green, int32_t blue, int32_t& redToBlend,
                               int32_t& greenToBlend, int32_t& blueToBlend) const = 0;
    // The same on 0x00RRGGBB values; bits 24-31 of the result are 0.
    virtual void getBlendValue(uint32_t rgb, uint32_t& rgbToBlend) const = 0;
    // The packed form over a row: toBlend[i] receives what getBlendValue(base[i],
    // toBlend[i]) gives. Modes override it for speed with exactly the same
    // results; this one calls the packed form for each pixel.
    virtual void getBlendValues(int32_t count, const uint32_t* base, uint32_t* toBlend) const;
    // True when blending costs so little per pixel that callers may blend a
    // whole row, including pixels whose result they do not use. Such modes
    // read only bits 0-23 of the base in getBlendValues, so that callers may
    // pass base pixels with their alpha.
    virtual bool blendsRowsCheaply() const { return false; }
    // The closed form that gives exactly this mode's colours, for loops that
    // blend and combine in one pass; cbfNone when there is none.
    virtual TChannelBlendForm closedForm() const { return cbfNone; }

protected:
    QString Fid;
    QString Ftitle;
};

// A per-channel formula in a (base) and b (blend), both 0..1, tabulated once
// for all 65536 channel pairs through the formula library. The table is
// made and filled on the mode's first use, so that a start pays neither time
// nor memory for modes nobody uses.
class TChannelColorBlendMode : public TColorBlend
{
public:
    TChannelColorBlendMode(const QString& id, const QString& title, const QByteArray& formula);

    // The title, followed by "-" and the formula's error when it failed.
    QString title() const override;
    void getBlendValue(int32_t red, int32_t green, int32_t blue, int32_t& redToBlend, int32_t& greenToBlend,
                       int32_t& blueToBlend) const override;
    void getBlendValue(uint32_t rgb, uint32_t& rgbToBlend) const override;
    void getBlendValues(int32_t count, const uint32_t* base, uint32_t* toBlend) const override;
    // A table lookup or a closed form per channel.
    bool blendsRowsCheaply() const override { return true; }

    const QByteArray& formula() const { return Fformula; }
    const QString& formulaError() const
    {
        prepare();
        return FFormulaError;
    }
    // True when rows are computed by a closed form (the simplest formulas)
    // instead of the table; it was checked against the table on every pair.
    bool blendsRowsInClosedForm() const { return closedForm() != cbfNone; }
    TChannelBlendForm closedForm() const override
    {
        prepare();
        return FForm;
    }

private:
    using RowBlend = void (*)(int32_t count, const uint32_t* base, uint32_t* toBlend);

    // Fills the table and chooses the row blend, once.
    void prepare() const { std::call_once(FPrepared, [this] { fillMap(); chooseRowBlend(); }); }
    void fillMap() const;
    // Whether the formula reads at all, without tabulating it (mode lists show
    // the titles long before any layer blends).
    const QString& syntaxError() const;
    void chooseRowBlend() const;
    uint8_t lookup(uint32_t base, uint32_t blend) const { return (*FMap)[(base & 0xFF) * 256 + (blend & 0xFF)]; }

    QByteArray Fformula;
    mutable std::unique_ptr<TByteArray16> FMap; // FMap[base * 256 + blend], made by prepare
    mutable std::once_flag FPrepared;
    mutable QString FFormulaError;
    mutable std::once_flag FSyntaxChecked;
    mutable QString FSyntaxError;
    mutable RowBlend FRowBlend = nullptr;
    mutable TChannelBlendForm FForm = cbfNone;
};

// The colour-wheel modes: they take part of the base colour's HSB (or HSL)
// and the rest from the colour to blend.
class TColorWheelBlendMode : public TColorBlend
{
public:
    using TColorBlend::TColorBlend;
    void getBlendValue(uint32_t rgb, uint32_t& rgbToBlend) const override;
    using TColorBlend::getBlendValue;
};

class THueBlendMode : public TColorWheelBlendMode
{
public:
    using TColorWheelBlendMode::TColorWheelBlendMode;
    using TColorWheelBlendMode::getBlendValue;
    void getBlendValue(int32_t red, int32_t green, int32_t blue, int32_t& redToBlend, int32_t& greenToBlend,
                       int32_t& blueToBlend) const override;
};

class TSaturationBlendMode : public TColorWheelBlendMode
{
public:
    using TColorWheelBlendMode::TColorWheelBlendMode;
    using TColorWheelBlendMode::getBlendValue;
    void getBlendValue(int32_t red, int32_t green, int32_t blue, int32_t& redToBlend, int32_t& greenToBlend,
                       int32_t& blueToBlend) const override;
};

class TColorBlendMode : public TColorWheelBlendMode
{
public:
    using TColorWheelBlendMode::TColorWheelBlendMode;
    using TColorWheelBlendMode::getBlendValue;
    void getBlendValue(int32_t red, int32_t green, int32_t blue, int32_t& redToBlend, int32_t& greenToBlend,
                       int32_t& blueToBlend) const override;
};

class TLuminanceBlendMode : public TColorWheelBlendMode
{
public:
    using TColorWheelBlendMode::TColorWheelBlendMode;
    using TColorWheelBlendMode::getBlendValue;
    void getBlendValue(int32_t red, int32_t green, int32_t blue, int32_t& redToBlend, int32_t& greenToBlend,
                       int32_t& blueToBlend) const override;
};

// The registered blend modes in registration order, with a lookup by identifier.
class TColorBlendManager
{
public:
    TColorBlendManager() = default;

    // Takes ownership; the mode replaces an earlier one of the same id in the lookup.
    void addBlendMode(std::unique_ptr<TColorBlend> blendMode);
    const std::vector<std::unique_ptr<TColorBlend>>& blendModes() const { return FBlendModes; }
    // Null when no mode has the identifier.
    TColorBlend* getTrueColorBlendMode(const QString& blendModeId) const;

private:
    std::vector<std::unique_ptr<TColorBlend>> FBlendModes;
    THashMap<QString, TColorBlend*> FIdHashMap;
};

// Creates the global manager with the 25 modes (titles from the text table);
// the formula library must be initialised before.
void InitializeColorBlendModes();
void TearDownColorBlendModes();
// Null outside InitializeColorBlendModes .. TearDownColorBlendModes.
TColorBlendManager* GetColorBlendManager();
