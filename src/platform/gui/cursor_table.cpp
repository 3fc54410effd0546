/*
 * Keeps one slot per cursor number in a static array; a slot holds either a finished cursor or the
 * function that makes it. Registering overwrites the slot, and the first lookup turns the function
 * into a cursor.
 */
#include "platform/gui/cursor_table.h"

#include <array>
#include <utility>

namespace {

struct TCursorEntry
{
    std::optional<QCursor> cursor;
    TProgramCursorMaker maker;
};

std::array<TCursorEntry, ProgramCursorCount>& Cursors()
{
    static std::array<TCursorEntry, ProgramCursorCount> cursors;
    return cursors;
}

bool IsProgramCursorNumber(int32_t number)
{
    return number >= 1 && number <= ProgramCursorCount;
}

TCursorEntry& EntryOf(int32_t number)
{
    // Numbers start at 1 and the array at 0, so 59 lands in slot 58; callers check the range
    // first.
    return Cursors()[static_cast<size_t>(number - 1)];
}

} // namespace

void RegisterProgramCursor(int32_t number, const QCursor& cursor)
{
    if (IsProgramCursorNumber(number))
        EntryOf(number) = {cursor, {}};
}

void RegisterProgramCursorMaker(int32_t number, TProgramCursorMaker maker)
{
    if (IsProgramCursorNumber(number) && maker)
        EntryOf(number) = {std::nullopt, std::move(maker)};
}

std::optional<QCursor> ProgramCursor(int32_t number)
{
    if (!IsProgramCursorNumber(number))
        return std::nullopt;
    TCursorEntry& entry = EntryOf(number);
    if (!entry.cursor && entry.maker) {
        // The maker is dropped only after it has returned; one that throws stays and runs again at
        // the next lookup.
        entry.cursor = entry.maker();
        entry.maker = {};
    }
    return entry.cursor;
}

int32_t RegisteredProgramCursorCount()
{
    int32_t count = 0;
    for (const TCursorEntry& entry : Cursors())
        count += entry.cursor.has_value() || entry.maker ? 1 : 0;
    return count;
}

void ClearProgramCursors()
{
    for (TCursorEntry& entry : Cursors())
        entry = {};
}
