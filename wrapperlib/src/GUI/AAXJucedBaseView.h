#pragma once

// The editor view inside the AAX wrapper: the plain editor view that also reports presses, drags and releases
// on parameter-bound widgets to the wrapper's host, through the gesture hook the wrapper sets in its
// AAXHostNotifier base while the editor is open.

#include "platform/aax/AaxHostNotifier.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"

namespace WrapperLib
{
class AAXJucedBaseView : public JucedBaseView, public AAXHostNotifier
{
public:
    AAXJucedBaseView(Steinberg::Vst::EditController* controller, Steinberg::ViewRect* rect,
                     JuceVelmoraLib::DeclarativeUI::UIBuilder* builder, JuceVelmoraLib::DeclarativeUI::ViewComp* root,
                     bool guiLoaded);
    ~AAXJucedBaseView() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    // A new root (a rebuilt GUI) gets this view as its mouse listener.
    void childrenChanged() override;

    // The first bound parameter id of a parameter-bound component; -1 for any other component.
    static int32_t GestureParamId(const juce::Component* component);

private:
    void Report(const juce::MouseEvent& e, int32_t kind);
    void ListenToRoot();

    juce::Component::SafePointer<juce::Component> mListenedRoot;
};
} // namespace WrapperLib
