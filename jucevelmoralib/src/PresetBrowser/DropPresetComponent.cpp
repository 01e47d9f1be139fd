/*
 * Forms a drop target for presets dragged from an IPresetDragSource and tells its listeners
 * through signals when a drag enters, leaves or drops. A normal target highlights itself and, on a
 * drop, sends the first preset's path with its slot number. A drag-only target just reports the
 * drag and loads nothing. Enter and exit are also passed to the enclosing mouse groups. The
 * highlight colour is shared by the drag handlers and a timer-driven fade, so the handlers stop
 * the timer before they set it.
 */
#include "jucevelmoralib/src/PresetBrowser/DropPresetComponent.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/MouseGroup.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CLog.h"

#include <cmath>
#include <stdexcept>

namespace JuceVelmoraLib
{
namespace
{
// Null if the dragged component has been deleted meanwhile or is not a preset source.
IPresetDragSource* SourceOf(const juce::DragAndDropTarget::SourceDetails& details)
{
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
}
} // namespace

DropPresetComponent::DropPresetComponent(const std::string& name, int slot, bool dragOnly)
    : SmartComponent(name), mSlot(slot), mDragOnly(dragOnly)
{
    RegisterSignal<void(const std::string&, int32_t)>("SlotToLoad", &mSlotToLoad);
    RegisterSignal<void(int32_t)>("DragEnteredOnDragOnly", &mDragEnteredOnDragOnly);
    RegisterSignal<void()>("DragEnter", &mDragEnter);
    RegisterSignal<void()>("DragExit", &mDragExit);
    RegisterSignal<void(int32_t)>("DragIsOver", &mDragIsOver);
    RegisterSlot<void()>("StartDraggingPreset", [this] {
        if (mDropEnabled && !mDragOnly)
        {
            // Step 10 is full strength, from which timerCallback counts down. The first tick comes
            // after 10 ms, the following ones after 100 ms.
            mFadeStep = 10;
            startTimer(10);
        }
    });
    RegisterSlot<void(int32_t)>("DisableDropPreset", [this](int32_t v) {
        // The value is a disable flag: 0 allows drops, 1 or more blocks them.
        mDropEnabled = v < 1;
        repaint();
    });
}

DropPresetComponent::~DropPresetComponent()
{
    stopTimer();
    DisconnectAll();
}

// The caller owns the returned component. It stays in a unique_ptr until the end, so an exception
// while parsing the colour does not leak it. A slot text that is not a number makes std::stoi
// throw.
DropPresetComponent* DropPresetComponent::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                 DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    int slot = 0;
    if (const auto* attribute = element->first_attribute("slot"))
        slot = std::stoi(XMLUtils::ResolveConstants(context, std::string(attribute->value(), attribute->value_size())));
    // The attribute's presence is what counts, so even drag_only="false" makes the component
    // drag-only.
    const bool dragOnly = XMLUtils::FindAttribute("drag_only", element, style) != nullptr;
    auto component = std::make_unique<DropPresetComponent>(name, slot, dragOnly);
    if (const auto* colour = XMLUtils::FindAttribute("fg_drag_color", element, style))
        component->mDragColour = AColour::ParseColour(context, std::string(colour->value(), colour->value_size()));
    return component.release();
}

void DropPresetComponent::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    if (mDragOnly)
        return;
    const juce::Colour colour = Background().GetColour();
    // An unset background becomes fully transparent, so going back to the normal colour leaves no
    // visible overlay.
    mNormalColour = colour.getARGB() != kUnsetColour ? colour : juce::Colour(0x00000000u);
}

void DropPresetComponent::PaintOverlay(juce::Graphics& g)
{
    SmartComponent::PaintOverlay(g);
    if (mDropEnabled && mHighlightColour.getARGB() != kUnsetColour)
        FillShape(g, mHighlightColour);
}

bool DropPresetComponent::isInterestedInDragSource(const SourceDetails& details)
{
    const IPresetDragSource* source = SourceOf(details);
    if (source == nullptr)
        return false;
    // A slot takes one preset, so a drag of two or more is refused, while a drag-only target
    // accepts any number.
    return mDragOnly || source->CountDraggedPresets() == 1;
}

void DropPresetComponent::itemDragEnter(const SourceDetails& details)
{
    if (!mDropEnabled || !isInterestedInDragSource(details))
        return;
    // Listeners may delete this component, so the pointer is checked after each signal before a
    // member is touched.
    const juce::Component::SafePointer<DropPresetComponent> self(this);
    stopTimer();
    mDragEnter();
    if (self == nullptr)
        return;
    mDragIsOver(1);
    if (self == nullptr)
        return;
    if (mDragOnly)
        mDragEnteredOnDragOnly(1);
    else
    {
        mHighlightColour = mDragColour;
        repaint();
    }
    if (self == nullptr)
        return;
    // JUCE reports a drag to the innermost interested target only, so the groups around it are
    // told here. Those already marked as dragged over are skipped, to avoid a second enter.
    for (juce::Component* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* group = dynamic_cast<DeclarativeUI::DropComponentMouseGroup*>(p);
            group != nullptr && !group->IsDragOver())
            group->itemDragEnter(details);
}

void DropPresetComponent::itemDragExit(const SourceDetails& details)
{
    if (!mDropEnabled || !isInterestedInDragSource(details))
        return;
    const juce::Component::SafePointer<DropPresetComponent> self(this);
    stopTimer();
    mDragExit();
    if (self == nullptr)
        return;
    mDragIsOver(0);
    if (self == nullptr)
        return;
    if (!mDragOnly)
    {
        mHighlightColour = mNormalColour;
        repaint();
    }
    // Mirrors the enter handling: only groups that still count as dragged over receive the exit.
    for (juce::Component* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* group = dynamic_cast<DeclarativeUI::DropComponentMouseGroup*>(p);
            group != nullptr && group->IsDragOver())
            group->itemDragExit(details);
}

void DropPresetComponent::itemDropped(const SourceDetails& details)
{
    if (!mDropEnabled || mDragOnly || !isInterestedInDragSource(details))
        return;
    stopTimer();
    // JUCE calls itemDropped in place of itemDragExit, so the highlight has to be reset here too.
    mHighlightColour = mNormalColour;
    repaint();
    const std::string path = SourceOf(details)->GetFirstPresetPath();
    CLOG("gui", LogLevel::Notice, "drop on slot " + std::to_string(mSlot) + " preset " + path);
    // Sent last, as a listener may destroy this component. An empty path sends nothing.
    if (!path.empty())
        mSlotToLoad(path, mSlot);
}

void DropPresetComponent::timerCallback()
{
    stopTimer();
    if (!mDropEnabled || mDragOnly || mFadeStep > 10)
        return;
    // Scales the drag colour's own alpha by step / 10: an alpha of 200 gives 200 at step 10 and
    // 100 at step 5.
    const float a = static_cast<float>(mDragColour.getAlpha()) * (1.0f / 255.0f) * static_cast<float>(mFadeStep) * 0.1f;
    // Clamped before the cast and kept as uint8, which selects the withAlpha overload for 0 to 255
    // instead of the float one for 0 to 1.
    const juce::uint8 alpha = a <= 0.0f ? 0 : a >= 1.0f ? 255 : static_cast<juce::uint8>(std::nearbyint(a * 255.0f));
    mHighlightColour = mDragColour.withAlpha(alpha);
    repaint();
    --mFadeStep;
    startTimer(100);
}
} // namespace JuceVelmoraLib
