#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "platform/gui/x11_selection_reader.h"

// Whether the clipboard's type carries a picture: the program's own bitmap
// or any image type.
bool IsClipboardPictureType(const QString& type);

// How long the menus may ask another program for the types it offers: well
// under a moment the user notices.
inline constexpr int64_t MenuTypesAnswerLimitMs = 250;

// What the menus know of the picture another program offers on the
// clipboard: the answer of one short ask for its types, kept until the
// clipboard changes, so that no menu waits on that program. An owner that
// does not tell its types within the short ask counts as offering a picture:
// Paste stays enabled and the paste itself says why none comes.
class TPictureOfferMemory
{
public:
    // Asks the owner for its types, bounded in time.
    using TAskTypes = std::function<TSelectionTargets()>;

    // The known answer, or the answer of `ask` when none is known yet.
    bool offersPicture(const TAskTypes& ask);
    // The clipboard changed: the next question asks again.
    void forget() { FOffers.reset(); }

private:
    std::optional<bool> FOffers;
};
