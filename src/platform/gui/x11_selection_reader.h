#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>

#include "platform/gui/selection_transfer.h"

// How long the owner of a selection may stay silent in the midst of a
// transfer before it counts as broken off.
inline constexpr int64_t SelectionSilenceLimitMs = 30000;

struct TSelectionReading
{
    TSelectionTransfer::TState state = TSelectionTransfer::TState::Refused;
    QByteArray data;
};

// Told the percentage now and then while a transfer runs; false cancels it.
using TTransferProgress = std::function<bool(int32_t percent)>;

// Reads the value of the selection (an X atom name such as "CLIPBOARD") in
// the form `target` from its owner, over an X connection of its own, to the
// end of the transfer however long the owner takes while it keeps sending.
// (The window system's own reader gives up after a few seconds and then
// answers nothing.) Refused without an X display or an owner.
TSelectionReading ReadX11Selection(const QByteArray& selection, const QByteArray& target,
                                   const TTransferProgress& progress);
