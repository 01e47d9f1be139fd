#pragma once

#include <juce_graphics/juce_graphics.h>

namespace JuceVelmoraLib
{
namespace SoftwareRendering
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;

// The renderer's state stack is protected; a pointer to it taken through a derived class reads it.
struct StateAccess : juce::LowLevelGraphicsSoftwareRenderer
{
    static constexpr auto kStack = &StateAccess::stack;
};

// The current saved state of a software renderer's context, or null under any other renderer.
inline SavedState* StateOf(juce::Graphics& g)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    return renderer == nullptr ? nullptr : (renderer->*StateAccess::kStack).operator->();
}
} // namespace SoftwareRendering
} // namespace JuceVelmoraLib
