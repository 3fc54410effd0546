#include <gtest/gtest.h>

#include <QStringList>

#include "platform/gui/clipboard_image.h"
#include "platform/gui/picture_offer_memory.h"

namespace {

using TState = TSelectionTransfer::TState;

} // namespace

// The menus ask another program for its types once for each content of the
// clipboard. An owner that does not tell them (silent past the short ask, or
// refusing) counts as offering a picture, so that Paste stays enabled and
// the paste itself says why nothing comes.
TEST(PictureOfferMemory, OneAskServesTheMenusUntilTheClipboardChanges)
{
    struct Case
    {
        const char* what;
        TSelectionTargets answer;
        bool offers;
    };
    const Case cases[] = {
        {"a PNG among the types", {TState::Received, {"TARGETS", "UTF8_STRING", "image/png"}}, true},
        {"the program's own bitmap", {TState::Received, {QString::fromLatin1(ClipboardDibMimeType)}}, true},
        {"text alone", {TState::Received, {"TARGETS", "UTF8_STRING", "text/plain"}}, false},
        {"an owner silent past the ask", {TState::Unanswered, {}}, true},
        {"an owner refusing its types", {TState::Refused, {}}, true},
    };
    const TSelectionTargets textAlone{TState::Received, {"UTF8_STRING"}};
    for (const Case& c : cases) {
        TPictureOfferMemory memory;
        int asks = 0;
        TSelectionTargets answer = c.answer;
        const auto ask = [&asks, &answer] {
            ++asks;
            return answer;
        };
        for (int opening = 0; opening < 3; ++opening)
            EXPECT_EQ(memory.offersPicture(ask), c.offers) << c.what << ", opening " << opening;
        EXPECT_EQ(asks, 1) << c.what;

        // Another content: asked again.
        answer = textAlone;
        memory.forget();
        EXPECT_FALSE(memory.offersPicture(ask)) << c.what;
        EXPECT_EQ(asks, 2) << c.what;
    }
}
