#pragma once

// A target for presets dragged out of a preset list: a drop of one preset emits "SlotToLoad" with its file
// path and the component's slot; a drag over it paints its drag colour and marks the drop groups around it;
// the start of any preset drag flashes the drag colour and fades it out. A drag-only component takes no drop
// and only reports that a drag entered it.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Preset/IPresetDragSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class DropPresetComponent : public DeclarativeUI::SmartComponent, public juce::DragAndDropTarget, public juce::Timer
{
public:
    DropPresetComponent(const std::string& name, int slot, bool dragOnly);
    ~DropPresetComponent() override;

    // The "droppresetcomponent" element; a "slot" that is no number throws.
    static DropPresetComponent* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void PaintOverlay(juce::Graphics& g) override;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    void timerCallback() override;

    juce::Colour GetHighlightColour() const { return mHighlightColour; }
    bool IsDragOnly() const { return mDragOnly; }
    juce::Colour mDragColour {kUnsetColour};

private:
    int mSlot = 0;
    uint32_t mFadeStep = 10;
    bool mDropEnabled = true;
    bool mDragOnly = false;
    juce::Colour mNormalColour {kUnsetColour};
    juce::Colour mHighlightColour {kUnsetColour};
    DeclarativeUI::Signal<void(const std::string&, int32_t)> mSlotToLoad;
    DeclarativeUI::Signal<void(int32_t)> mDragEnteredOnDragOnly;
    DeclarativeUI::Signal<void()> mDragEnter;
    DeclarativeUI::Signal<void()> mDragExit;
    DeclarativeUI::Signal<void(int32_t)> mDragIsOver;
};
} // namespace JuceVelmoraLib
