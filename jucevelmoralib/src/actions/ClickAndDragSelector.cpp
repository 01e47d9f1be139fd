#include "jucevelmoralib/src/actions/ClickAndDragSelector.h"

#include "jucevelmoralib/src/Attributes/AttributeTable.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/Slider.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;
using Node = rapidxml::xml_node<char>;

namespace
{
// A child takes part only when its click comes on the press: classic sliders always, buttons and template
// sliders by their "istrigonmousedown".
bool TriggersOnPress(const SmartComponent& component)
{
    return component.GetClickOnMouseDown();
}

void SetShowsInMessageBar(juce::Component* component, bool on)
{
    if (auto* view = dynamic_cast<DeclarativeUI::IViewControlled*>(component))
        view->mShowsTooltip = on;
}

template <class T>
void AppendOnce(std::vector<juce::Component::SafePointer<T>>& list, T* item)
{
    if (std::none_of(list.begin(), list.end(), [item](const auto& p) { return p.getComponent() == item; }))
        list.emplace_back(item);
}
} // namespace

std::unique_ptr<ClickAndDragSelector> ClickAndDragSelector::Create(const Node* element, const std::string& title,
                                                                   DeclarativeUI::SShared& context)
{
    const std::string parentName = XMLUtils::GetRequiredStringAttribute(context, "parent-name", element, nullptr, "");
    const auto found = context.mComponents.find(parentName);
    if (found == context.mComponents.end() || found->second == nullptr)
        THROW_CEXCEPTION("Parentcomponent " + parentName + " not found for ClickAndDragSelector " + title);
    auto selector = std::make_unique<ClickAndDragSelector>(title, found->second);
    DeclarativeUI::UIBuilderUtils::BuildArrayNode(
        element, context, [&](const Node* child) { selector->AddChild(child, context); }, 0);
    return selector;
}

ClickAndDragSelector::ClickAndDragSelector(const std::string& name, SmartComponent* parent)
    : ISmartComponentListener(name), mParent(parent)
{
}

ClickAndDragSelector::~ClickAndDragSelector()
{
    for (SmartComponent* child : mChildren)
        if (child != nullptr)
            child->RemoveListener(this);
}

void ClickAndDragSelector::AddChild(const Node* child, DeclarativeUI::SShared& context)
{
    const std::string name = XMLUtils::GetRequiredStringAttribute(context, "component", child, nullptr, "");
    SmartComponent* component = mParent != nullptr ? mParent->FindChild(name, true) : nullptr;
    if (component == nullptr)
        THROW_CEXCEPTION("Child component " + name + " not found for ClickAndDragSelector " + GetListenerName());
    if (!TriggersOnPress(*component))
        THROW_CEXCEPTION("Button " + name + " should be istrigonmousedown=\"1\" to be used on ClickAndDragSelector");
    if (auto* slider = dynamic_cast<Slider*>(component))
        slider->SetUnboundedDrag(false);
    if (auto* slider = dynamic_cast<ISlider*>(component))
        slider->mUnboundedDrag = false;
    mChildren.push_back(component);
    component->AddListener(this);
}

void ClickAndDragSelector::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    try
    {
        // A press the selector forwards itself starts no gesture.
        if (component == nullptr || mForwarding)
            return;
        if (auto* button = dynamic_cast<ButtonBase*>(component))
        {
            mDragValue = button->GetToggleState() ? 1.0f : 0.0f;
            CLOG_AT("gui", LogLevel::Debug, "Click on button ", component->GetNameUtf8(),
                    " on the ClickAndDragSelector : ", mDragValue);
        }
        else if (auto* slider = dynamic_cast<Slider*>(component))
        {
            slider->mDragLocked = false;
            slider->mClickJumpsOutsideCursorOnly = true;
            mDragValue = slider->DiscretizeValue(slider->GetParamController(-1).GetValue());
            CLOG_AT("gui", LogLevel::Debug, "Click on slider ", component->GetNameUtf8(),
                    " on the ClickAndDragSelector : ", mDragValue);
        }
        else if (auto* slider = dynamic_cast<ISlider*>(component))
        {
            slider->mDragDisabled = false;
            const float value = slider->GetParamController(-1).GetValue();
            mDragValue = slider->mReverse ? 1.0f - value : value;
            CLOG_AT("gui", LogLevel::Debug, "Click on slider ", component->GetNameUtf8(),
                    " on the ClickAndDragSelector : ", mDragValue);
        }
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "ClickAndDragSelector ", GetListenerName(), ": ", e.what());
    }
}

juce::Point<int> ClickAndDragSelector::ProbePoint(const juce::MouseEvent& e, bool alongX) const
{
    const juce::MouseEvent inParent = e.getEventRelativeTo(mParent.getComponent());
    const juce::Point<float> p = inParent.position;
    const juce::Point<float> d = inParent.mouseDownPosition;
    if (alongX)
        return {juce::roundToInt(p.x - d.x) + juce::roundToInt(d.x), juce::roundToInt(d.y)};
    return {juce::roundToInt(d.x), juce::roundToInt(p.y - d.y) + juce::roundToInt(d.y)};
}

template <class T>
T* ClickAndDragSelector::ComponentAt(juce::Point<int> point) const
{
    return mParent != nullptr ? dynamic_cast<T*>(mParent->getComponentAt(point)) : nullptr;
}

void ClickAndDragSelector::onMouseDrag(SmartComponent* pressed, const juce::MouseEvent& e)
{
    try
    {
        if (pressed == nullptr || mParent == nullptr)
            return;
        const juce::Point<int> at = mParent->getLocalPoint(pressed, e.getPosition());
        juce::Component* hit = mParent->getComponentAt(at);
        if (auto* button = dynamic_cast<ButtonBase*>(hit);
            button != nullptr && button->GetToggleState() != (mDragValue > 0.0f))
        {
            CLOG("gui", LogLevel::Info, "Drag on button ", pressed->GetNameUtf8(), "->", button->GetNameUtf8(),
                 " on the ClickAndDragSelector : ", mDragValue);
            // A bound button sends its new state to its parameter itself.
            button->SetToggleState(mDragValue > 0.0f);
        }
        if (auto* slider = dynamic_cast<Slider*>(pressed))
            DragClassicSliders(*slider, hit, e);
        else if (auto* slider = dynamic_cast<ISlider*>(pressed))
            DragTemplateSliders(*slider, hit, e);
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "ClickAndDragSelector ", GetListenerName(), ": ", error.what());
    }
}

void ClickAndDragSelector::DragClassicSliders(Slider& pressed, juce::Component* hit, const juce::MouseEvent& e)
{
    Slider* target = dynamic_cast<Slider*>(hit);
    if (e.mods.isShiftDown())
    {
        if (mLastSlider != nullptr)
            target = mLastSlider.getComponent();
    }
    else if (target == nullptr)
    {
        switch (pressed.GetStyle())
        {
        case Slider::kVerticalFader:
        case Slider::kVerticalBar:
        case Slider::kVerticalFaderAndBar:
        case Slider::kDraggableIcon: target = ComponentAt<Slider>(ProbePoint(e, true)); break;
        case Slider::kHorizontalFader:
        case Slider::kHorizontalBar:
        case Slider::kHorizontalFaderAndBar: target = ComponentAt<Slider>(ProbePoint(e, false)); break;
        default: target = ComponentAt<Slider>({0, 0}); break;
        }
        if (target == nullptr)
            target = mLastSlider.getComponent();
    }
    if (target == nullptr)
        return;
    const juce::Component::SafePointer<Slider> keep(target);
    if (target != &pressed)
    {
        mSweepStarted = true;
        pressed.mDragLocked = true;
        pressed.mShowsTooltip = false;
        pressed.mouseExit(e);
    }
    // Forwarded events keep the pressed slider's coordinates: along a row the crossed slider reads the same
    // height (or x) as the pressed one.
    if (mSweepStarted && keep != nullptr)
    {
        target->mDragLocked = true;
        target->mClickJumpsOutsideCursorOnly = false;
        Forward([&] { target->mouseDown(e); });
    }
    if (keep == nullptr)
        return;
    if (target != &pressed && target != mLastSlider.getComponent())
        AppendOnce(mTouchedSliders, target);
    mLastSlider = target;
}

void ClickAndDragSelector::DragTemplateSliders(ISlider& pressed, juce::Component* hit, const juce::MouseEvent& e)
{
    ISlider* target = dynamic_cast<ISlider*>(hit);
    if (e.mods.isShiftDown())
    {
        if (mLastSlider != nullptr)
            target = mLastTemplateSlider.getComponent();
        if (target == nullptr)
            return;
    }
    else if (target == nullptr)
    {
        target = ComponentAt<ISlider>(ProbePoint(e, pressed.mOrientation == 0));
        if (target == nullptr)
            target = mLastTemplateSlider.getComponent();
        if (target == nullptr)
            return;
    }
    const juce::Component::SafePointer<ISlider> keep(target);
    if (target != &pressed)
    {
        mSweepStarted = true;
        pressed.mDragDisabled = true;
        pressed.mShowsTooltip = false;
        pressed.mouseExit(e);
        if (keep != nullptr)
            target->mShowsTooltip = false;
    }
    if (mSweepStarted && keep != nullptr)
    {
        pressed.mDragDisabled = true;
        Forward([&] { target->mouseDown(e); });
        if (keep != nullptr)
            target->mShowsTooltip = false;
    }
    if (keep == nullptr)
        return;
    if (target != &pressed && target != mLastTemplateSlider.getComponent())
        AppendOnce(mTouchedTemplateSliders, target);
    mLastTemplateSlider = target;
}

void ClickAndDragSelector::onMouseUp(SmartComponent* component, const juce::MouseEvent& e)
{
    if (mReleasing)
        return;
    mReleasing = true;
    try
    {
        auto sliders = std::move(mTouchedSliders);
        mTouchedSliders.clear();
        for (auto& slider : sliders)
            if (slider != nullptr)
                slider->mouseUp(e);
        auto templates = std::move(mTouchedTemplateSliders);
        mTouchedTemplateSliders.clear();
        for (auto& slider : templates)
            if (slider != nullptr)
            {
                slider->mouseUp(e);
                if (slider != nullptr)
                    slider->mShowsTooltip = true;
            }
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "ClickAndDragSelector ", GetListenerName(), ": ", error.what());
    }
    mLastSlider = nullptr;
    mLastTemplateSlider = nullptr;
    mReleasing = false;
    mDragValue = -1.0f;
    mSweepStarted = false;
    SetShowsInMessageBar(component, true);
}

void ClickAndDragSelector::onComponentBeingDeleted(SmartComponent* component)
{
    // The row goes with its parent; a later drag has nothing to hit-test in.
    for (SmartComponent* child : mChildren)
        if (child != nullptr && child != component)
            child->RemoveListener(this);
    mChildren.clear();
    mParent = nullptr;
}
} // namespace JuceVelmoraLib
