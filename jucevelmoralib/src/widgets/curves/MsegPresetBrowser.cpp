/*
 * Shows a scrollable window of preset buttons and loads the clicked one through the linked preset
 * manager. The parts are collected by name once the children are loaded, checked against the
 * manager's factory presets when the whole GUI is up, and then placed from mScrollOffset, which
 * the scroll buttons change. A parameter update sets mTargetId, which a later click passes on as
 * the load target. The part pointers are raw and not owned, so the deletion callback drops them as
 * soon as a part goes.
 */
#include "jucevelmoralib/src/widgets/curves/MsegPresetBrowser.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/widgets/dialogs/IMessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"

#include "basictools/CException.h"
#include "basictools/xml_tools.h"

#include <algorithm>
#include <cstdlib>

namespace JuceVelmoraLib
{
// The caller takes ownership of the returned pointer. Until then the unique_ptr holds the browser,
// so an exception while an attribute is read does not leak it. An absent attribute leaves the
// member's default: a step of 1 and an index that counts from 1.
MsegPresetBrowser* MsegPresetBrowser::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                             DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    auto browser = std::make_unique<MsegPresetBrowser>(title, parameters.mGenerator, parameters.mParamId);
    if (const auto* step = node->first_attribute("scroll-step"))
        browser->mScrollStep = std::atoi(step->value());
    if (const auto* zero = node->first_attribute("index-at-zero"))
        browser->mIndexAtZero = xml_tools::AttributeToBool(zero, title);
    return browser.release();
}

MsegPresetBrowser::MsegPresetBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                     std::int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), ISmartComponentListener(name)
{
    RegisterSignal<void()>("PresetLoaded", &mPresetLoadedSignal);
}

// Takes the browser off its buttons' listener lists before it goes, so that no button calls back
// into a destroyed object.
MsegPresetBrowser::~MsegPresetBrowser()
{
    StopWatchingAll();
}

// Copes with null scroll buttons and an empty button list, so it can run before the first
// collection as well as before a repeated one.
void MsegPresetBrowser::StopWatchingAll()
{
    for (DeclarativeUI::SmartComponent* button : mPresetButtons)
        button->RemoveListener(this);
    for (DeclarativeUI::SmartComponent* button : {mLeftButton, mRightButton})
        if (button != nullptr)
            button->RemoveListener(this);
}

// Collects the parts by name. For a browser named "Presets" these are Presets_ScrollLeft,
// Presets_ScrollRight, Presets_Slot1 onwards and Presets_Preset1 onwards. The old registrations
// are dropped first, while the old pointers are still at hand.
void MsegPresetBrowser::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const std::string name = getName().toStdString();
    StopWatchingAll();
    mLeftButton = FindChild(name + "_ScrollLeft", false);
    if (mLeftButton == nullptr)
        THROW_CEXCEPTION("Mseg Preset Browser : No left scroll button defined");
    mLeftButton->AddListener(this);
    mRightButton = FindChild(name + "_ScrollRight", false);
    if (mRightButton == nullptr)
        THROW_CEXCEPTION("Mseg Preset Browser : No right scroll button defined");
    mRightButton->AddListener(this);
    mSlots.clear();
    // The numbers must run without a gap: with Slot1, Slot2 and Slot4 present the search ends at 3
    // and Slot4 is not used. The preset buttons below follow the same rule.
    for (int a = 1;; ++a)
    {
        DeclarativeUI::SmartComponent* slot = FindChild(name + "_Slot" + std::to_string(a), false);
        if (slot == nullptr)
            break;
        mSlots.push_back(slot);
    }
    mPresetButtons.clear();
    for (int b = 1;; ++b)
    {
        DeclarativeUI::SmartComponent* button = FindChild(name + "_Preset" + std::to_string(b), false);
        if (button == nullptr)
            break;
        button->AddListener(this);
        mPresetButtons.push_back(button);
    }
}

// Needs the collected buttons, because button i stands for factory preset i: with unequal counts
// some click would have no preset, or some preset no button.
void MsegPresetBrowser::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    if (mManager == nullptr)
        THROW_CEXCEPTION("Mseg Preset Browser : no manager linked.");
    if (mPresetButtons.size() != mManager->GetFactoryPresets().size())
        THROW_CEXCEPTION("Mseg Preset Browser : Number of buttons and presets don't match.");
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared == nullptr)
        THROW_CEXCEPTION("[MsegPresetBrowser] Mandatory component MessagePopup not found.");
    mMessagePopup = dynamic_cast<MessagePopup*>(shared->GetRequiredComponent("MessagePopup", "MsegPresetBrowser", ""));
    if (mMessagePopup == nullptr)
        THROW_CEXCEPTION("[MsegPresetBrowser] Mandatory component MessagePopup has the wrong type.");
    LayoutButtons();
}

// A layout can come before the parts are collected or after one was deleted. Then only the base
// class lays out its children.
void MsegPresetBrowser::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (!mSlots.empty() && !mPresetButtons.empty() && mLeftButton != nullptr && mRightButton != nullptr)
        LayoutButtons();
}

// Button i goes to slot i - mScrollOffset. With 8 buttons, 5 slots and an offset of 2, buttons 2
// to 6 fill slots 0 to 4, while 0, 1 and 7 are hidden and sent to the back.
void MsegPresetBrowser::LayoutButtons()
{
    if (mLeftButton == nullptr || mRightButton == nullptr)
        return;
    const size_t slots = mSlots.size();
    for (size_t i = 0; i < mPresetButtons.size(); ++i)
    {
        DeclarativeUI::SmartComponent* button = mPresetButtons[i];
        if (i < mScrollOffset || i >= mScrollOffset + slots)
        {
            button->setVisible(false);
            button->toBack();
            continue;
        }
        button->setVisible(true);
        button->toFront(false);
        button->setBounds(mSlots[i - mScrollOffset]->getBounds());
    }
    mLeftButton->setEnabled(mScrollOffset != 0);
    // Only while buttons remain past the last slot: with fewer buttons than slots there is nothing to scroll to.
    mRightButton->setEnabled(mScrollOffset + slots < mPresetButtons.size());
}

// Turns the parameter's item index into a zero-based target. When the items count from 1, item 3
// becomes target 2 and item 0 becomes -1, which LoadPresetOfButton treats as no valid target.
void MsegPresetBrowser::UpdateViewFromModel(std::int32_t paramId)
{
    mTargetId = GetParamController(paramId).GetItemIndex() - (mIndexAtZero ? 0 : 1);
}

void MsegPresetBrowser::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    const size_t slots = mSlots.size();
    const size_t buttons = mPresetButtons.size();
    if (component == mLeftButton)
    {
        if (mScrollOffset == 0)
            return;
        // The comparison comes before the subtraction because the offset is unsigned: a step of 3
        // at offset 2 would wrap around instead of stopping at 0.
        mScrollOffset = mScrollStep > 0 && unsigned(mScrollStep) < mScrollOffset ? mScrollOffset - unsigned(mScrollStep)
                                                                                 : 0;
        LayoutButtons();
        return;
    }
    if (component == mRightButton)
    {
        if (mScrollOffset + slots >= buttons)
            return;
        // Stops where the last button sits in the last slot: 8 buttons, 5 slots, offset 2 and step
        // 4 give min(6, 3) = 3. The check above ensures that buttons - slots cannot go below zero.
        mScrollOffset = unsigned(std::min<size_t>(mScrollOffset + size_t(std::max(mScrollStep, 0)), buttons - slots));
        LayoutButtons();
        return;
    }
    const auto found = std::find(mPresetButtons.begin(), mPresetButtons.end(), component);
    if (found != mPresetButtons.end())
        LoadPresetOfButton(size_t(found - mPresetButtons.begin()));
}

void MsegPresetBrowser::LoadPresetOfButton(size_t index)
{
    if (mManager == nullptr)
        return;
    IUndoSystem* undo = GetGenerator() != nullptr ? GetGenerator()->GetUndoSystem() : nullptr;
    bool opened = false;
    // A transaction that is already running is joined, not nested. In that case no signal step is
    // added here either.
    if (undo != nullptr && !undo->IsInTransaction())
    {
        undo->BeginTransaction(kUndoName, false);
        opened = true;
        // The steps may run after the browser is gone: they then do nothing and answer false.
        const SafePointer<MsegPresetBrowser> self(this);
        const auto emit = [self] {
            if (self == nullptr)
                return false;
            self->mPresetLoadedSignal();
            return true;
        };
        undo->AddLambdaChange(emit, emit, "");
    }
    // A negative target is passed on as the largest size_t value.
    const size_t target = mTargetId >= 0 ? size_t(mTargetId) : size_t(-1);
    if (mManager->LoadPreset(index, target))
        mPresetLoadedSignal();
    else if (mMessagePopup != nullptr)
    {
        mMessagePopup->SetType(IMessagePopup::kKindError);
        mMessagePopup->SetMessage(mManager->GetErrorText());
        mMessagePopup->SetButton(
            0, "Ok", [] { return true; }, true, true);
        mMessagePopup->Show();
    }
    // Only the call that opened the transaction closes it, and it does so after a failed load too.
    if (opened)
        undo->EndTransaction(true);
}

// Forgets the whole set when one part dies, since the remaining pointers no longer form a complete
// layout. The dying component itself is left out of the RemoveListener calls. With the scroll
// buttons null, LayoutButtons returns at once.
void MsegPresetBrowser::onComponentBeingDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::onComponentBeingDeleted(component);
    // Any deleted part: the layout waits until the children are collected again.
    for (DeclarativeUI::SmartComponent* button : mPresetButtons)
        if (button != component)
            button->RemoveListener(this);
    for (DeclarativeUI::SmartComponent* button : {mLeftButton, mRightButton})
        if (button != nullptr && button != component)
            button->RemoveListener(this);
    mPresetButtons.clear();
    mLeftButton = nullptr;
    mRightButton = nullptr;
    mSlots.clear();
}
} // namespace JuceVelmoraLib
