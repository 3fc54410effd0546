#pragma once

#include <QCursor>

#include <cstdint>
#include <functional>
#include <optional>

// The program's own mouse cursors by number (1 to 59); canvas views and tools
// show them by number. A cursor can be registered ready made or as the way to
// make it, which runs the first time the cursor is asked for: most are never
// shown in a session. User-interface thread only.

inline constexpr int32_t ProgramCursorCount = 59;

using TProgramCursorMaker = std::function<QCursor()>;

// Replaces the cursor of the number; numbers outside 1..59 are ignored.
void RegisterProgramCursor(int32_t number, const QCursor& cursor);
void RegisterProgramCursorMaker(int32_t number, TProgramCursorMaker maker);
// None until the number was registered.
std::optional<QCursor> ProgramCursor(int32_t number);
// Made or still to be made.
int32_t RegisteredProgramCursorCount();
void ClearProgramCursors();
