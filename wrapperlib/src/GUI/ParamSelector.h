#pragma once
// The label of one mapping source: it shows the parameter the source drives, draws an optional drop-down
// arrow and, on a click, offers the source's destinations, "-" and "Assign" in a menu; a selector standing
// for a macro opens the macro panel on it instead. The mapping manager keeps its text and flags.
#include "wrapperlib/src/Macros/IParamSelectorWidget.h"

#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
}

namespace WrapperLib
{
class ParamMappingMgr;

struct ParamSelectorSettings
{
    std::string mSourceName;
    bool mShowPopup = true;
    int32_t mMappingIndex = -1;
    int32_t mIndirection = 0;
    bool mShowPrefix = false;
    uint32_t mArrowColour = 0x00FFFFFFu;
};

class ParamSelector : public JuceVelmoraLib::DeclarativeUI::SmartComponent, public IParamSelectorWidget
{
public:
    // The element "param-selector"; the builder's root must be the plug-in's view component.
    static ParamSelector* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                 ParamMappingMgr& manager, JuceVelmoraLib::DeclarativeUI::SShared& context);

    ParamSelector(const std::string& name, ParamMappingMgr& manager, const ParamSelectorSettings& settings);
    ~ParamSelector() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintOverlay(juce::Graphics& g) override;
    void LayoutChildren() override;

    // Sets the text "-" and unmaps the selector's entry.
    void Reset();

    // ---- IParamSelectorWidget ----
    void SetSelectorText(const std::string& text) override;
    int GetMappingIndex() const override { return mSettings.mMappingIndex; }
    bool ShowsPrefix() const override { return mSettings.mShowPrefix; }
    bool IsDefined() const override { return mDefined; }
    void SetDefined(bool defined) override { mDefined = defined; }
    bool IsClickable() const override { return mClickable; }
    void SetInterceptsClicks(bool intercepts) override { setInterceptsMouseClicks(intercepts, intercepts); }
    void Emit(Signal signal, int value) override;

    const ParamSelectorSettings& GetSettings() const { return mSettings; }
    const juce::Path& GetArrow() const { return mArrow; }

private:
    void OnMenuResult(int result, const std::string& pressedText, const std::vector<std::string>& names,
                      const std::vector<std::string>& texts);

    JuceVelmoraLib::DeclarativeUI::Signal<void(int)> mSetParamDefined;
    JuceVelmoraLib::DeclarativeUI::Signal<void(int)> mSetAssociatedMacroDefined;
    JuceVelmoraLib::DeclarativeUI::Signal<void(int)> mSetNbDiscretizationSteps;
    JuceVelmoraLib::DeclarativeUI::Signal<void(int)> mSetBipolar;
    JuceVelmoraLib::DeclarativeUI::Signal<void(int)> mEnableClick;
    ParamMappingMgr& mManager;
    ParamSelectorSettings mSettings;
    bool mDefined = true;
    bool mClickable = true;
    juce::Path mArrow;
};
} // namespace WrapperLib
