#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>

// The receiving end of one transfer of a selection from its owner (another
// program), apart from the wire: what has come, whether it is whole, and
// when the owner counts as having stopped sending. A transfer may take any
// time as long as the owner keeps sending; it fails when the owner goes away
// or stays silent for the silence limit (or, before its answer, the answer
// limit), and as soon as it is known to be larger than the receiver can take.
class TSelectionTransfer
{
public:
    // The most bytes the receiver takes, told from what has come so far (the
    // head of the data may announce its size); asked again as the data grows.
    using TByteBound = std::function<int64_t(const QByteArray& received)>;

    enum class TState {
        // Waiting for the owner's answer to the request.
        Requested,
        // An incremental transfer runs.
        Receiving,
        // Everything has come.
        Received,
        // The owner cannot give the data in the asked form.
        Refused,
        // The owner did not answer the request within the answer limit.
        Unanswered,
        // The owner went away or stopped sending before the end.
        BrokenOff,
        // More than the bound came or was announced; what came is dropped.
        TooLarge,
        Cancelled,
    };

    // Without a bound every size is taken. The owner may take as long as the
    // silence limit to answer, unless setAnswerLimit says otherwise.
    TSelectionTransfer(int64_t silenceLimitMs, int64_t startMs, TByteBound bound = {});

    // How long the owner may take to answer the request at all; the silence
    // limit still holds between the pieces once a transfer runs.
    void setAnswerLimit(int64_t answerLimitMs) { FAnswerLimitMs = answerLimitMs; }

    // The owner's answer: no data, all of it at once, or the start of an
    // incremental transfer of at least expectedBytes.
    void refused();
    void answeredWhole(const QByteArray& data);
    void answeredIncrementally(int64_t expectedBytes, int64_t nowMs);
    // The next piece of an incremental transfer; an empty one is its end.
    void chunkArrived(const QByteArray& chunk, int64_t nowMs);
    void ownerGone();
    void cancel();
    // Breaks the transfer off once the owner was silent for its limit.
    void checkSilence(int64_t nowMs);

    TState state() const { return FState; }
    bool finished() const { return FState != TState::Requested && FState != TState::Receiving; }
    // 1..99 while it runs, told from the size the owner announced.
    int32_t percent() const;
    // How many more bytes may still come before the transfer is too large.
    int64_t room() const;
    // The whole data once received; empty otherwise.
    QByteArray takeData();
    // The first bytes that had come when the transfer was found too large,
    // which may tell the size the data announced.
    const QByteArray& head() const { return FHead; }

private:
    void stop(TState state);
    int64_t mostBytes(const QByteArray& received) const;

    int64_t FSilenceLimitMs;
    int64_t FAnswerLimitMs;
    int64_t FLastSignMs;
    int64_t FExpectedBytes = 0;
    TByteBound FBound;
    QByteArray FData;
    QByteArray FHead;
    TState FState = TState::Requested;
};
