#pragma once

#include <QByteArray>

#include <cstdint>

// The receiving end of one transfer of a selection from its owner (another
// program), apart from the wire: what has come, whether it is whole, and
// when the owner counts as having stopped sending. A transfer may take any
// time as long as the owner keeps sending; it fails only when the owner
// goes away or stays silent for the silence limit.
class TSelectionTransfer
{
public:
    enum class TState {
        // Waiting for the owner's answer to the request.
        Requested,
        // An incremental transfer runs.
        Receiving,
        // Everything has come.
        Received,
        // The owner cannot give the data in the asked form.
        Refused,
        // The owner went away or stopped sending before the end.
        BrokenOff,
        Cancelled,
    };

    TSelectionTransfer(int64_t silenceLimitMs, int64_t startMs);

    // The owner's answer: no data, all of it at once, or the start of an
    // incremental transfer of at least expectedBytes.
    void refused();
    void answeredWhole(const QByteArray& data);
    void answeredIncrementally(int64_t expectedBytes, int64_t nowMs);
    // The next piece of an incremental transfer; an empty one is its end.
    void chunkArrived(const QByteArray& chunk, int64_t nowMs);
    void ownerGone();
    void cancel();
    // Breaks the transfer off once the owner was silent for the limit.
    void checkSilence(int64_t nowMs);

    TState state() const { return FState; }
    bool finished() const { return FState != TState::Requested && FState != TState::Receiving; }
    // 1..99 while it runs, told from the size the owner announced.
    int32_t percent() const;
    // The whole data once received; empty otherwise.
    QByteArray takeData();

private:
    void stop(TState state);

    int64_t FSilenceLimitMs;
    int64_t FLastSignMs;
    int64_t FExpectedBytes = 0;
    QByteArray FData;
    TState FState = TState::Requested;
};
