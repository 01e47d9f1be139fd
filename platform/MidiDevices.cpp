/*
 * Looks for ALSA's sequencer node on Linux, a failed look counting as absent; elsewhere answers
 * true.
 */
#include "platform/MidiDevices.h"

#include <filesystem>
#include <system_error>

namespace platform
{
bool MidiDevicesAvailable()
{
#if defined(__linux__)
    std::error_code error;
    return std::filesystem::exists("/dev/snd/seq", error);
#else
    return true;
#endif
}
} // namespace platform
