/*
 * Offers the other blocks in a menu when the button is pressed and turns the answer into a source
 * and target pair for the connected slots. mouseDown builds the menu with FillCopyMenu; its answer
 * runs PerformCopy and then finishes the click. Block numbers are 1-based in mIndex, the labels
 * and the menu, but 0-based in the emitted pair and in mBlockOrder. With a bound parameter,
 * UpdateAfterChildrenLoading fills mBlockOrder with a starting order, UpdateViewFromModel replaces
 * it, and PerformCopy reads it.
 */
#include "jucevelmoralib/src/widgets/buttons/CopyBlockComponent.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/stlutils.h"

#include <cstring>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
// Upper limit for the integer attributes, so in practice no limit beyond the type's own.
constexpr int kMaxInt = std::numeric_limits<int>::max();

} // namespace

CopyBlockComponent::CopyBlockComponent(const std::string& name, std::int32_t paramId, const Settings& settings,
                                       DeclarativeUI::IParameterControllerGenerator* generator,
                                       IPresetManager* presetManager)
    : Button(name, false), IViewControlled(generator, paramId, this), mBlockName(settings.mBlockName),
      mIndex(settings.mIndex), mBlockCount(settings.mBlockCount), mUseLetters(settings.mUseLetters),
      mIndexNames(settings.mIndexNames), mPresetManager(presetManager), mParamId(paramId)
{
    // An empty list is fine and means that labels are letters or numbers. A non-empty one needs a
    // name for every block, this one included, because BlockLabel looks names up by block number.
    if (!mIndexNames.empty() && static_cast<std::int32_t>(mIndexNames.size()) != mBlockCount)
        throw Velmora::CException(
            "CopyBlockComponent: index names must contain as many indexes as the number of blocks", __FILE__, __LINE__);
    if (HasParam())
    {
        IParameterController& controller = GetParamControllerAt(0);
        if (!controller.HasDataDefault() || controller.GetMaxDataSize() == 0)
            throw Velmora::CException("CopyBlockComponent: parameter should be a data.", __FILE__, __LINE__);
        // A parameter with fewer bytes than blocks is accepted. The max with 0 matters because a
        // negative count cast to size_t would become huge and let any size pass.
        if (controller.GetMaxDataSize() > static_cast<std::size_t>(std::max(0, mBlockCount)))
            throw Velmora::CException("CopyBlockComponent: parameter data size > number of slot. Should be " +
                                          std::to_string(mBlockCount) + " bytes.",
                                      __FILE__, __LINE__);
    }
    // Only the number changes here; the next menu and the next copy read it afresh.
    RegisterSlot<void(std::int32_t)>("SetIndex",
                                     std::function<void(std::int32_t)>([this](std::int32_t index) { mIndex = index; }));
    RegisterSignal<void(std::int32_t, std::int32_t)>("PerformCopyPaste", &mPerformCopyPaste);
    RegisterSignal<void()>("CopyItemClickedVoid", &mCopyItemClicked);
}

CopyBlockComponent::~CopyBlockComponent() = default;

// Builds the component from its XML element and hands ownership to the caller. Until the release
// at the end a unique_ptr holds it, so an exception thrown while reading the remaining attributes
// frees it.
CopyBlockComponent* CopyBlockComponent::Create(const Node* element, const std::string& name,
                                               DeclarativeUI::SShared& context, IPresetManager* presetManager)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    const auto& constants = context.mDoubleConstants;
    Settings settings;
    settings.mIndex = XMLUtils::GetRequiredAttributeWithMax<int>("index", element, nullptr, constants, name, kMaxInt);
    settings.mBlockCount = XMLUtils::GetRequiredAttributeWithMax<int>("nb-blocks", element, nullptr, constants, name,
                                                                      kMaxInt);
    settings.mBlockName = XMLUtils::GetRequiredStringAttribute(context, "block-name", element, nullptr, name);
    settings.mUseLetters = XMLUtils::GetOptionalBoolAttribute("use-letters", element, nullptr, false, constants);
    if (const auto* names = element->first_attribute("index-names"))
        settings.mIndexNames = stlutils::Split(names->value(), ",", false);
    auto component = std::make_unique<CopyBlockComponent>(name, record.mParamId, settings, record.mGenerator,
                                                          presetManager);
    // The view attributes apply to a bound parameter only, and the component must exist first
    // because they are read into it.
    if (component->HasParam())
        DeclarativeUI::ReadViewParamAttributes(element, name, context, record, *component, false);
    const std::vector<std::string> items = context.GetAttributeStringList("menu-item-names", element, nullptr, ";");
    // The names cover all blocks, the component's own included, although its own is never shown.
    // With 4 blocks, 3 names are refused.
    if (!items.empty() && static_cast<std::int32_t>(items.size()) != settings.mBlockCount)
        throw Velmora::CException("The number of item names (" + std::to_string(items.size()) +
                                      ") must be the same than the number of block (" +
                                      std::to_string(settings.mBlockCount) + ")",
                                  "Velmora::JuceVelmoraLib::CopyBlockComponent::Create", 176);
    component->mMenuItemNames = items;
    component->SetToggleAttributes(GetToggleAttribute(element, context));
    return component.release();
}

// True only when an id was given and the first entry really has a controller; code that calls
// GetParamControllerAt(0) relies on this check.
bool CopyBlockComponent::HasParam() const
{
    return mParamId != -1 && !GetEntries().empty() && GetEntries().front().mController != nullptr;
}

bool CopyBlockComponent::CreateSlot(const std::string& name)
{
    if (name == "SetMenuItemNames")
    {
        // The count is not compared with the number of blocks here, unlike in Create. FillCopyMenu
        // falls back to the composed text for any block past the end of the list.
        RegisterSlot<void(const std::string&)>(name,
                                               std::function<void(const std::string&)>([this](const std::string& text) {
                                                   mMenuItemNames = stlutils::Split(text, ";", false);
                                               }));
        return true;
    }
    return Button::CreateSlot(name);
}

// Index names win over letters, and letters over numbers. Block 3 gives the third name, "C" or
// "3". Outside the list the name is empty, and outside 1 to 26 the letter is "0".
std::string CopyBlockComponent::BlockLabel(int block) const
{
    if (!mIndexNames.empty())
        return block >= 1 && static_cast<size_t>(block) <= mIndexNames.size()
                   ? mIndexNames[static_cast<size_t>(block - 1)]
                   : std::string();
    if (mUseLetters)
        return block >= 1 && block <= 26 ? std::string(1, static_cast<char>('A' + block - 1)) : std::string("0");
    return std::to_string(block);
}

void CopyBlockComponent::FillCopyMenu(juce::PopupMenu& menu, int firstId, const std::string& prefix) const
{
    for (int i = 1; i <= mBlockCount; ++i)
    {
        // The own block is left out but its id is not reused. With mIndex 2, 4 blocks and firstId
        // 1 the ids are 1, 3 and 4, which lets PerformCopy get the block number back by
        // subtraction alone.
        if (i == mIndex)
            continue;
        const std::string text = static_cast<size_t>(i) <= mMenuItemNames.size() && !mMenuItemNames.empty()
                                     ? mMenuItemNames[static_cast<size_t>(i - 1)]
                                     : prefix + mBlockName + " " + BlockLabel(i);
        menu.addItem(i + firstId - 1, text, true, false);
    }
    menu.setLookAndFeel(&const_cast<CopyBlockComponent*>(this)->getLookAndFeel());
}

// Takes the same firstId that FillCopyMenu was given. Ids outside that range are ignored, so a
// host menu may pass on answers that belong to its own items.
void CopyBlockComponent::PerformCopy(int chosen, int firstId)
{
    if (chosen < firstId || chosen >= firstId + mBlockCount)
        return;
    const int t = chosen - firstId + 1;
    const int x = mIndex;
    const std::string undoName = "Copy " + mBlockName + " " + BlockLabel(x) + " into " + mBlockName + " " +
                                 BlockLabel(t);
    // The preset manager's undo system comes first, the generator's is the substitute, and the
    // pointer may still be null when neither gives one.
    IUndoSystem* undo = mPresetManager != nullptr ? mPresetManager->GetUndoSystem() : nullptr;
    if (undo == nullptr && GetGenerator() != nullptr)
        undo = GetGenerator()->GetUndoSystem();
    // Lives until the method returns, so whatever the slots of both signals do during the emission
    // falls within this one named step.
    ScopedUndoTransaction transaction(undo, undoName, false, false);
    int target = t - 1;
    if (HasParam())
    {
        // Turns the chosen block into its position among the blocks other than the source. With
        // source 2, choosing block 3 gives position 1, while choosing block 1 gives position 0.
        int p = t - 1;
        if (x >= 1 && x <= mBlockCount && t > x)
            --p;
        // Lists the block order without the source, keeping its sequence. Order 2, 0, 3, 1 with
        // source 2 (byte 1) leaves 2, 0, 3, so choosing block 3 (position 1) makes block 0 the
        // target. An order that is too short leaves zeros at the end.
        std::vector<std::uint8_t> others(static_cast<size_t>(std::max(0, mBlockCount - 1)), 0);
        size_t written = 0;
        for (const std::uint8_t byte : mBlockOrder)
            if (byte != static_cast<std::uint8_t>(x - 1) && written < others.size())
                others[written++] = byte;
        target = p;
        if (x - 1 >= 0 && static_cast<size_t>(x - 1) < mBlockOrder.size() && p < mBlockCount - 1 && p >= 0)
        {
            target = others[static_cast<size_t>(p)];
            // The source's byte was filtered out above, so a match can only be a filler zero, with
            // block 1 as the source. The order's entry for the source is taken instead.
            if (target == x - 1)
                target = mBlockOrder[static_cast<size_t>(x - 1)];
        }
        // A block order naming a block past the others is a fault of the data: nothing is copied.
        if (target >= mBlockCount)
        {
            CLOG("gui", LogLevel::Warning,
                 "CopyBlockComponent " + GetNameUtf8() + ": block order names block " + std::to_string(target) +
                     " of " + std::to_string(mBlockCount));
            return;
        }
    }
    // A slot of the first signal may delete this component, and the second signal is one of its
    // members.
    const juce::Component::SafePointer<SmartComponent> self(this);
    mPerformCopyPaste(x - 1, target);
    if (self != nullptr)
        mCopyItemClicked();
}

void CopyBlockComponent::mouseDown(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    Button::mouseDown(e);
    if (self == nullptr || !IsEnabledForMouse())
        return;
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    juce::PopupMenu menu;
    FillCopyMenu(menu, 1, "Copy to ");
    // Copied because the callback must not depend on the caller's event still existing when the
    // menu answers.
    const juce::MouseEvent event = e;
    runner->ShowMenu(std::move(menu), juce::PopupMenu::Options().withTargetComponent(this),
                     DeclarativeUI::WhileAlive(this, [event](CopyBlockComponent& component, int id) {
                         // PerformCopy runs foreign slots, and so does mouseUp, so the component
                         // is checked again before each further call.
                         const juce::Component::SafePointer<SmartComponent> alive(&component);
                         component.Guarded("menu", [&] { component.PerformCopy(id, 1); });
                         // The menu took the mouse: the button completes its click and leaves its hover.
                         if (alive != nullptr)
                             component.mouseUp(event);
                         if (alive != nullptr)
                             component.mouseExit(event);
                     }));
}

void CopyBlockComponent::UpdateAfterChildrenLoading()
{
    if (HasParam())
    {
        // Starts with the identity order, 0, 1, 2, 3 for 4 blocks, under which PerformCopy's
        // target is simply the chosen block.
        mBlockOrder.resize(static_cast<size_t>(std::max(0, mBlockCount)));
        for (size_t i = 0; i < mBlockOrder.size(); ++i)
            mBlockOrder[i] = static_cast<std::uint8_t>(i);
    }
    Button::UpdateAfterChildrenLoading();
}

// Replaces the whole order, its length included, with the bytes of the parameter. Null data leaves
// it empty, and PerformCopy then skips the translation through it.
void CopyBlockComponent::UpdateViewFromModel(std::int32_t)
{
    Guarded("UpdateViewFromModel", [&] {
        if (!HasParam())
            return;
        std::size_t length = 0;
        const void* data = GetParamControllerAt(0).GetData(length);
        mBlockOrder.assign(static_cast<const std::uint8_t*>(data),
                           static_cast<const std::uint8_t*>(data) + (data != nullptr ? length : 0));
    });
}
} // namespace JuceVelmoraLib
