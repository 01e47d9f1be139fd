#pragma once

namespace platform
{
// Whether the system's MIDI device layer is there to be asked for ports. On Linux that is the ALSA
// sequencer; without it a port listing finds nothing and only prints ALSA's own failure.
bool MidiDevicesAvailable();
} // namespace platform
