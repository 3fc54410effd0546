/*
 * Tells subscribers that a view is going away, through one list shared by the whole program.
 * subscribe hands out a ticket, by which unsubscribe and notifyDestroyed find the listener again.
 */
#include "canvas/canvas_view_information.h"

#include <map>
#include <vector>

namespace {

struct TListeners
{
    std::map<int32_t, TCanvasViewLifetime::TListener> byTicket;
    int32_t nextTicket = 1;
};

TListeners& Listeners()
{
    static TListeners listeners;
    return listeners;
}

} // namespace

int32_t TCanvasViewLifetime::subscribe(TListener listener)
{
    auto& listeners = Listeners();
    const int32_t ticket = listeners.nextTicket++;
    listeners.byTicket.emplace(ticket, std::move(listener));
    return ticket;
}

void TCanvasViewLifetime::unsubscribe(int32_t ticket)
{
    Listeners().byTicket.erase(ticket);
}

void TCanvasViewLifetime::notifyDestroyed(ICanvasViewInformation* view)
{
    // A listener may unsubscribe itself (or others) while being told.
    auto& listeners = Listeners();
    std::vector<int32_t> tickets;
    for (const auto& [ticket, listener] : listeners.byTicket)
        tickets.push_back(ticket);
    for (int32_t ticket : tickets)
    {
        // Looked up again, since an earlier listener may have removed this one.
        auto found = listeners.byTicket.find(ticket);
        if (found != listeners.byTicket.end())
        {
            // Called through a copy, because a listener that unsubscribes itself erases the map
            // entry it came from.
            auto listener = found->second;
            listener(view);
        }
    }
}
