#pragma once

// TFrameConverter: a frame of 0 and 1 pixels and a boolean map, each into the
// other, so that frame operations can run on selection masks.

class TBooleanMap;
class TFrame;

class TFrameConverter
{
public:
    // The map takes the frame's size (old contents dropped); a bit is set
    // where the pixel is not 0. False (map 0 x 0) when it cannot be sized.
    static bool toBooleanMap(const TFrame& frame, TBooleanMap& booleanMap);
    // The frame takes the map's size; a pixel is 1 where the bit is set, else
    // 0. False (frame 0 x 0) when it cannot be sized.
    static bool fromBooleanMap(TFrame& frame, const TBooleanMap& booleanMap);
};
