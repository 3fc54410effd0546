#pragma once

// TFloatingSelectionUtils: the commands on a project's floating selection
// (lift, place, cut, fix, remove, cancel, copy the shape into the pixel
// selection, keys). TPixelSelectionUtil: small pixel-selection commands.
// Both hold no state. Refusals are shown as notifications on the bus.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "base/rectangle.h"
#include "model/history/combined_operation.h"

class TBooleanMap;
class TFloatingPixelDefinition;
class TFloatingSelectionCreateOperation;
class TFrame;
class TProject;

// What the key handling needs of the shortcut table and the views.
class IFloatingSelectionKeyHost
{
public:
    virtual ~IFloatingSelectionKeyHost() = default;
    // Whether the pressed key is the shortcut of the named command.
    virtual bool matches(const QString& commandName) const = 0;
    virtual void includeForViewUpdate(const TRectangle& area) = 0;
    virtual void processPendingViewUpdates() = 0;
};

class TFloatingSelectionUtils
{
public:
    TFloatingSelectionUtils() = delete;

    // The applied create step; null when nothing could be lifted. The caller appends it.
    static std::unique_ptr<TFloatingSelectionCreateOperation> createFromSelection(TProject& project, bool cut,
                                                                                  bool activateOverlay);
    // Draws the floating pixels into their layers' frames; grows modifiedArea
    // by the change. Null when nothing could be placed.
    static std::unique_ptr<TCombinedOperation> placeToCanvas(TProject& project, TRectangle& modifiedArea);
    // The pixel selection becomes the floating selection's shape.
    static void applySelectionToProject(TProject& project, bool overrideBackup);
    // Places and removes the floating selection as one undo step; with
    // startCombinedOperation the combined step stays open for the caller.
    static void fixate(TProject& project, bool startCombinedOperation, bool keepAsSelection);
    static void remove(TProject& project, bool keepAsSelection);
    // Undoes the step that made the floating selection and drops it.
    static void abort(TProject& project);
    // Cuts the lifted pixels out of the frames; null without a floating selection.
    static std::unique_ptr<TCombinedOperation> cutOff(TProject& project, const TFloatingPixelDefinition& definition,
                                                      uint8_t alternativeFillColor);
    // Whether the key was handled.
    static bool processKeyToggle(TProject& project, IFloatingSelectionKeyHost& host);

    // A notification on the bus.
    static void notify(int32_t kind, const QString& textKey, int32_t closeTime);

private:
    static std::unique_ptr<TCombinedOperation> placePixelsToCanvas(TProject& project, TRectangle& modifiedArea);
    static std::unique_ptr<TCombinedOperation> placeTileMapsToCanvas(TProject& project, TRectangle& modifiedArea);
    static std::unique_ptr<TCombinedOperation> cutOffPixels(TProject& project,
                                                            const TFloatingPixelDefinition& definition,
                                                            uint8_t alternativeFillColor);
    static std::unique_ptr<TCombinedOperation> cutOffTileMaps(TProject& project,
                                                              const TFloatingPixelDefinition& definition);
    static bool isTilePlacement(const TProject& project);
};

class TPixelSelectionUtil
{
public:
    TPixelSelectionUtil() = delete;

    // Each mask row is set exactly where the frame has the colour.
    static void applyPixelsToSelection(const TFrame& frame, int32_t colorIndex, TBooleanMap& map);
    // An empty active selection with a backup; filled when asked and empty.
    static void ensurePixelSelection(TProject& project, bool fillIfEmpty);
};
