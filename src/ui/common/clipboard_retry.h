#pragma once

#include <functional>

class QClipboard;

// The system clipboard may be busy for a moment while another program holds
// it: a few tries, spaced by a short wait in which events keep being
// processed, before giving up.

inline constexpr int ClipboardAttempts = 3;
inline constexpr int ClipboardRetryWaitMs = 500;

// One try at using the clipboard; false or a throw counts as a failure.
using TClipboardAttempt = std::function<bool(QClipboard& clipboard)>;

// Runs the attempt until it succeeds, at most three times, waiting after
// each failure (the last one included). False when every try failed or no
// GUI application runs.
bool OpenClipboardWithRetry(const TClipboardAttempt& attempt, int waitMs = ClipboardRetryWaitMs);
// Whether the clipboard can be reached, with the same tries.
bool OpenClipboardWithRetry();
