#pragma once

// The "pianoruler" element: the vertical key strip beside a tall piano roll in a zoomable container. It shows
// a range of MIDI notes as white and black keys with octave labels, highlights the note given through
// "SetHoveredNote", scrolls the container by vertical drags and zooms it by horizontal ones.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace JuceVelmoraLib
{
class ZoomableComponent;

class PianoRuler : public DeclarativeUI::SmartComponent
{
public:
    explicit PianoRuler(const std::string& name);

    void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              BasicShared& context) override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    bool CreateSlot(const std::string& name) override;
    void PaintComponent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void LayoutChildren() override;

    void SetHoveredNote(int note);
    int GetHoveredNote() const { return mHoveredNote; }
    int GetMinimumNote() const { return mMinimumNote; }
    int GetNoteCount() const { return mNoteCount; }
    ZoomableComponent* GetZoomable() const { return mZoomable; }

private:
    std::string mZoomableName;
    ZoomableComponent* mZoomable = nullptr;
    int mMinimumNote = 0;
    int mNoteCount = 128;
    juce::Point<int> mLastPoint;
    float mMaxZoom = 4.0f;
    int mHoveredNote = -1;
    juce::Colour mWhiteKeys {0xFFFFFFFFu};
    juce::Colour mBlackKeys {0xFF000000u};
};
} // namespace JuceVelmoraLib
