#pragma once

#include <QCursor>

#include <cstdint>
#include <optional>

// The program's own mouse cursors by number (1 to 59), made at start-up from
// the cursor image strip; canvas views and tools show them by number.
// User-interface thread only.

inline constexpr int32_t ProgramCursorCount = 59;

// Replaces the cursor of the number; numbers outside 1..59 are ignored.
void RegisterProgramCursor(int32_t number, const QCursor& cursor);
// None until the number was registered.
std::optional<QCursor> ProgramCursor(int32_t number);
int32_t RegisteredProgramCursorCount();
void ClearProgramCursors();
