/*
 * Connects a parameter-bound view to MIDI learn at two points, the mouse press and the end of
 * painting. Both functions first check that the view has something bound, and keep no state of
 * their own.
 */
#include "jucevelmoralib/src/DeclarativeUI/MidiLearnHooks.h"

#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"

namespace JuceVelmoraLib::MidiLearnHooks
{
bool PressTakenByParameter(DeclarativeUI::IViewControlled& view, const juce::MouseEvent& e)
{
    if (!view.HasControllers())
        return false;
    return view.GetParamController(-1).HandleMouseDown(e.mods.isPopupMenu(), false);
}

bool PaintOverlay(DeclarativeUI::IViewControlled& view, juce::Graphics& g, const juce::Image& image,
                  juce::Rectangle<float> area, const juce::Path* shape)
{
    // The empty check comes first, so no record is requested without entries. DrawMidiLearnFrame
    // also sets the fill colour used below.
    if (view.GetEntries().empty() || !view.GetMidiAssignable(view.GetCurrentParamId()).DrawMidiLearnFrame(g))
        return false;
    // The last argument fills the image's alpha with the current colour, so the overlay follows
    // the picture's outline.
    if (image.isValid() && !VelmoraImageManager::IsFullyTransparent(image))
        g.drawImage(image, area, juce::RectanglePlacement::stretchToFit, true);
    else if (shape != nullptr)
    {
        if (!shape->isEmpty() && !g.getClipBounds().isEmpty())
            g.fillPath(*shape);
    }
    else
        g.fillRect(area);
    return true;
}
} // namespace JuceVelmoraLib::MidiLearnHooks
