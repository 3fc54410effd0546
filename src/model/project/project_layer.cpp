/*
 * Keeps the state of one layer, which is either a group or a holder of frame planes and an effect
 * stack, and works out its place in the layer tree. The tree isn't stored as pointers: a layer
 * knows the id of its parent and asks the layer stack for the layer behind it. Walking up these
 * ids gives the ancestors, from which grouping level, visibility, lock and opacity follow. Walking
 * down relies on the order of the stack, where the members of a group come directly after it.
 */
#include "model/project/project_layer.h"

#include <QSet>
#include <QUuid>

#include <array>
#include <cmath>

#include "model/image/frame_container.h"
#include "model/project/project_layer_stack.h"

TProjectLayer::TProjectLayer(TProjectLayerStack* layerStack, TLayerType layerType)
    : FLayerStack(layerStack), FLayerType(layerType)
{
    // A group gets neither frame planes nor an effect stack, so code reaching for them has to
    // check first.
    if (layerType != ltGroup)
        createFrameParts(layerType == ltSingleFrame);
}

TProjectLayer::~TProjectLayer()
{
    dropFrameParts();
}

void TProjectLayer::createFrameParts(bool singleFrameInstance)
{
    FFramePlanes = std::make_unique<TFramePlanes>(singleFrameInstance);
    FEffectStack = CreateLayerEffectStack(*this);
}

void TProjectLayer::dropFrameParts()
{
    // The effect stack was created for this layer after its planes, so it goes first, while the
    // planes still exist.
    FEffectStack.reset();
    FFramePlanes.reset();
}

void TProjectLayer::createId()
{
    FId = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

void TProjectLayer::setParentId(const QString& parentId)
{
    // A layer can't become its own parent; such a call leaves the parent as it was. The empty id,
    // which means no parent, is accepted even while the layer's own id is still empty.
    if (parentId != FId || parentId.isEmpty())
        FParentId = parentId;
    // Makes groupingLevel() count the ancestors again on its next call.
    FGroupingLevel = -1;
}

void TProjectLayer::setTransparentColor(int32_t color)
{
    if (hasFrames())
        FTransparentColor = color;
}

void TProjectLayer::replaceFramePlanes(std::unique_ptr<TFramePlanes> framePlanes)
{
    FFramePlanes = std::move(framePlanes);
}

void TProjectLayer::assignSettings(const TProjectLayer& other, bool assignId)
{
    enableOnionSkin = other.enableOnionSkin;
    opacity = other.opacity;
    // Goes through the setter, so a layer without frames keeps its own value. Parent, lock, opened
    // state, layer type and pixels are not copied at all.
    setTransparentColor(other.FTransparentColor);
    FBlendModeId = other.FBlendModeId;
    FCaption = other.FCaption;
    // With assignId both layers carry the same id, and the stack finds layers by id.
    if (assignId)
        FId = other.FId;
    FIsVisible = other.FIsVisible;
    FIndexedColorTablesEqual = other.FIndexedColorTablesEqual;
    if (FEffectStack && other.FEffectStack)
        FEffectStack->assignSettings(*other.FEffectStack);
}

int32_t TProjectLayer::guessTransparentColor(bool applyToLayer)
{
    int32_t result = -1;
    TFrameContainer* colors = hasFrames() ? FFramePlanes->getPlane(fctIndexedColor) : nullptr;
    if (colors != nullptr) {
        std::array<int32_t, 256> counts{};
        for (int32_t frame = 1; frame <= colors->frameCount(); ++frame) {
            // Each frame has one vote for its background colour; guesses outside 0 to 255 don't
            // count.
            const int32_t guess = colors->getFrame(frame)->guessBackgroundColor();
            if (guess >= 0 && guess < 256)
                ++counts[static_cast<size_t>(guess)];
        }
        int32_t best = 0;
        for (int32_t index = 0; index < 256; ++index)
            if (counts[static_cast<size_t>(index)] > best) {
                best = counts[static_cast<size_t>(index)];
                result = index;
            }
    }
    // A result of -1 is applied too and removes a transparent colour set earlier.
    if (applyToLayer)
        setTransparentColor(result);
    return result;
}

bool TProjectLayer::crop(const TRectangle& area)
{
    // A layer without frames or an empty area has nothing to crop and counts as success.
    if (!hasFrames() || area.width <= 0 || area.height <= 0)
        return true;
    return FFramePlanes->crop(area);
}

bool TProjectLayer::scanIfIndexedColorTablesEqual() const
{
    TFrameContainer* colors = hasFrames() ? FFramePlanes->getPlane(fctIndexedColor) : nullptr;
    // Without an indexed colour plane there are no tables that could differ, so the answer is
    // true.
    return colors == nullptr || colors->scanIfPalettesEqual();
}

void TProjectLayer::setIndexedColorTablesEqual(bool value)
{
    if (!hasFrames())
        return;
    FIndexedColorTablesEqual = value;
    if (TFrameContainer* colors = FFramePlanes->getPlane(fctIndexedColor))
        colors->setPalettesEqual(value);
}

void TProjectLayer::changeLayerType(TLayerType layerType)
{
    if (layerType == FLayerType)
        return;
    if (layerType == ltGroup) {
        // Turning a layer into a group discards its frames and effects; changing it back starts
        // with new ones.
        dropFrameParts();
    } else {
        // A former group gets planes of the wanted kind at once, so the conversion below finds
        // nothing to convert. Between the two frame types the existing planes are converted, and a
        // single image keeps frame 1.
        if (FLayerType == ltGroup)
            createFrameParts(layerType == ltSingleFrame);
        if (layerType == ltMultiFrame)
            turnIntoAnimation();
        else
            turnIntoSingleImage(1);
    }
    FLayerType = layerType;
}

void TProjectLayer::turnIntoSingleImage(int32_t frameIndexToCopy)
{
    FLayerType = ltSingleFrame;
    if (hasFrames() && !FFramePlanes->singleFrameInstance())
        FFramePlanes->turnIntoSingleImage(frameIndexToCopy);
}

bool TProjectLayer::turnIntoAnimation()
{
    FLayerType = ltMultiFrame;
    if (hasFrames() && FFramePlanes->singleFrameInstance())
        return FFramePlanes->turnIntoAnimation();
    return true;
}

bool TProjectLayer::isUsingTransparency() const
{
    // Either an alpha plane or a transparent colour is enough; -1 stands for no such colour.
    return hasFrames() && (FFramePlanes->contains(fctAlpha) || FTransparentColor != -1);
}

// --- Tree ---------------------------------------------------------------------------

std::vector<TProjectLayer*> TProjectLayer::getAncestors() const
{
    std::vector<TProjectLayer*> ancestors;
    if (FLayerStack == nullptr)
        return ancestors;
    // The ids already met, the layer's own included, stop the walk if the parents form a ring:
    // with A in B and B in A, the ancestors of A are just B. An unknown parent id ends it as well.
    // The result starts with the nearest parent.
    QSet<QString> met{FId};
    QString parentId = FParentId;
    while (!parentId.isEmpty() && !met.contains(parentId)) {
        TProjectLayer* parent = FLayerStack->getLayerById(parentId);
        if (parent == nullptr)
            break;
        met.insert(parentId);
        ancestors.push_back(parent);
        parentId = parent->FParentId;
    }
    return ancestors;
}

int32_t TProjectLayer::groupingLevel() const
{
    // Calculated on first use and kept; -1 marks it as not yet known. A layer without a parent has
    // level 0.
    if (FGroupingLevel == -1)
        FGroupingLevel = static_cast<int32_t>(getAncestors().size());
    return FGroupingLevel;
}

TProjectLayer* TProjectLayer::getParent() const
{
    if (FParentId.isEmpty() || FLayerStack == nullptr)
        return nullptr;
    return FLayerStack->getLayerById(FParentId);
}

bool TProjectLayer::isParentOf(const TProjectLayer* probableChildLayer) const
{
    if (probableChildLayer == nullptr)
        return false;
    for (const TProjectLayer* ancestor : probableChildLayer->getAncestors())
        if (ancestor == this)
            return true;
    return false;
}

const std::vector<TProjectLayer*>& TProjectLayer::getChildren()
{
    // The list is a member refilled on each call, and callers get a reference to it. A further
    // call on the same layer invalidates iterators into the earlier result.
    FChildren.clear();
    if (FLayerStack == nullptr)
        return FChildren;
    const int32_t position = FLayerStack->getLayerPosition(this);
    if (position < 0)
        return FChildren;
    const int32_t ownLevel = groupingLevel();
    for (int32_t i = position + 1; i < FLayerStack->count(); ++i) {
        TProjectLayer* candidate = FLayerStack->layer(i);
        // The first layer at the same or a higher level ends the group. With levels 0, 1, 2, 1, 0
        // the first layer gets the second and fourth as children; the third is deeper and belongs
        // to the second.
        if (candidate->groupingLevel() <= ownLevel)
            break;
        if (candidate->FParentId == FId)
            FChildren.push_back(candidate);
    }
    return FChildren;
}

std::vector<TProjectLayer*> TProjectLayer::getAllChildren() const
{
    std::vector<TProjectLayer*> children;
    if (FLayerStack == nullptr)
        return children;
    const int32_t position = FLayerStack->getLayerPosition(this);
    if (position < 0)
        return children;
    for (int32_t i = position + 1; i < FLayerStack->count(); ++i) {
        TProjectLayer* candidate = FLayerStack->layer(i);
        // Descendants of any depth are taken, and the first layer that isn't one ends the search,
        // since a group's members lie together in the stack.
        if (!isParentOf(candidate))
            break;
        children.push_back(candidate);
    }
    return children;
}

TProjectLayer* TProjectLayer::getVeryLastChild() const
{
    const std::vector<TProjectLayer*> children = getAllChildren();
    return children.empty() ? nullptr : children.back();
}

bool TProjectLayer::isFirstLayerOfGroup() const
{
    TProjectLayer* parent = getParent();
    if (parent == nullptr)
        return false;
    // This refills the parent's child list, so don't call it while looping over the reference that
    // the parent's getChildren() returned. The same holds for isLastLayerOfGroup().
    const std::vector<TProjectLayer*>& members = parent->getChildren();
    return !members.empty() && members.front() == this;
}

bool TProjectLayer::isLastLayerOfGroup() const
{
    TProjectLayer* parent = getParent();
    if (parent == nullptr)
        return false;
    const std::vector<TProjectLayer*>& members = parent->getChildren();
    return !members.empty() && members.back() == this;
}

bool TProjectLayer::isLastLayer() const
{
    return FLayerStack != nullptr && FLayerStack->count() > 0
        && FLayerStack->layer(FLayerStack->count() - 1) == this;
}

bool TProjectLayer::isLastAccessibleLayer() const
{
    if (isLastLayer() && !hasParent())
        return true;
    const int32_t position = FLayerStack != nullptr ? FLayerStack->getLayerPosition(this) : -1;
    if (position < 0)
        return false;
    // Layers further down don't count if they are hidden in a closed folder; one whose folders are
    // all open is enough for false.
    for (int32_t i = position + 1; i < FLayerStack->count(); ++i)
        if (FLayerStack->layer(i)->isAllParentFoldersOpened())
            return false;
    return true;
}

// --- Effective state ----------------------------------------------------------------------

bool TProjectLayer::isEffectivelyVisible() const
{
    if (!FIsVisible)
        return false;
    // One invisible ancestor at any level hides the layer, whatever its own setting is. Locking
    // works the same way through hasLockedParent().
    return !hasInvisibleParent();
}

bool TProjectLayer::isEffectivelyLocked() const
{
    return FLocked || hasLockedParent();
}

bool TProjectLayer::hasInvisibleParent() const
{
    for (const TProjectLayer* ancestor : getAncestors())
        if (!ancestor->FIsVisible)
            return true;
    return false;
}

bool TProjectLayer::hasLockedParent() const
{
    for (const TProjectLayer* ancestor : getAncestors())
        if (ancestor->FLocked)
            return true;
    return false;
}

bool TProjectLayer::isAllParentFoldersOpened() const
{
    // Only the folders above the layer matter, not its own opened state. Without a parent the
    // answer is true.
    for (const TProjectLayer* ancestor : getAncestors())
        if (!ancestor->FOpened)
            return false;
    return true;
}

int32_t TProjectLayer::calculateEffectiveOpacity() const
{
    if (!hasParent())
        return opacity;
    // Multiplied as fractions and truncated, so a product just below an
    // integer loses one (70 % in 70 % gives 48).
    double product = opacity / 100.0;
    // Every ancestor takes its share: 50 % in a group of 50 % in another of 50 % gives 12, cut
    // down from 12.5.
    for (const TProjectLayer* ancestor : getAncestors())
        product *= ancestor->opacity / 100.0;
    return static_cast<int32_t>(std::trunc(product * 100.0));
}

bool TProjectLayer::allowDrawingThoughInvisible() const
{
    if (FLayerStack == nullptr)
        return false;
    // Looks for a layer whose effects use this one as a source even though it is invisible. Groups
    // have no effect stack and are passed over.
    for (TProjectLayer* candidate : FLayerStack->layers()) {
        if (candidate->FEffectStack == nullptr)
            continue;
        for (const TProjectLayer* source : candidate->FEffectStack->getConnectedLayersUsableThoughInvisible())
            if (source == this)
                return true;
    }
    return false;
}
