#pragma once

// The question an AVI export asks when the project has no compression
// choice yet: the user interface installs the dialog that answers it at
// start-up; tests install their own.

#include "platform/avi_compress_options.h"

class IAviCodecChooser
{
public:
    virtual ~IAviCodecChooser() = default;
    // Lets the user pick the coder, starting from options; false when cancelled
    // (options are then left as they were).
    virtual bool chooseCompression(TAviCompressOptions& options) = 0;
};

// Not owned; null uninstalls. Without a chooser exports are uncompressed.
void SetAviCodecChooser(IAviCodecChooser* chooser);
IAviCodecChooser* InstalledAviCodecChooser();
