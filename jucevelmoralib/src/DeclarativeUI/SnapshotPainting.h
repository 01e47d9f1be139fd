#pragma once

// Painting a component from a picture of itself while something moves or resizes it.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/SnapshotWork.h"

namespace JuceVelmoraLib::DeclarativeUI
{
// Paints from a snapshot taken now (true), or normally again (false); repaints.
inline void PaintFromSnapshot(SmartComponent& component, bool on)
{
    component.mSnapshotActive = false;
    component.mSnapshot = on ? component.CreateSnapshot() : juce::Image();
    component.mSnapshotActive = component.mSnapshot.isValid();
    NoteSnapshotWork(component);
    component.repaint();
}
} // namespace JuceVelmoraLib::DeclarativeUI
