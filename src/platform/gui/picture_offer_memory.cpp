/*
 * Asks the clipboard owner for its types once and keeps the yes or no until forgotten.
 */
#include "platform/gui/picture_offer_memory.h"

#include <algorithm>

#include "platform/gui/clipboard_image.h"

bool IsClipboardPictureType(const QString& type)
{
    return type == QLatin1String(ClipboardDibMimeType) || type.startsWith(QStringLiteral("image/"));
}

bool TPictureOfferMemory::offersPicture(const TAskTypes& ask)
{
    if (!FOffers) {
        const TSelectionTargets targets = ask();
        // Only a received list without a picture type gives false; a refusal is remembered as
        // true.
        FOffers = targets.state != TSelectionTransfer::TState::Received
                  || std::any_of(targets.names.begin(), targets.names.end(), IsClipboardPictureType);
    }
    return *FOffers;
}
