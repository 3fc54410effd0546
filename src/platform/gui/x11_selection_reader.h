#pragma once

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gui/selection_transfer.h"

// How long the owner of a selection may stay silent, before its answer to a
// request for data or in the midst of a transfer, before it counts as not
// answering or broken off (a large picture may take it long to make).
inline constexpr int64_t SelectionSilenceLimitMs = 30000;
// How long the owner may take to tell its forms: a program that answers at
// all tells them at once, so one that stays silent this long is told as not
// answering.
inline constexpr int64_t SelectionTargetsAnswerLimitMs = 5000;

struct TSelectionReading
{
    TSelectionTransfer::TState state = TSelectionTransfer::TState::Refused;
    QByteArray data;
    // Of a transfer found too large: its first bytes.
    QByteArray head;
};

// The names of the forms the owner offers the selection in.
struct TSelectionTargets
{
    TSelectionTransfer::TState state = TSelectionTransfer::TState::Refused;
    QStringList names;
};

// Told the percentage now and then while a transfer runs, and while the
// owner's answer is awaited; false cancels it.
using TTransferProgress = std::function<bool(int32_t percent)>;

// Reads the value of a selection (an X atom name such as "CLIPBOARD") from
// its owner, over an X connection of its own, to the end of each transfer
// however long the owner takes while it keeps sending. (The window system's
// own reader gives up after a few seconds and then answers nothing, and
// keeps the windows waiting meanwhile.) Without an X display or an owner it
// is not connected and reads nothing.
class TX11SelectionReader
{
public:
    explicit TX11SelectionReader(const QByteArray& selection);
    ~TX11SelectionReader();
    TX11SelectionReader(const TX11SelectionReader&) = delete;
    TX11SelectionReader& operator=(const TX11SelectionReader&) = delete;

    bool connected() const;
    // The names of the owner's forms ("TARGETS"), all asked for at once; the
    // owner counts as not answering when it has not begun to answer within
    // `answerLimitMs`.
    TSelectionTargets targets(const TTransferProgress& progress,
                              int64_t answerLimitMs = SelectionTargetsAnswerLimitMs);
    // The value in the form `target`; refused as too large beyond `bound`.
    TSelectionReading read(const QByteArray& target, const TTransferProgress& progress,
                           const TSelectionTransfer::TByteBound& bound = {});

    // The X side, known to the reader's source alone.
    struct TConnection;

private:
    TSelectionReading request(const QByteArray& target, const TTransferProgress& progress,
                              const TSelectionTransfer::TByteBound& bound, int64_t answerLimitMs);

    std::unique_ptr<TConnection> FConnection;
};
