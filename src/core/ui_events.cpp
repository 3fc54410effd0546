/*
 * Decides which waiting events a queued one replaces, fills the report events and connects message
 * popups to the UI services. Each canDismiss first casts the other event to its own type, so an
 * event of another kind is never replaced. A popup's answer comes back in the event itself: the
 * handler registered here asks the services and writes the result where the sender reads it.
 * InitializeUiEvents needs the bus to exist already; the services may be installed later, as they
 * are looked up for each popup.
 */
#include "core/ui_events.h"

#include "core/ui_services.h"

namespace {

TFloatPoint Middle(const TFloatPoint& a, const TFloatPoint& b)
{
    return TFloatPoint::from((a.Fx + b.Fx) / 2, (a.Fy + b.Fy) / 2);
}

TAppEventHandler* MessagePopupHandler = nullptr; // owned by the bus

} // namespace

bool TUiUpdateEvent::canDismiss(const TAppEvent& other) const
{
    const auto* update = dynamic_cast<const TUiUpdateEvent*>(&other);
    // A queued {ueLayers, ueDimensions} replaces a waiting {ueLayers}, but not the other way
    // round, which would lose the ueDimensions refresh.
    return update && update->FElements.isSubsetOf(FElements);
}

bool TNotificationDisplayEvent::canDismiss(const TAppEvent& other) const
{
    const auto* notification = dynamic_cast<const TNotificationDisplayEvent*>(&other);
    // Close time, hint id and the once-per-session flag are not compared, so the queued event's
    // values win.
    return notification && notification->FKind == FKind && notification->FText == FText;
}

bool TCursorUpdateEvent::canDismiss(const TAppEvent& other) const
{
    return dynamic_cast<const TCursorUpdateEvent*>(&other) != nullptr;
}

bool TRenderCanvasEvent::canDismiss(const TAppEvent& other) const
{
    const auto* render = dynamic_cast<const TRenderCanvasEvent*>(&other);
    return render && FArea.isCovering(render->FArea);
}

TObjectStartEndInfoEvent::TObjectStartEndInfoEvent(const TFloatPoint& startPosition,
                                                   const TFloatPoint& endPosition)
    : FStartPosition(startPosition),
      FEndPosition(endPosition),
      FCenterPosition(Middle(startPosition, endPosition))
{
}

TObjectStartEndInfoEvent::TObjectStartEndInfoEvent(const TPoint& startPosition, const TPoint& endPosition)
    : TObjectStartEndInfoEvent(TFloatPoint::from(startPosition), TFloatPoint::from(endPosition))
{
}

TObjectStartEndInfoEvent::TObjectStartEndInfoEvent(const TRectangle& rectangle)
    : TObjectStartEndInfoEvent(rectangle.getTopLeft(), rectangle.getBottomRight())
{
}

bool TObjectStartEndInfoEvent::isEmpty() const
{
    return FStartPosition.isEmpty() && FEndPosition.isEmpty() && FCenterPosition.isEmpty();
}

TObjectSizeInfoEvent::TObjectSizeInfoEvent(const TRectangle& rectangle)
    : TObjectSizeInfoEvent(rectangle.width, rectangle.height)
{
}

TObjectSizeInfoEvent::TObjectSizeInfoEvent(const TPoint& size) : TObjectSizeInfoEvent(size.x, size.y) {}

TObjectSizeInfoEvent::TObjectSizeInfoEvent(int32_t width, int32_t height)
    : FWidth(width), FHeight(height), FElements{osieSize}
{
}

TObjectSizeInfoEvent::TObjectSizeInfoEvent(int32_t width, int32_t height, int32_t length)
    : FWidth(width), FHeight(height), FLength(length), FElements{osieSize, osieLength}
{
}

// The type of the third argument picks the overload: 45 is stored as a length, 45.0 as an angle.
TObjectSizeInfoEvent::TObjectSizeInfoEvent(int32_t width, int32_t height, double angle)
    : FWidth(width), FHeight(height), FAngle(angle), FElements{osieSize, osieAngle}
{
}

bool TObjectSizeInfoEvent::canDismiss(const TAppEvent& other) const
{
    const auto* size = dynamic_cast<const TObjectSizeInfoEvent*>(&other);
    // Compares which values are given, not the values: a newer size replaces an older one, while a
    // waiting size with angle stays.
    return size && size->FElements == FElements;
}

bool TDrawingColorChangedEvent::canDismiss(const TAppEvent& other) const
{
    return dynamic_cast<const TDrawingColorChangedEvent*>(&other) != nullptr;
}

bool TMessagePopupEventHandler::canProcess(const TAppEvent& event)
{
    return dynamic_cast<const TMessagePopupEvent*>(&event) != nullptr;
}

void TMessagePopupEventHandler::process(TAppEvent& event)
{
    // The cast is unchecked and relies on canProcess having accepted the event.
    auto& popup = static_cast<TMessagePopupEvent&>(event);
    if (IUiServices* services = InstalledUiServices())
        popup.setMsgDlgResult(services->showMessageDialog(popup.text(), popup.msgDlgType(), popup.msgDlgButtons()));
}

void InitializeUiEvents()
{
    TAppEventQueue* bus = AppEventQueue();
    // A repeated call keeps the handler already registered.
    if (!bus || MessagePopupHandler)
        return;
    MessagePopupHandler = bus->addHandler(std::make_unique<TMessagePopupEventHandler>());
}

void TearDownUiEvents()
{
    if (TAppEventQueue* bus = AppEventQueue())
        bus->removeHandler(MessagePopupHandler);
    // Cleared even when the bus is gone, so that a later InitializeUiEvents can register again.
    MessagePopupHandler = nullptr;
}
