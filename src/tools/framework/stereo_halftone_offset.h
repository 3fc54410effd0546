#pragma once

// Lines the halftone pattern up with the shifted half of a stereo image for
// as long as it lives; without paint-mode settings it does nothing.

#include <cstdint>
#include <vector>

class TPaintModeSettings;
struct TStereoDrawSettings;

class TStereoHalftoneOffset
{
public:
    TStereoHalftoneOffset(const TStereoDrawSettings& settings, const std::vector<int32_t>& stereoDrawingShiftValues);
    ~TStereoHalftoneOffset();
    TStereoHalftoneOffset(const TStereoHalftoneOffset&) = delete;
    TStereoHalftoneOffset& operator=(const TStereoHalftoneOffset&) = delete;

private:
    TPaintModeSettings* FSettings;
};
