#include "platform/gui/selection_transfer.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Enough for the header of every picture type whose size can be told.
constexpr int64_t HeadBytes = 64;

} // namespace

TSelectionTransfer::TSelectionTransfer(int64_t silenceLimitMs, int64_t startMs, TByteBound bound)
    : FSilenceLimitMs(silenceLimitMs), FAnswerLimitMs(silenceLimitMs), FLastSignMs(startMs), FBound(std::move(bound))
{
}

void TSelectionTransfer::refused()
{
    if (FState == TState::Requested)
        stop(TState::Refused);
}

void TSelectionTransfer::answeredWhole(const QByteArray& data)
{
    if (FState != TState::Requested)
        return;
    if (data.size() > mostBytes(data)) {
        FHead = data.left(HeadBytes);
        stop(TState::TooLarge);
        return;
    }
    FData = data;
    FState = TState::Received;
}

void TSelectionTransfer::answeredIncrementally(int64_t expectedBytes, int64_t nowMs)
{
    if (FState != TState::Requested)
        return;
    FExpectedBytes = std::max<int64_t>(expectedBytes, 0);
    FLastSignMs = nowMs;
    // The announced size is a lower bound: beyond the bound is beyond it.
    if (FExpectedBytes > mostBytes(QByteArray())) {
        stop(TState::TooLarge);
        return;
    }
    FState = TState::Receiving;
}

void TSelectionTransfer::chunkArrived(const QByteArray& chunk, int64_t nowMs)
{
    if (FState != TState::Receiving)
        return;
    FLastSignMs = nowMs;
    if (chunk.isEmpty()) {
        FState = TState::Received;
        return;
    }
    if (chunk.size() > room()) {
        if (FData.size() < HeadBytes)
            FData.append(chunk.left(HeadBytes));
        stop(TState::TooLarge);
        return;
    }
    // Grown by doubling, never beyond the bound: appending alone would copy
    // the whole data again for every piece.
    const int64_t needed = FData.size() + chunk.size();
    if (needed > FData.capacity())
        FData.reserve(std::max<int64_t>(needed, std::min<int64_t>(2 * FData.capacity(), FData.size() + room())));
    FData.append(chunk);
    // The head may have told a size below what has come.
    if (room() < 0)
        stop(TState::TooLarge);
}

void TSelectionTransfer::ownerGone()
{
    if (!finished())
        stop(TState::BrokenOff);
}

void TSelectionTransfer::cancel()
{
    if (!finished())
        stop(TState::Cancelled);
}

void TSelectionTransfer::checkSilence(int64_t nowMs)
{
    if (finished())
        return;
    const bool answered = FState != TState::Requested;
    if (nowMs - FLastSignMs >= (answered ? FSilenceLimitMs : FAnswerLimitMs))
        stop(answered ? TState::BrokenOff : TState::Unanswered);
}

int32_t TSelectionTransfer::percent() const
{
    if (FExpectedBytes <= 0)
        return 1;
    return static_cast<int32_t>(std::clamp<int64_t>(FData.size() * 100 / FExpectedBytes, 1, 99));
}

int64_t TSelectionTransfer::room() const
{
    return mostBytes(FData) - FData.size();
}

int64_t TSelectionTransfer::mostBytes(const QByteArray& received) const
{
    return FBound ? FBound(received) : std::numeric_limits<int64_t>::max();
}

QByteArray TSelectionTransfer::takeData()
{
    if (FState != TState::Received)
        return {};
    return std::exchange(FData, QByteArray());
}

void TSelectionTransfer::stop(TState state)
{
    FState = state;
    if (state == TState::TooLarge && FHead.isEmpty())
        FHead = FData.left(HeadBytes);
    // Freed at once: a refused transfer may have brought hundreds of megabytes.
    FData = QByteArray();
}
