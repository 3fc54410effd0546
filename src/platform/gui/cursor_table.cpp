#include "platform/gui/cursor_table.h"

#include <array>

namespace {

std::array<std::optional<QCursor>, ProgramCursorCount>& Cursors()
{
    static std::array<std::optional<QCursor>, ProgramCursorCount> cursors;
    return cursors;
}

bool IsProgramCursorNumber(int32_t number)
{
    return number >= 1 && number <= ProgramCursorCount;
}

} // namespace

void RegisterProgramCursor(int32_t number, const QCursor& cursor)
{
    if (IsProgramCursorNumber(number))
        Cursors()[static_cast<size_t>(number - 1)] = cursor;
}

std::optional<QCursor> ProgramCursor(int32_t number)
{
    return IsProgramCursorNumber(number) ? Cursors()[static_cast<size_t>(number - 1)] : std::nullopt;
}

int32_t RegisteredProgramCursorCount()
{
    int32_t count = 0;
    for (const auto& cursor : Cursors())
        count += cursor.has_value() ? 1 : 0;
    return count;
}

void ClearProgramCursors()
{
    for (auto& cursor : Cursors())
        cursor.reset();
}
