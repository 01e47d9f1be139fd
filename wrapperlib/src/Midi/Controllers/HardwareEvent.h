#pragma once
// The event the hardware output manager offers to a keyboard's screen tree: a kind and that kind's fields.
#include <cstdint>
#include <string_view>

namespace WrapperLib
{
struct HardwareEvent
{
    enum Kind : int32_t
    {
        kButton = 1,
        kEncoderTurn = 2,
        kEncoderPress = 3,
        kBackKey = 4,
        kTooltip = 5,
        kSplitPoint = 6,
        kTransposeOrOctave = 7,
        kSoftConnect = 8,
    };

    int32_t kind = 0;
    // kButton: the screen button (0 to 3) and 1 pressed, 0 released.
    int32_t buttonIndex = 0;
    uint8_t pressed = 0;
    // kEncoderTurn.
    int32_t steps = 0;
    float value = 0.0f;
    // kEncoderPress: true when pressed.
    bool encoderPressed = false;
    // kBackKey: 1 down, 0 up.
    int32_t backPressed = 0;
    // kTooltip. The views point into strings that live until the dispatch returns.
    bool absolute = true;
    std::string_view name;
    std::string_view valueText;
    uint8_t value127 = 0;
    // kSplitPoint: 128 and above is no note.
    uint8_t note = 0;
    bool on = false;
    // kTransposeOrOctave (valueText above holds the value's text).
    int32_t part = 0;
    bool transpose = false;
    int32_t transposeValue = 0;
};
} // namespace WrapperLib
