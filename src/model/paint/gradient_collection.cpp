/*
 * Keeps an ordered, owned list of gradients for one plane, together with a plain pointer to the
 * selected one, which is either null or points into that list. Changes to the list have to keep
 * that pointer valid, so clearing and removing adjust the selection before a gradient is
 * destroyed. Selection and reordering find a gradient by address, while two of the lookups go by
 * identifier. Saving and loading share the same key builders, and a gradient is stored either as
 * the two ends of a range or slot by slot.
 */
#include "model/paint/gradient_collection.h"

#include "core/custom_ini_file.h"

#include <algorithm>

namespace {

// Counts read from a file are trusted only this far.
constexpr int32_t MaxStoredGradients = 4096;
// Larger stored numbers are cut, not rejected: a size of 5000 loads the first 4096 slots.
constexpr int32_t MaxStoredSlots = 4096;

// Saved as its two ends only when those ends bring the same slots back.
bool StoredAsRange(const TGradient& gradient)
{
    // Loading rebuilds a range with setRange, which makes key slots, so a gradient that starts
    // with an automatic slot has to be stored slot by slot.
    if (!gradient.isRangeGradient() || gradient.isEmpty() || !gradient.getFirstSlot()->isKeyIndex)
        return false;
    // Loading masks both ends to 8 bits, so an end of -1 (no palette entry) would come back as
    // 255.
    const auto inPalette = [](int32_t index) { return index >= 0 && index <= 255; };
    return inPalette(gradient.getFirstSlot()->paletteIndex) && inPalette(gradient.getLastSlot()->paletteIndex);
}

} // namespace

TGradientCollection::TGradientCollection(TFrameContainerType planeType)
    : FPlaneType(planeType)
{
}

void TGradientCollection::clear()
{
    // The selection doesn't own its gradient, so it is reset before the gradients are destroyed.
    FSelectedGradient = nullptr;
    FGradients.clear();
}

// Replaces the list with deep copies, so pointers to the previous gradients become invalid. The
// copies don't take over the identifiers of their sources, so a source's identifier can't be used
// to find its copy.
void TGradientCollection::assign(const TGradientCollection& other)
{
    if (&other == this)
        return;
    clear();
    for (const auto& gradient : other.FGradients) {
        auto copy = std::make_unique<TGradient>(other.FPlaneType);
        copy->assign(*gradient);
        // The selection is carried over by position: the copy made from the other collection's
        // selected gradient becomes selected here.
        if (gradient.get() == other.FSelectedGradient)
            FSelectedGradient = copy.get();
        FGradients.push_back(std::move(copy));
    }
}

// Order matters, but the selection is not compared.
bool TGradientCollection::equals(const TGradientCollection& other) const
{
    if (FGradients.size() != other.FGradients.size())
        return false;
    for (size_t i = 0; i < FGradients.size(); ++i)
        if (!FGradients[i]->equals(*other.FGradients[i]))
            return false;
    return true;
}

// The collection keeps ownership. The returned pointer stays valid while the list grows or is
// reordered, because the list holds pointers and not the gradients themselves. The selection
// doesn't change.
TGradient* TGradientCollection::addGradient()
{
    FGradients.push_back(std::make_unique<TGradient>(FPlaneType));
    return FGradients.back().get();
}

// The target index counts in the list without the moved gradient: in A B C D, moving A to 2 gives
// B C A D. The selection survives because the gradient keeps its address.
void TGradientCollection::moveGradient(const TGradient* gradient, int32_t toIndex)
{
    const int32_t from = positionOf(gradient);
    if (from < 0)
        return;
    // Taking ownership first keeps the gradient alive when its emptied entry is erased.
    std::unique_ptr<TGradient> moving = std::move(FGradients[static_cast<size_t>(from)]);
    FGradients.erase(FGradients.begin() + from);
    // Clamped after the erase, so the highest value equals the shortened length and appends.
    toIndex = std::clamp(toIndex, 0, static_cast<int32_t>(FGradients.size()));
    FGradients.insert(FGradients.begin() + toIndex, std::move(moving));
}

void TGradientCollection::removeGradient(const TGradient* gradient)
{
    const int32_t position = positionOf(gradient);
    if (position < 0)
        return;
    // The selection moves on while the gradient is still in the list, since the next one is found
    // from its position. Removing the last of several selects the first.
    if (gradient == FSelectedGradient)
        selectNextGradient(true);
    // The only gradient selects itself above.
    if (gradient == FSelectedGradient)
        FSelectedGradient = nullptr;
    FGradients.erase(FGradients.begin() + position);
}

// Null for an index outside the list; setGradientIndex and load rely on this.
TGradient* TGradientCollection::getGradient(int32_t idx) const
{
    if (idx < 0 || idx >= getCount())
        return nullptr;
    return FGradients[static_cast<size_t>(idx)].get();
}

TGradient* TGradientCollection::getGradientById(const QString& id) const
{
    for (const auto& gradient : FGradients)
        if (gradient->id() == id)
            return gradient.get();
    return nullptr;
}

// Compares identifiers, not addresses, so a copy with the same identifier is found too. Null and
// unknown gradients also give 0, which can't be told apart from the first position; positionOf
// gives -1 instead.
int32_t TGradientCollection::getGradientPosition(const TGradient* gradient) const
{
    if (!gradient)
        return 0;
    for (int32_t i = 0; i < getCount(); ++i)
        if (FGradients[static_cast<size_t>(i)]->id() == gradient->id())
            return i;
    return 0;
}

void TGradientCollection::setSelectedGradient(const TGradient* gradient)
{
    // Null or a gradient from elsewhere leaves the selection as it was.
    if (const int32_t position = positionOf(gradient); position >= 0)
        FSelectedGradient = FGradients[static_cast<size_t>(position)].get();
}

void TGradientCollection::setGradientIndex(int32_t index)
{
    if (TGradient* gradient = getGradient(index))
        FSelectedGradient = gradient;
}

void TGradientCollection::selectNextGradient(bool increase)
{
    if (isEmpty())
        return;
    // This is -1 when nothing is selected: stepping forward then gives 0, and stepping back gives
    // the last gradient. With three gradients, forward from 2 wraps to 0 and back from 0 wraps to
    // 2.
    const int32_t position = positionOf(FSelectedGradient);
    int32_t next = 0;
    if (increase)
        next = (position + 1) % getCount();
    else
        next = position - 1 < 0 ? getCount() - 1 : position - 1;
    FSelectedGradient = getGradient(next);
}

void TGradientCollection::updateGradients(const TRGBTable8& rgbTable)
{
    for (const auto& gradient : FGradients)
        gradient->update(rgbTable);
}

bool TGradientCollection::hasGradientWithColorCycling() const
{
    return std::any_of(FGradients.begin(), FGradients.end(), [](const auto& gradient) {
        return gradient->speed != 0 && gradient->cycleEnabled && gradient->isRangeGradient();
    });
}

bool TGradientCollection::hasGradientWithMultiShade() const
{
    return std::any_of(FGradients.begin(), FGradients.end(),
                       [](const auto& gradient) { return gradient->multiShadeEnabled; });
}

// When several gradients qualify, the earliest in the list wins.
TGradient* TGradientCollection::findFirstMultiShadeGradientWithColor(uint8_t color) const
{
    for (const auto& gradient : FGradients)
        if (gradient->multiShadeEnabled && gradient->containsColorIndex(color))
            return gradient.get();
    return nullptr;
}

// Compares addresses only and never reads through the argument.
int32_t TGradientCollection::positionOf(const TGradient* gradient) const
{
    if (!gradient)
        return -1;
    for (int32_t i = 0; i < getCount(); ++i)
        if (FGradients[static_cast<size_t>(i)].get() == gradient)
            return i;
    return -1;
}

// The prefix keeps the alpha plane's keys apart from those of other planes, so both can be stored
// in one section.
QString TGradientCollection::key(const QString& name) const
{
    return FPlaneType == fctAlpha ? QStringLiteral("alpha-") + name : name;
}

// For gradient 2 and "speed" this gives "gradient_2.speed", or "alpha-gradient_2.speed" on the
// alpha plane.
QString TGradientCollection::gradientKey(int32_t gradient, const QString& name) const
{
    return key(QStringLiteral("gradient_%1.%2").arg(gradient).arg(name));
}

void TGradientCollection::save(TCustomIniFile& iniFile, const QString& section) const
{
    iniFile.WriteInteger(section, key(QStringLiteral("gradient.count")), getCount());
    // Writes -1 when nothing is selected, which load turns back into no selection.
    iniFile.WriteInteger(section, key(QStringLiteral("gradient.selected")), positionOf(FSelectedGradient));
    for (int32_t i = 0; i < getCount(); ++i) {
        const TGradient& gradient = *FGradients[static_cast<size_t>(i)];
        const bool asRange = StoredAsRange(gradient);
        iniFile.WriteBool(section, gradientKey(i, QStringLiteral("isRange")), asRange);
        iniFile.WriteInteger(section, gradientKey(i, QStringLiteral("speed")), gradient.speed);
        iniFile.WriteBool(section, gradientKey(i, QStringLiteral("multiShadeEnabled")), gradient.multiShadeEnabled);
        iniFile.WriteBool(section, gradientKey(i, QStringLiteral("cycleEnabled")), gradient.cycleEnabled);
        iniFile.WriteString(section, gradientKey(i, QStringLiteral("title")), gradient.title);
        if (asRange) {
            iniFile.WriteInteger(section, gradientKey(i, QStringLiteral("rangeStart")),
                                 gradient.getFirstSlot()->paletteIndex);
            iniFile.WriteInteger(section, gradientKey(i, QStringLiteral("rangeEnd")),
                                 gradient.getLastSlot()->paletteIndex);
            continue;
        }
        iniFile.WriteInteger(section, gradientKey(i, QStringLiteral("size")), gradient.getLength());
        for (int32_t j = 0; j < gradient.getLength(); ++j) {
            const TGradientSlot* slot = gradient.getSlot(j);
            const QString slotName = QStringLiteral("slot_%1.").arg(j);
            iniFile.WriteInteger(section, gradientKey(i, slotName + QStringLiteral("paletteIndex")),
                                 slot->paletteIndex);
            iniFile.WriteBool(section, gradientKey(i, slotName + QStringLiteral("keyIndex")), slot->isKeyIndex);
        }
    }
}

void TGradientCollection::load(const TCustomIniFile& iniFile, const QString& section)
{
    clear();
    const int32_t count =
        std::min(iniFile.ReadInteger(section, key(QStringLiteral("gradient.count")), 0), MaxStoredGradients);
    if (count <= 0)
        return;
    for (int32_t i = 0; i < count; ++i) {
        // Ranges are saved without a size; the default of 0 is not used for them. A negative size
        // adds no slots.
        const int32_t size =
            std::min(iniFile.ReadInteger(section, gradientKey(i, QStringLiteral("size")), 0), MaxStoredSlots);
        TGradient* gradient = addGradient();
        gradient->speed = iniFile.ReadInteger(section, gradientKey(i, QStringLiteral("speed")), 25);
        gradient->multiShadeEnabled =
            iniFile.ReadBool(section, gradientKey(i, QStringLiteral("multiShadeEnabled")), false);
        gradient->cycleEnabled = iniFile.ReadBool(section, gradientKey(i, QStringLiteral("cycleEnabled")), false);
        gradient->title = iniFile.ReadString(section, gradientKey(i, QStringLiteral("title")), QString());
        if (iniFile.ReadBool(section, gradientKey(i, QStringLiteral("isRange")), false)) {
            const int32_t start = iniFile.ReadInteger(section, gradientKey(i, QStringLiteral("rangeStart")), 0);
            const int32_t end = iniFile.ReadInteger(section, gradientKey(i, QStringLiteral("rangeEnd")), 0);
            // The mask brings any stored number into 0 to 255, for example 300 becomes 44.
            gradient->setRange(static_cast<uint8_t>(start & 0xFF), static_cast<uint8_t>(end & 0xFF));
            continue;
        }
        for (int32_t j = 0; j < size; ++j) {
            TGradientSlot* slot = gradient->addSlot();
            const QString slotName = QStringLiteral("slot_%1.").arg(j);
            slot->paletteIndex =
                iniFile.ReadInteger(section, gradientKey(i, slotName + QStringLiteral("paletteIndex")), -1);
            slot->isKeyIndex = iniFile.ReadBool(section, gradientKey(i, slotName + QStringLiteral("keyIndex")), false);
        }
        // The key flags were set after the last relink.
        gradient->updateSlotLinks();
    }
    // Has to come after the loop, because an index is only accepted once its gradient exists. An
    // index outside the list leaves nothing selected, and a missing entry selects the first
    // gradient.
    setGradientIndex(iniFile.ReadInteger(section, key(QStringLiteral("gradient.selected")), 0));
}
