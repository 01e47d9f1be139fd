#pragma once

// Tabbed groups whose pages are one component each: the sliding group slides the page its parameter selects in
// while the previous one slides out, with easing and a motion blur on blurable components; the resizable groups
// fit a base component (the frame around the pages) to the active page. GUI thread only.

#include "jucevelmoralib/src/Utils/Easing.h"
#include "jucevelmoralib/src/actions/TabbedGroup.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class SlidingTabbedGroupControlled : public TabbedGroupControlled, public juce::Timer
{
public:
    // Throws CException without a "default" child carrying "param".
    static std::unique_ptr<SlidingTabbedGroupControlled> Create(const Node* element, const std::string& name,
                                                                DeclarativeUI::SShared& context);
    SlidingTabbedGroupControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 std::int32_t paramId);
    ~SlidingTabbedGroupControlled() override;

    void InitFromXML(const Node* element, const std::string& name, DeclarativeUI::SShared& context) override;
    void SetActive(int index, bool byClick) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void onAllGUILoaded() override;
    void timerCallback() override;

    int GetFrameCount() const { return mFrameCount; }
    int GetCurrentIndex() const { return mCurrentIndex; }
    int GetTargetIndex() const { return mTargetIndex; }
    bool GetDirection() const { return mDirection; }
    static constexpr int kFrameInterval = 50;

private:
    DeclarativeUI::SmartComponent* FirstComponent(int page) const;
    void ClearBlur(DeclarativeUI::SmartComponent* component) const;
    // The end of a slide: blur cleared, the end signals, the old page hidden and the new one shown.
    void FinishSlide(DeclarativeUI::SmartComponent* from, DeclarativeUI::SmartComponent* to);

    int mDuration = 0;
    int mFrameCount = 1;
    EasingType mEasing = EasingType::Linear;
    int mCurrentIndex = 0;
    int mTargetIndex = 0;
    int mFrame = 0;
    float mLastEased = 0.0f;
    bool mDirection = true;
    bool mShown = false;
    bool mCircularOrder = false;
    bool mHorizontalSliding = false;
    bool mEndSignalled = false;
};

class ResizableTabbedGroupBase
{
public:
    enum : int
    {
        kWidthFollows = 1,
        kHeightFollows = 2
    };

    explicit ResizableTabbedGroupBase(DeclarativeUI::ISmartComponentListener& owner) : mOwner(owner) {}
    virtual ~ResizableTabbedGroupBase();

    // Reads "base-component", "base-w", "base-h" and "resize-flags".
    void InitResizingFromXML(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);
    // A width or height of 0 or less takes the component's own.
    virtual void SetBaseComponent(DeclarativeUI::SmartComponent* component, int width, int height);
    void ResizeBase(DeclarativeUI::SmartComponent* page);

protected:
    // The page component whose resizes move the base: the visible off component, else the first page whose
    // first component is visible.
    static DeclarativeUI::SmartComponent* ReferenceComponent(const std::vector<TabbedGroupPage>& pages,
                                                             DeclarativeUI::SmartComponent* off);
    static DeclarativeUI::SmartComponent* FirstComponentOf(const std::vector<TabbedGroupPage>& pages, size_t index);
    // True when the component was the base and is forgotten.
    bool ForgetBase(DeclarativeUI::SmartComponent* component);
    static void CheckOneComponentPerPage(const std::vector<TabbedGroupPage>& pages, const std::string& name);

    DeclarativeUI::ISmartComponentListener& mOwner;
    DeclarativeUI::SmartComponent* mBase = nullptr;
    int mBaseWidth = 0;
    int mBaseHeight = 0;
    int mResizeFlags = kHeightFollows;
    DeclarativeUI::SmartComponent* mFitted = nullptr;
};

class ResizableTabbedGroup : public TabbedGroup, public ResizableTabbedGroupBase
{
public:
    // "resizable_tabbed_group": a controlled group when a "default" child carries "param", else a plain one.
    static std::unique_ptr<TabbedGroup> Create(const Node* element, const std::string& name,
                                               DeclarativeUI::SShared& context);
    explicit ResizableTabbedGroup(const std::string& name);

    void SetActive(int index, bool byClick) override;
    void SetSinglePageState(bool on) override;
    void onComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    void onAllGUILoaded() override;

protected:
    void AfterClickActivation(int index) override;
};

class ResizableTabbedGroupControlled : public TabbedGroupControlled, public ResizableTabbedGroupBase
{
public:
    ResizableTabbedGroupControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   std::int32_t paramId);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void onComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

protected:
    void AfterClickActivation(int index) override;
    void FitToIndex(int index);
};
} // namespace JuceVelmoraLib
