#pragma once

// TProjectLayer: one node of a project's layer tree. An image layer holds
// frames (an animation layer, or a single image shown in every frame); a group
// only structures the layers that follow it in the stack's flat list, which
// name it as their parent.
//
// The tree questions walk parent ids through the owning layer stack. Every
// walk remembers the ids it met, so parent ids that point at each other (a
// damaged file) end the walk instead of looping.

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/enumerations.h"
#include "base/rectangle.h"
#include "model/image/frame_planes.h"
#include "model/project/i_layer_effect_stack.h"

class TProjectLayerStack;

class TProjectLayer : public TNoParameterlessContructorObject
{
public:
    enum TLayerType : int32_t { ltMultiFrame, ltSingleFrame, ltGroup };

    // A set of layer types; an empty set stands for every type where a
    // query takes one.
    class TLayerTypes
    {
    public:
        constexpr TLayerTypes() = default;
        constexpr TLayerTypes(std::initializer_list<TLayerType> types)
        {
            for (TLayerType type : types)
                include(type);
        }
        constexpr bool contains(TLayerType type) const { return (FBits & bit(type)) != 0; }
        constexpr void include(TLayerType type) { FBits |= bit(type); }
        constexpr bool isEmpty() const { return FBits == 0; }
        friend constexpr bool operator==(const TLayerTypes&, const TLayerTypes&) = default;

    private:
        static constexpr uint32_t bit(TLayerType type) { return 1u << static_cast<uint32_t>(type); }
        uint32_t FBits = 0;
    };

    // Not visible, no id, no caption, opacity 100, no transparent colour; a
    // layer with frames gets empty planes (the stack dimensions them).
    TProjectLayer(TProjectLayerStack* layerStack, TLayerType layerType);
    ~TProjectLayer() override;
    TProjectLayer(const TProjectLayer&) = delete;
    TProjectLayer& operator=(const TProjectLayer&) = delete;

    void createId();

    // --- Plain state ---------------------------------------------------------------

    TProjectLayerStack* layerStack() const { return FLayerStack; }
    const QString& id() const { return FId; }
    void setId(const QString& id) { FId = id; }
    const QString& parentId() const { return FParentId; }
    // Ignored when it names the layer itself; resets the grouping level.
    void setParentId(const QString& parentId);
    TLayerType layerType() const { return FLayerType; }
    bool isSelected() const { return FIsSelected; }
    void setSelected(bool value) { FIsSelected = value; }
    bool isActive() const { return FIsActive; }
    void setActive(bool active) { FIsActive = active; }
    bool isVisible() const { return FIsVisible; }
    void setVisible(bool value) { FIsVisible = value; }
    bool isOpened() const { return FOpened; }
    void setOpened(bool value) { FOpened = value; }
    const QString& caption() const { return FCaption; }
    void setCaption(const QString& caption) { FCaption = caption; }
    bool isLocked() const { return FLocked; }
    void setLocked(bool value) { FLocked = value; }
    const QString& blendModeId() const { return FBlendModeId; }
    void setBlendModeId(const QString& id) { FBlendModeId = id; }
    int32_t transparentColor() const { return FTransparentColor; }
    // Stored only on a layer with frames; a group keeps its value.
    void setTransparentColor(int32_t color);

    // Null for a group.
    TFramePlanes* framePlanes() const { return FFramePlanes.get(); }
    // Null for a group, and for every layer while no effects are installed.
    ILayerEffectStack* effectStack() const { return FEffectStack.get(); }
    void replaceFramePlanes(std::unique_ptr<TFramePlanes> framePlanes);

    bool enableOnionSkin = false;
    int32_t opacity = 100;

    // Copies onion skin, opacity, transparent colour, blend mode, caption,
    // visibility, the equal-tables flag, the id when asked, and the effect
    // settings. Not the lock, type, parent or pixels.
    void assignSettings(const TProjectLayer& other, bool assignId);

    // The colour most frames guess as their background (lowest index on ties);
    // -1 when none guesses one.
    int32_t guessTransparentColor(bool applyToLayer);
    // Nothing unless the area has a positive size; false when memory runs short.
    bool crop(const TRectangle& area);

    bool isIndexedColorTablesEqual() const { return FIndexedColorTablesEqual; }
    bool scanIfIndexedColorTablesEqual() const;
    void setIndexedColorTablesEqual(bool value);

    void changeLayerType(TLayerType layerType);
    void turnIntoSingleImage(int32_t frameIndexToCopy);
    // False (still a single image) when the copies cannot be had.
    bool turnIntoAnimation();

    bool isUsingTransparency() const;
    bool hasBlendMode() const { return !FBlendModeId.isEmpty(); }
    bool hasFrames() const { return FFramePlanes != nullptr; }
    // Every layer with frames can carry effects.
    bool supportsEffects() const { return hasFrames(); }

    // --- Tree ----------------------------------------------------------------------

    // Number of ancestor groups, cached until the parent changes.
    int32_t groupingLevel() const;
    void resetGroupingLevel() { FGroupingLevel = -1; }
    TProjectLayer* getParent() const;
    bool hasParent() const { return !FParentId.isEmpty(); }
    // True when this layer is any ancestor of the other one.
    bool isParentOf(const TProjectLayer* probableChildLayer) const;
    // The direct members (valid until the next call).
    const std::vector<TProjectLayer*>& getChildren();
    // All descendants in list order.
    std::vector<TProjectLayer*> getAllChildren() const;
    TProjectLayer* getVeryLastChild() const;
    bool isFirstLayerOfGroup() const;
    bool isLastLayerOfGroup() const;
    bool isLastLayer() const;
    bool isLastAccessibleLayer() const;

    // --- Effective state through the groups -----------------------------------------

    bool isEffectivelyVisible() const;
    bool isEffectivelyLocked() const;
    bool hasInvisibleParent() const;
    bool hasLockedParent() const;
    bool isAllParentFoldersOpened() const;
    int32_t calculateEffectiveOpacity() const;
    // Some layer's effect reads this layer even while it is hidden.
    bool allowDrawingThoughInvisible() const;

    // The ancestors, nearest first; each met once.
    std::vector<TProjectLayer*> getAncestors() const;

private:
    void createFrameParts(bool singleFrameInstance);
    void dropFrameParts();

    TProjectLayerStack* FLayerStack;
    QString FId;
    QString FParentId;
    std::vector<TProjectLayer*> FChildren;
    TLayerType FLayerType;
    bool FIsSelected = false;
    bool FIsActive = false;
    bool FIsVisible = false;
    std::unique_ptr<TFramePlanes> FFramePlanes;
    bool FOpened = true;
    QString FCaption;
    bool FIndexedColorTablesEqual = true;
    int32_t FTransparentColor = -1;
    bool FLocked = false;
    std::unique_ptr<ILayerEffectStack> FEffectStack;
    QString FBlendModeId;
    mutable int32_t FGroupingLevel = -1;
};
