#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "core/app_event_queue.h"
#include "base/float_point.h"
#include "core/message_dialog_types.h"
#include "base/rectangle.h"
#include "base/types.h"

// The core's events on the event bus: refresh requests for parts of the user
// interface, canvas repaint and cursor refresh, message popups from
// non-visual code, and the reports that the status displays show while a
// tool is used. canDismiss states which waiting events a queued one replaces.

// A set of up to 64 enumeration values, one bit each.
template <typename TEnum, int Count>
class TEnumSet
{
    static_assert(Count > 0 && Count <= 64);

public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<TEnum> values)
    {
        for (TEnum value : values)
            FBits |= bit(value);
    }
    static constexpr TEnumSet all()
    {
        TEnumSet set;
        set.FBits = Count == 64 ? ~uint64_t{0} : (uint64_t{1} << Count) - 1;
        return set;
    }
    constexpr bool contains(TEnum value) const { return (FBits & bit(value)) != 0; }
    constexpr bool isEmpty() const { return FBits == 0; }
    constexpr bool isSubsetOf(const TEnumSet& other) const { return (FBits & ~other.FBits) == 0; }
    constexpr TEnumSet& include(TEnum value)
    {
        FBits |= bit(value);
        return *this;
    }
    friend constexpr bool operator==(const TEnumSet&, const TEnumSet&) = default;

private:
    static constexpr uint64_t bit(TEnum value) { return uint64_t{1} << static_cast<int>(value); }
    uint64_t FBits = 0;
};

enum TUiUpdateElements : uint8_t {
    ueAllProjectElements,
    ueActiveFramePixelDisplay,
    ueCanvasOverlaysChanged,
    ueForegroundColorSelector,
    ueBackgroundColorSelector,
    ueDimensions,
    ueAnimationSettings,
    ueOpacitySelector,
    ueQuickSigns,
    ueTileMappingEditOptions,
    uePixelSelectionChanged,
    ueEnablePixelSelectionDisplay,
    ueLayers,
    ueLayersNoFocus,
    ueLayerSelection,
    uePlaneEditModeChanged,
    ueBrushAttributes,
    ueBeforePaintModeSettingUpdate,
    uePaintModeSettingUpdate,
    ueDrawingTransparencyUpdate,
    ueColorPalettes,
    ueProjectAttributes,
    ueBrushContainer,
    ueTileLibrary,
    ueContinuousPaintingToolSettings,
    ueMagnifyToolSettings,
    ueSelectionToolSettings,
    ueBrushPickupSettings,
    ueMoveLayerToolSettings,
    ueSprayToolSettings,
    ueFilledShapeToolSettings,
    ueFillSettings,
    ueLineSettings,
    uePenPressureSettings,
    ueSymmetrySettings,
    ueSnapGridSettings,
    ueSnapGridStateChanged,
    ueDottedPaintingToolSettings,
    ueRecentFilesChanged,
    uePatternDrawingModeChanged,
};
inline constexpr int UiUpdateElementCount = 40;
using TUiUpdateElementsSet = TEnumSet<TUiUpdateElements, UiUpdateElementCount>;

// Which values of a TObjectSizeInfoEvent are meaningful.
enum TObjectSizeInfoElement : uint8_t { osieSize, osieLength, osieAngle };
using TObjectSizeInfoElements = TEnumSet<TObjectSizeInfoElement, 3>;

// Refresh the parts of the user interface named by the flags. Replaces
// waiting updates whose flags are a subset of its own.
class TUiUpdateEvent : public TAppEvent
{
public:
    explicit TUiUpdateEvent(TUiUpdateElementsSet elements) : FElements(elements) {}
    TUiUpdateEvent(const void* sender, TUiUpdateElementsSet elements)
        : TAppEvent(sender), FElements(elements) {}

    TUiUpdateElementsSet elements() const { return FElements; }
    bool canDismiss(const TAppEvent& other) const override;

private:
    TUiUpdateElementsSet FElements;
};

// Refresh the cursor. Queued, it replaces waiting cursor updates only: an
// event of another kind may carry a request that must not be lost.
class TCursorUpdateEvent : public TAppEvent
{
public:
    bool canDismiss(const TAppEvent& other) const override;
};

// Re-render an area of the canvas (image pixels). Replaces waiting requests
// whose area lies completely inside its own.
class TRenderCanvasEvent : public TAppEvent
{
public:
    explicit TRenderCanvasEvent(const TRectangle& area) : FArea(area) {}

    const TRectangle& area() const { return FArea; }
    bool canDismiss(const TAppEvent& other) const override;

private:
    TRectangle FArea;
};

// Asks the user interface to show a message box; deliver it with
// process(event, false) and read msgDlgResult (a TModalResult code, 0 when
// no handler showed it).
class TMessagePopupEvent : public TAppEvent
{
public:
    TMessagePopupEvent(const QString& text, TMsgDlgType msgDlgType, TMsgDlgButtons msgDlgButtons)
        : FText(text), FMsgDlgType(msgDlgType), FMsgDlgButtons(msgDlgButtons) {}

    const QString& text() const { return FText; }
    TMsgDlgType msgDlgType() const { return FMsgDlgType; }
    TMsgDlgButtons msgDlgButtons() const { return FMsgDlgButtons; }
    int32_t msgDlgResult() const { return FMsgDlgResult; }
    void setMsgDlgResult(int32_t result) { FMsgDlgResult = result; }

private:
    QString FText;
    TMsgDlgType FMsgDlgType;
    TMsgDlgButtons FMsgDlgButtons;
    int32_t FMsgDlgResult = 0;
};

// The cursor position on the canvas; empty when the cursor is off the canvas.
class TCursorPositionInfoEvent : public TAppEvent
{
public:
    TCursorPositionInfoEvent() = default;
    TCursorPositionInfoEvent(const TFloatPoint& canvasPosition, bool showFraction)
        : FCanvasPosition(canvasPosition), FShowFraction(showFraction) {}

    const TFloatPoint& canvasPosition() const { return FCanvasPosition; }
    bool showFraction() const { return FShowFraction; }
    bool isEmpty() const { return FCanvasPosition.isEmpty(); }

private:
    TFloatPoint FCanvasPosition = TFloatPoint::asEmpty();
    bool FShowFraction = false;
};

// Start, end and centre of the object being drawn.
class TObjectStartEndInfoEvent : public TAppEvent
{
public:
    TObjectStartEndInfoEvent() = default;
    TObjectStartEndInfoEvent(const TFloatPoint& startPosition, const TFloatPoint& endPosition);
    TObjectStartEndInfoEvent(const TPoint& startPosition, const TPoint& endPosition);
    // From the top-left to the inclusive bottom-right corner.
    explicit TObjectStartEndInfoEvent(const TRectangle& rectangle);

    const TFloatPoint& startPosition() const { return FStartPosition; }
    const TFloatPoint& endPosition() const { return FEndPosition; }
    const TFloatPoint& centerPosition() const { return FCenterPosition; }
    bool isEmpty() const;

private:
    TFloatPoint FStartPosition = TFloatPoint::asEmpty();
    TFloatPoint FEndPosition = TFloatPoint::asEmpty();
    TFloatPoint FCenterPosition = TFloatPoint::asEmpty();
};

// Size, length and angle of the object being drawn; `elements` says which
// values are meaningful. Replaces waiting reports with the same elements.
class TObjectSizeInfoEvent : public TAppEvent
{
public:
    TObjectSizeInfoEvent() = default;
    explicit TObjectSizeInfoEvent(const TRectangle& rectangle);
    explicit TObjectSizeInfoEvent(const TPoint& size);
    TObjectSizeInfoEvent(int32_t width, int32_t height);
    TObjectSizeInfoEvent(int32_t width, int32_t height, int32_t length);
    TObjectSizeInfoEvent(int32_t width, int32_t height, double angle);

    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }
    int32_t length() const { return FLength; }
    double angle() const { return FAngle; }
    TObjectSizeInfoElements elements() const { return FElements; }
    void setWidth(int32_t width) { FWidth = width; }
    void setHeight(int32_t height) { FHeight = height; }
    void setLength(int32_t length) { FLength = length; }

    bool canDismiss(const TAppEvent& other) const override;

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FLength = 0;
    double FAngle = 0;
    TObjectSizeInfoElements FElements;
};

// The drawing colours changed. Replaces every waiting event of its kind.
class TDrawingColorChangedEvent : public TAppEvent
{
public:
    bool canDismiss(const TAppEvent& other) const override;
};

class TColorUnderCursorChangedEvent : public TAppEvent
{
public:
    TColorUnderCursorChangedEvent(int32_t colorIndex, int32_t alphaIndex)
        : FColorIndex(colorIndex), FAlphaIndex(alphaIndex) {}

    int32_t colorIndex() const { return FColorIndex; }
    int32_t alphaIndex() const { return FAlphaIndex; }

private:
    int32_t FColorIndex;
    int32_t FAlphaIndex;
};

// A non-modal notification popup, shown by the application when the event is
// processed; it closes by itself after closeTime milliseconds.
enum TNotificationKind : uint8_t { nkInfo, nkWarning, nkError };

class TNotificationDisplayEvent : public TAppEvent
{
public:
    TNotificationDisplayEvent(TNotificationKind kind, const QString& text, int32_t closeTime)
        : FKind(kind), FText(text), FCloseTime(closeTime) {}

    TNotificationKind kind() const { return FKind; }
    const QString& text() const { return FText; }
    int32_t closeTime() const { return FCloseTime; }
    // With a hint id, shown at most once per program run.
    bool oncePerSession() const { return FOncePerSession; }
    void setOncePerSession(bool value) { FOncePerSession = value; }
    // The id under which "Got it" silences the notification for good; may be empty.
    const QString& regId() const { return FRegId; }
    void setRegId(const QString& regId) { FRegId = regId; }
    // A waiting notification of the same kind and text is dropped.
    bool canDismiss(const TAppEvent& other) const override;

private:
    TNotificationKind FKind;
    QString FText;
    int32_t FCloseTime;
    bool FOncePerSession = false;
    QString FRegId;
};

// Shows the message box of a TMessagePopupEvent through the installed UI
// services (core/ui_services.h) and stores the answer; without them the answer
// stays 0. Model code opens no windows itself.
class TMessagePopupEventHandler : public TAppEventHandler
{
public:
    bool canProcess(const TAppEvent& event) override;
    void process(TAppEvent& event) override;
};

// Registers the one message-popup handler on the bus (which must exist) and
// removes it again.
void InitializeUiEvents();
void TearDownUiEvents();
