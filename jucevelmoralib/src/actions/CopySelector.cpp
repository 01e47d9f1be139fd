#include "jucevelmoralib/src/actions/CopySelector.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/misc/CopyIcon.h"

#include <algorithm>
#include <exception>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
const char* RawAttribute(const Node* node, const char* name)
{
    const auto* a = node->first_attribute(name);
    return a != nullptr ? a->value() : nullptr;
}
} // namespace

std::unique_ptr<CopySelector> CopySelector::Create(const Node* node, const std::string& name, SShared& context)
{
    const ParametersAttributes parameters(node, name, context);
    const char* count = RawAttribute(node, "nb-components");
    const std::int32_t nbComponents = count != nullptr ? LeadingInteger(count) : 6;
    Texts texts;
    const char* copy = RawAttribute(node, "copy-text");
    const char* copied = RawAttribute(node, "copied-text");
    const char* paste = RawAttribute(node, "paste-text");
    if (copy != nullptr && copied != nullptr && paste != nullptr)
        texts = {copy, copied, paste};
    std::vector<CopyIcon*> icons;
    for (const Node* child = node->first_node("component"); child != nullptr; child = child->next_sibling("component"))
    {
        const char* iconName = RawAttribute(child, "name");
        if (iconName == nullptr)
            THROW_CEXCEPTION("[Copy Selector] Component without name.");
        const auto found = context.mComponents.find(iconName);
        if (found == context.mComponents.end() || found->second == nullptr)
            THROW_CEXCEPTION(std::string("[Copy Selector] Component ") + iconName + " does not exist.");
        auto* icon = dynamic_cast<CopyIcon*>(found->second);
        if (icon == nullptr)
            THROW_CEXCEPTION(std::string("[Copy Selector] Component ") + iconName + " is not an CopyIcon.");
        icons.push_back(icon);
    }
    // Every icon and its flag must have a parameter, or a click would write another one.
    const size_t n = icons.size();
    if (parameters.mParamIds.size() < 1 + n || nbComponents < 0 || n > static_cast<size_t>(nbComponents))
        THROW_CEXCEPTION("[Copy Selector] " + name + ": not enough parameters for " + std::to_string(n) + " icons");
    for (const CopyIcon* icon : icons)
        if (icon->mIndex < 1 || static_cast<size_t>(icon->mIndex) > n)
            THROW_CEXCEPTION("[Copy Selector] " + name + ": icon " + icon->GetNameUtf8() + " has the number " +
                             std::to_string(icon->mIndex) + " outside 1.." + std::to_string(n));
    auto selector = std::make_unique<CopySelector>(name, context.mParamControllerGenerator, parameters.mParamIds,
                                                   std::move(icons), static_cast<size_t>(nbComponents), texts);
    selector->mShowOnCopy = LeadingInteger(RawAttribute(node, "show-on-copy") != nullptr
                                               ? RawAttribute(node, "show-on-copy")
                                               : "") == 1;
    if (const char* transaction = RawAttribute(node, "transaction_name"))
        selector->mTransactionName = transaction;
    selector->mResetToFirstIndex = XMLUtils::GetOptionalBoolAttribute("reset-to-first-index", node, nullptr, true,
                                                                      context.mDoubleConstants);
    return selector;
}

CopySelector::CopySelector(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::int32_t>& paramIds, std::vector<CopyIcon*> icons, size_t nbComponents,
                           Texts texts)
    : ISmartComponentListener(name), IViewControlled(generator, paramIds, nullptr), mParamIds(paramIds),
      mIcons(std::move(icons)), mCopyText(std::move(texts.copy)), mCopiedText(std::move(texts.copied)),
      mPasteText(std::move(texts.paste)), mNbComponents(nbComponents), mSlotFlags(nbComponents, false)
{
    RegisterSignal<void()>("TrigCopy", &mTrigCopy);
    RegisterSignal<void()>("TrigPaste", &mTrigPaste);
    RegisterSlot<void()>("PasteDone", [this] {
        try
        {
            PasteDone();
        }
        catch (const std::exception& e)
        {
            CLOG("gui", LogLevel::Error, "[Copy Selector] ", GetListenerName(), ": ", e.what());
        }
    });
    for (CopyIcon* icon : mIcons)
    {
        icon->AddListener(this);
        icon->SetText(mCopyText);
    }
}

CopySelector::~CopySelector()
{
    if (mTransactionOpen)
        if (IUndoSystem* undo = Undo())
            undo->EndTransaction(false);
    DisconnectAll();
}

IUndoSystem* CopySelector::Undo()
{
    return GetGenerator() != nullptr ? GetGenerator()->GetUndoSystem() : nullptr;
}

void CopySelector::SetSelectedIndex(size_t index)
{
    const int count = GetParamController(mParamIds[0]).GetItemCount();
    SetValueOf(mParamIds[0], count > 1 ? static_cast<float>(static_cast<double>(index) / (count - 1)) : 0.0f, true);
    mSelectedIndex = index;
    const size_t icons = mIcons.size();
    for (size_t i = 1; i <= icons && i < mParamIds.size(); ++i)
    {
        bool on = i == index;
        if (mMode == 1 && index >= 1 && SlotFlag(index - 1))
            on = SlotFlag(i - 1);
        SetValueOf(mParamIds[i], on ? 1.0f : 0.0f, true);
    }
}

void CopySelector::Click(CopyIcon& icon)
{
    const auto k = static_cast<size_t>(icon.mIndex);
    SetSelectedIndex(k);
    if (mMode == 0)
    {
        mTrigCopy();
        mMode = 1;
        if (mShowOnCopy)
            for (CopyIcon* each : mIcons)
                each->setVisible(true);
        icon.StartFlash();
        RefreshIcons();
        return;
    }
    IUndoSystem* undo = Undo();
    // A second paste click keeps the open step marked: "PasteDone" must still end it, or the history stays open.
    if (!mTransactionOpen && undo != nullptr && !undo->IsInTransaction())
    {
        std::string name = mTransactionName;
        const size_t at = name.find('@');
        if (at != std::string::npos)
            name.replace(at, 1, std::to_string(k));
        undo->BeginTransaction(name.empty() ? GetListenerName() : name, true);
        mTransactionOpen = true;
    }
    mTrigPaste();
}

void CopySelector::PasteDone()
{
    if (mTransactionOpen)
    {
        mTransactionOpen = false;
        if (IUndoSystem* undo = Undo())
            undo->EndTransaction(false);
    }
    const size_t s = mSelectedIndex;
    // With no icon selected there is no icon or flag to address.
    if (s >= 1 && s <= mIcons.size())
    {
        if (SlotFlag(s - 1))
        {
            for (size_t i = 0; i < mIcons.size(); ++i)
            {
                if (SlotFlag(i))
                    mIcons[i]->StartFlash();
                else if (mShowOnCopy && mIcons[i]->mState != 3)
                    mIcons[i]->setVisible(false);
            }
        }
        else
        {
            for (CopyIcon* icon : mIcons)
            {
                if (static_cast<size_t>(icon->mIndex) == s)
                    icon->StartFlash();
                else if (mShowOnCopy && icon->mState != 3)
                    icon->setVisible(false);
            }
        }
    }
    mMode = 0;
    if (mResetToFirstIndex)
        SetSelectedIndex(0);
    RefreshIcons();
}

void CopySelector::RefreshIcons()
{
    for (CopyIcon* icon : mIcons)
    {
        if (mMode == 0)
        {
            icon->SetCopyMode(0);
            icon->SetText(mCopyText);
        }
        else
        {
            icon->SetCopyMode(1);
            icon->SetText(static_cast<size_t>(icon->mIndex) == mSelectedIndex ? mCopiedText : mPasteText);
        }
        icon->repaint();
    }
}

void CopySelector::UpdateViewFromModel(std::int32_t paramId)
{
    try
    {
        const auto found = std::find(mParamIds.begin(), mParamIds.end(), paramId);
        if (found == mParamIds.end())
            return;
        const auto p = static_cast<size_t>(found - mParamIds.begin());
        if (p > mNbComponents && p - mNbComponents - 1 < mSlotFlags.size())
            mSlotFlags[p - mNbComponents - 1] = GetParamController(paramId).GetValue() > 0.0f;
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "[Copy Selector] ", GetListenerName(), ": ", e.what());
    }
}

void CopySelector::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    try
    {
        for (CopyIcon* icon : mIcons)
            if (icon == component)
            {
                Click(*icon);
                return;
            }
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "[Copy Selector] ", GetListenerName(), ": ", e.what());
    }
}

void CopySelector::onComponentBeingDeleted(SmartComponent* component)
{
    if (std::find(mIcons.begin(), mIcons.end(), component) != mIcons.end())
        mIcons.clear();
}
} // namespace JuceVelmoraLib
