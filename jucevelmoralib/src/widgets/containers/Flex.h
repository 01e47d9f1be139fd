#pragma once

// A container that lays its named children out with the toolkit's flex box, in a row ("flex-horizontal") or a
// column ("flex-vertical"), and can size itself along one axis to hold them, at once or with an eased
// animation on its own timer. It hears about its children through a listener and lays out again when one is
// resized, shown, hidden or destroyed.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <string>

namespace JuceVelmoraLib
{
struct BasicShared;
}

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
class IRootView;

class Flex : public SmartComponent, public juce::Timer
{
public:
    // Directions and wraps as the toolkit numbers them.
    enum Direction : int
    {
        Row = 0,
        RowReverse = 1,
        Column = 2,
        ColumnReverse = 3
    };
    enum Wrap : int
    {
        NoWrap = 0,
        WrapLines = 1,
        WrapReverse = 2
    };
    // The justify-content value the toolkit lacks; laid out here.
    static constexpr int kSpaceEvenly = 5;
    static constexpr int kMeasuringLength = 100000;

    // The two flags the axis rule derives from a direction and a wrap.
    struct AxisRule
    {
        bool mMeasureFromLastItem = true;
        bool mLengthAxisVertical = false;
    };
    static AxisRule FlexAxisRule(int direction, int wrap);

    explicit Flex(const std::string& name);
    ~Flex() override;

    static Flex* Create(const rapidxml::xml_node<char>* element, const std::string& name, SShared& context,
                        bool horizontal);
    void ReadAttributes(const rapidxml::xml_node<char>* element, SShared& context,
                        const rapidxml::xml_node<char>* style, bool horizontal);

    const AttributeTable& GetAttributeTable() const override;
    bool IsFlexContainer() const override { return true; }

    virtual void UpdateLayout();
    void SetContentLength(int length);
    void timerCallback() override;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void InitAsynchronouslyAtTheEnd() override;
    void LayoutChildren() override;
    void setVisible(bool shouldBeVisible) override;
    void ShowingChanged(bool showing) override;
    void UpdateAfterScaleChange() override;
    void AddNamedChild(SmartComponent* child) override;
    void RemoveNamedChild(SmartComponent* child) override;
    SmartComponent* RemoveNamedChildByName(const std::string& name) override;
    void DeleteNamedChild(SmartComponent* child) override;
    void ClearNamedChildren() override;

    // Setters that keep the toolkit's flex box in step.
    void SetDirection(int direction);
    void SetWrap(int wrap);
    void SetJustifyContent(int value);
    void SetAlignContent(int value);
    void SetAlignItems(int value);
    int GetDirection() const { return mDirection; }
    int GetWrap() const { return mWrap; }
    int GetJustifyContent() const { return mJustifyContent; }
    int GetAlignContent() const { return mAlignContent; }
    int GetAlignItems() const { return mAlignItems; }
    bool IsColumn() const { return mDirection == Column || mDirection == ColumnReverse; }
    bool IsAnimating() const { return mAnimating; }
    bool IsInitialised() const { return mInitialised; }
    // Marks the container built without a builder (code-made containers).
    void MarkInitialised() { mInitialised = true; }
    // The GUI's root view, whose resolution switch sets lengths at once; null animates never.
    void SetRootView(IRootView* root) { mRootView = root; }

    // Milliseconds of a steady clock; tests replace it.
    std::function<std::int64_t()> mClock;

    bool mIgnoreVisibleState = false;
    bool mIgnoreOwnVisibleState = false;
    bool mForceScaleResize = true;
    bool mChildrenTakeFullWidth = false;
    bool mChildrenTakeFullHeight = false;
    // A child recorded as wide (high) as the container gets the container's width (height).
    bool mFullSizeFromRelative = true;
    bool mAdaptToChildrenLength = false;
    bool mAnimateResize = false;
    int mAnimationDurationMs = 500;
    int mAnimationFramesPerSecond = 1000;
    int mEasingType = 2;

protected:
    // Stops a running animation (flag and timer).
    void StopAnimation();
    // Lays out again after a child's change; the child hooks of the listener end here.
    virtual void OnChildResized(SmartComponent* child);
    virtual void OnChildShowingChanged(SmartComponent* child);
    virtual void OnChildDestroyed(SmartComponent* child);

private:
    class ChildListener : public ISmartComponentListener
    {
    public:
        ChildListener(Flex& owner, const std::string& name) : ISmartComponentListener(name), mOwner(owner) {}
        void onComponentResized(SmartComponent* component) override;
        void onShowingChanged(SmartComponent* component, bool showing) override;
        void onComponentBeingDeleted(SmartComponent* component) override;

    private:
        Flex& mOwner;
    };

    juce::FlexItem MakeFlexItem(const NamedChild& record) const;
    int GetChildWidth(const NamedChild& record) const;
    int GetChildHeight(const NamedChild& record) const;
    float ChildScale(const SmartComponent& child) const;
    int ComputeContentLength() const;
    void ApplySpaceEvenly();
    void ApplyAxisRule() { mAxis = FlexAxisRule(mDirection, mWrap); }
    int CurrentLength() const { return mAxis.mLengthAxisVertical ? getHeight() : getWidth(); }

    ChildListener mListener;
    juce::FlexBox mFlexBox;
    int mDirection = Row;
    int mWrap = NoWrap;
    int mJustifyContent = 0;
    int mAlignContent = 1;
    int mAlignItems = 1;
    AxisRule mAxis;
    bool mInitialised = false;
    bool mInLayout = false;
    bool mAnimating = false;
    double mProgress = 0.0;
    double mRate = 0.0;
    int mStartLength = 0;
    int mTargetLength = 0;
    int mDelta = 0;
    std::int64_t mLastTick = 0;
    bool mGrowing = false;
    IRootView* mRootView = nullptr;
};
} // namespace JuceVelmoraLib::DeclarativeUI
