// The screen-reader switch's state file: the bytes as "AccessibilityState.txt". The switch reads on exactly
// when the first line of the file's first 16 bytes is "1", and a state stored from that reading reads back the
// same.
#include "tools/fuzz/FuzzScratch.h"

#include "wrapperlib/src/VST3/ControllerAccessibility.h"

#include <algorithm>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path path = fuzz::WriteInput("Velmora/AccessibilityState.txt", data, size);
    WrapperLib::ControllerAccessibility accessibility;
    accessibility.SetStateFile(path.string());
    const std::optional<bool> read = accessibility.ReadState();
    if (!read)
        fuzz::Fail("a regular state file was not read");
    const std::string_view head(reinterpret_cast<const char*>(data), std::min<size_t>(size, 16));
    if (*read != (head.substr(0, head.find_first_of("\r\n")) == "1"))
        fuzz::Fail("the switch reads otherwise than the file's first line says");
    accessibility.StoreState(*read);
    if (accessibility.ReadState() != read)
        fuzz::Fail("a stored state reads back otherwise");
    return 0;
}
