#include <gtest/gtest.h>

#include "platform/gui/selection_transfer.h"

namespace {

using TState = TSelectionTransfer::TState;

constexpr int64_t SilenceMs = 1000;

} // namespace

// A transfer lasts as long as the owner keeps sending: only a silence of the
// whole limit between two pieces breaks it off, however long it runs.
TEST(SelectionTransferTest, AnIncrementalTransferRunsAsLongAsPiecesKeepComing)
{
    TSelectionTransfer transfer(SilenceMs, 0);
    transfer.answeredIncrementally(8, 500);
    int64_t now = 500;
    for (const char* piece : {"ab", "cd", "ef", "gh"}) {
        now += SilenceMs - 1;
        transfer.checkSilence(now);
        ASSERT_EQ(transfer.state(), TState::Receiving) << now;
        transfer.chunkArrived(QByteArray(piece), now);
    }
    EXPECT_EQ(transfer.percent(), 99);
    transfer.chunkArrived(QByteArray(), now + 10);
    EXPECT_EQ(transfer.state(), TState::Received);
    EXPECT_TRUE(transfer.finished());
    EXPECT_EQ(transfer.takeData(), QByteArray("abcdefgh"));
}

TEST(SelectionTransferTest, ATransferEndsWithTheWayItStopped)
{
    struct Case
    {
        const char* what;
        void (*stop)(TSelectionTransfer& transfer);
        TState state;
    };
    const Case cases[] = {
        {"the owner stays silent for the limit",
         [](TSelectionTransfer& t) { t.checkSilence(100 + SilenceMs); }, TState::BrokenOff},
        {"the owner goes away", [](TSelectionTransfer& t) { t.ownerGone(); }, TState::BrokenOff},
        {"the user cancels", [](TSelectionTransfer& t) { t.cancel(); }, TState::Cancelled},
    };
    for (const Case& c : cases) {
        TSelectionTransfer transfer(SilenceMs, 0);
        transfer.answeredIncrementally(100, 100);
        transfer.chunkArrived(QByteArray(50, 'x'), 100);
        EXPECT_EQ(transfer.percent(), 50) << c.what;
        c.stop(transfer);
        EXPECT_EQ(transfer.state(), c.state) << c.what;
        // Nothing of a transfer that did not end is given, and later pieces change nothing.
        transfer.chunkArrived(QByteArray(), 200);
        EXPECT_EQ(transfer.state(), c.state) << c.what;
        EXPECT_TRUE(transfer.takeData().isEmpty()) << c.what;
    }
}

// The owner's first answer: data at once, a refusal, or no answer at all.
TEST(SelectionTransferTest, TheOwnersAnswerDecidesTheKindOfTransfer)
{
    TSelectionTransfer whole(SilenceMs, 0);
    whole.answeredWhole(QByteArray("BM"));
    EXPECT_EQ(whole.state(), TState::Received);
    EXPECT_EQ(whole.takeData(), QByteArray("BM"));

    TSelectionTransfer refused(SilenceMs, 0);
    refused.refused();
    EXPECT_EQ(refused.state(), TState::Refused);

    TSelectionTransfer unanswered(SilenceMs, 0);
    unanswered.checkSilence(SilenceMs - 1);
    EXPECT_EQ(unanswered.state(), TState::Requested);
    // Pieces before the answer are no part of it.
    unanswered.chunkArrived(QByteArray("x"), 10);
    unanswered.checkSilence(SilenceMs);
    EXPECT_EQ(unanswered.state(), TState::BrokenOff);

    // A size the owner does not announce still shows that the transfer runs.
    TSelectionTransfer unknownSize(SilenceMs, 0);
    unknownSize.answeredIncrementally(0, 0);
    unknownSize.chunkArrived(QByteArray(1000, 'x'), 0);
    EXPECT_EQ(unknownSize.percent(), 1);
}
