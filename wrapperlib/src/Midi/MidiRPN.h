#pragma once
// The bytes of an RPN or NRPN message as its controllers bring them (101/100 or 99/98 for the number,
// 6 and 38 for the value), and the message they make once all four are there.
#include <cstdint>

namespace WrapperLib
{
struct MidiRPNMessage
{
    uint16_t mParamNumber = 0;
    uint16_t mValue = 0;
    bool mIsNrpn = false;
    int32_t mChannel = 0;
    // The other fields mean nothing when false.
    bool mValid = false;
};

class MidiRPN
{
public:
    // A byte of 0x80 or more has not been received.
    static constexpr uint8_t kUnset = 0xFF;

    virtual ~MidiRPN() = default;

    // The message when all four bytes are there, which are then consumed; invalid otherwise.
    MidiRPNMessage BuildMessage();

    uint8_t mParamMsb = 0;
    uint8_t mParamLsb = 0;
    uint8_t mDataMsb = 0;
    uint8_t mDataLsb = 0;
    int32_t mChannel = 0;
    bool mIsNrpn = false;
};
} // namespace WrapperLib
