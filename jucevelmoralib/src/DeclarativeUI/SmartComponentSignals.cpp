#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

namespace JuceVelmoraLib::DeclarativeUI
{
void SmartComponent::EmitVoid(BuiltInSignal) {}
void SmartComponent::EmitInt(BuiltInSignal, int) {}
void SmartComponent::EmitString(BuiltInSignal, const std::string&) {}

void SmartComponent::EmitVisibilitySignals(bool visible, bool wasVisible)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    EmitInt(BuiltInSignal::VisibilityChanged, visible ? 1 : 0);
    if (self == nullptr)
        return;
    if (visible)
    {
        EmitVoid(BuiltInSignal::IsVisible);
        if (self != nullptr && !wasVisible)
            EmitVoid(BuiltInSignal::SwitchToVisible);
    }
    else
    {
        EmitVoid(BuiltInSignal::IsNotVisible);
        if (self != nullptr && wasVisible)
            EmitVoid(BuiltInSignal::SwitchToNotVisible);
    }
}
} // namespace JuceVelmoraLib::DeclarativeUI
