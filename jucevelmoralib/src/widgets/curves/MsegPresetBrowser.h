#pragma once

// The MSEG preset browser ("msegpresetbrowser"): the factory presets of a local preset manager as a row of
// preset buttons placed in fewer or as many slots, with two scroll buttons. A click on a preset button loads
// that preset into the target a parameter chooses, as one undo step, and emits "PresetLoaded".

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/widgets/curves/LocalPresetManager.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class MessagePopup;

namespace DeclarativeUI
{
class SShared;
}

class MsegPresetBrowser : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::IViewControlled,
                          public DeclarativeUI::ISmartComponentListener,
                          public LocalPresetManager::GuiHandler
{
public:
    static constexpr const char* kUndoName = "MSEG Envelope : Preset Load";

    static MsegPresetBrowser* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                     DeclarativeUI::SShared& context);
    MsegPresetBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      std::int32_t paramId);
    ~MsegPresetBrowser() override;

    // Throws CException without a scroll button.
    void UpdateAfterChildrenLoading() override;
    // Throws CException without a manager or when the buttons and the factory presets differ in number.
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    void LayoutButtons();
    void LoadPresetOfButton(size_t index);

    std::vector<DeclarativeUI::SmartComponent*> mSlots;
    DeclarativeUI::SmartComponent* mLeftButton = nullptr;
    DeclarativeUI::SmartComponent* mRightButton = nullptr;
    std::vector<DeclarativeUI::SmartComponent*> mPresetButtons;
    MessagePopup* mMessagePopup = nullptr;
    unsigned mScrollOffset = 0;
    int mTargetId = 0;
    int mScrollStep = 1;
    bool mIndexAtZero = false;
    DeclarativeUI::Signal<void()> mPresetLoadedSignal;

private:
    void StopWatchingAll();
};
} // namespace JuceVelmoraLib
