#include "platform/gui/selection_transfer.h"

#include <algorithm>
#include <utility>

TSelectionTransfer::TSelectionTransfer(int64_t silenceLimitMs, int64_t startMs)
    : FSilenceLimitMs(silenceLimitMs), FLastSignMs(startMs)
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
    FData = data;
    FState = TState::Received;
}

void TSelectionTransfer::answeredIncrementally(int64_t expectedBytes, int64_t nowMs)
{
    if (FState != TState::Requested)
        return;
    FState = TState::Receiving;
    FExpectedBytes = std::max<int64_t>(expectedBytes, 0);
    FLastSignMs = nowMs;
}

void TSelectionTransfer::chunkArrived(const QByteArray& chunk, int64_t nowMs)
{
    if (FState != TState::Receiving)
        return;
    FLastSignMs = nowMs;
    if (chunk.isEmpty())
        FState = TState::Received;
    else
        FData.append(chunk);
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
    if (!finished() && nowMs - FLastSignMs >= FSilenceLimitMs)
        stop(TState::BrokenOff);
}

int32_t TSelectionTransfer::percent() const
{
    if (FExpectedBytes <= 0)
        return 1;
    return static_cast<int32_t>(std::clamp<int64_t>(FData.size() * 100 / FExpectedBytes, 1, 99));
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
    FData = QByteArray();
}
