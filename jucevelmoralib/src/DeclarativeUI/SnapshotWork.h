#pragma once

// Snapshots (and captures) that wait for the next paint of their view: noted by whoever asks for one, so that a
// view walks its components for them only while some wait. Message thread only.

#include <functional>

namespace JuceVelmoraLib::DeclarativeUI
{
class SmartComponent;

// The component's snapshot waits; waits tells whether it still does (by default: it paints from its snapshot and
// the snapshot is dirty). Noting a component again replaces its test.
void NoteSnapshotWork(SmartComponent& component, std::function<bool()> waits = {});
// Whether a noted component still waits; those that went or were served are forgotten.
bool HasSnapshotWork();
} // namespace JuceVelmoraLib::DeclarativeUI
