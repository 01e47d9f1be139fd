// The VST3 preset files made of the factory presets: the header, the component's chunk and the chunk list.
#include "tools/presets/VstPresetFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Builds the number from its lowest byte up, for at most eight bytes. The cast to uint8_t comes
// first because a plain char of 0x80 or more may be negative and would fill the upper bits with
// ones.
uint64_t LittleEndian(const std::string& bytes, size_t at, size_t count)
{
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}
} // namespace

TEST(VstPresetFile, HoldsTheComponentStateBetweenItsHeaderAndItsChunkList)
{
    std::array<uint8_t, 16> id {};
    for (size_t i = 0; i < id.size(); ++i)
        id[i] = static_cast<uint8_t>(0xA0 + i);
    EXPECT_EQ(presets::VstPresetClassIdText(id), "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");

    // Twelve bytes with a zero in the middle: code that treated the state as a C string would cut
    // it to six.
    const std::string state("preset\0bytes", 12);
    const std::string file = presets::BuildVstPreset(id, state);
    // With 12 bytes of state the list starts at 48 + 12 = 60 and the file ends at 88.
    ASSERT_EQ(file.size(), 48u + state.size() + 4 + 4 + 20);
    EXPECT_EQ(file.substr(0, 4), "VST3");
    EXPECT_EQ(LittleEndian(file, 4, 4), 1u) << "format version";
    EXPECT_EQ(file.substr(8, 32), "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
    const uint64_t list = LittleEndian(file, 40, 8);
    EXPECT_EQ(list, 48u + state.size());
    EXPECT_EQ(file.substr(48, state.size()), state);
    EXPECT_EQ(file.substr(list, 4), "List");
    EXPECT_EQ(LittleEndian(file, list + 4, 4), 1u) << "one chunk";
    EXPECT_EQ(file.substr(list + 8, 4), "Comp");
    EXPECT_EQ(LittleEndian(file, list + 12, 8), 48u) << "the chunk's offset";
    EXPECT_EQ(LittleEndian(file, list + 20, 8), state.size()) << "the chunk's size";
}
