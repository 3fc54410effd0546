/*
 * Turns a frame into a boolean map row by row through a byte buffer, and leaves the opposite
 * direction to the frame's own assign.
 */
#include "model/image/frame_converter.h"

#include <vector>

#include "base/boolean_map.h"
#include "model/image/frame.h"

bool TFrameConverter::toBooleanMap(const TFrame& frame, TBooleanMap& booleanMap)
{
    if (!booleanMap.resize(frame.width(), frame.height(), false))
        return false;
    // One buffer of the frame's width serves every row in turn.
    std::vector<uint8_t> row(static_cast<size_t>(frame.width()));
    for (int32_t y = 0; y < frame.height(); ++y) {
        frame.getPixels(0, y, row.data(), frame.width());
        booleanMap.setAsBytes(0, y, frame.width(), row.data());
    }
    return true;
}

bool TFrameConverter::fromBooleanMap(TFrame& frame, const TBooleanMap& booleanMap)
{
    return frame.assign(booleanMap);
}
