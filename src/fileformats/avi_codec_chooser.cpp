/*
 * Keeps one program-wide chooser pointer, null until set, which callers must test.
 */
#include "fileformats/avi_codec_chooser.h"

namespace {

IAviCodecChooser* Chooser = nullptr;

} // namespace

void SetAviCodecChooser(IAviCodecChooser* chooser)
{
    Chooser = chooser;
}

IAviCodecChooser* InstalledAviCodecChooser()
{
    return Chooser;
}
