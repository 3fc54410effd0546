/*
 * Holds one shared dialogs pointer, null until set, which callers must check before use.
 */
#include "fileformats/sprite_sheet_dialogs.h"

namespace {

ISpriteSheetDialogs* InstalledDialogs = nullptr;

} // namespace

void SetSpriteSheetDialogs(ISpriteSheetDialogs* dialogs)
{
    InstalledDialogs = dialogs;
}

ISpriteSheetDialogs* SpriteSheetDialogs()
{
    return InstalledDialogs;
}
