/*
 * Switches between several child browsers and relays their slots and signals through one
 * component. UpdateAfterChildrenLoading collects the children into mBrowsers, and from then on a
 * position in that vector identifies a browser; mActiveIndex holds the chosen one. Names, clicks
 * and model paths all end in SetActiveBrowserByIndex, while slot calls travel down through
 * OnActive and browser events come back through the Listener methods, which compare the sender
 * with the active browser. Showing, hiding or signalling can run foreign code that deletes the
 * dispatcher, so the loops doing this hold a SafePointer and stop when it turns null.
 */
#include "jucevelmoralib/src/MultiColumnBrowser/MCBDispatcher.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderTagKey.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;
using DeclarativeUI::TagKey;

namespace
{
// An id of -1 means that no parameter is bound and yields an empty list; id 7, for example, yields
// {7}. MainParameterName tests the same condition, so ids and names have equal lengths. Keep the
// two in step.
std::vector<std::int32_t> MainParameter(const DeclarativeUI::ParametersAttributes& parameters)
{
    return parameters.mParamId == -1 ? std::vector<std::int32_t>() : std::vector<std::int32_t> {parameters.mParamId};
}

std::vector<std::string> MainParameterName(const DeclarativeUI::ParametersAttributes& parameters)
{
    return parameters.mParamId == -1 ? std::vector<std::string>() : std::vector<std::string> {"selected-item"};
}

const std::vector<std::string>& SupportedNames()
{
    static const std::vector<std::string> names = {"selected-item"};
    return names;
}
} // namespace

// Delegates so that the attributes are parsed once, before the bases exist: the temporary
// ParametersAttributes lives until the private constructor has finished, and that one draws the
// generator, the id and the name from it.
MCBDispatcher::MCBDispatcher(const std::string& name, const rapidxml::xml_node<char>* element,
                             DeclarativeUI::SShared& context)
    : MCBDispatcher(name, element, context, DeclarativeUI::ParametersAttributes(element, name, context))
{
}

MCBDispatcher::MCBDispatcher(const std::string& name, const rapidxml::xml_node<char>* element,
                             DeclarativeUI::SShared& context, const DeclarativeUI::ParametersAttributes& parameters)
    : SmartComponent(name), IViewControlledWithParamList(parameters.mGenerator, this, 1, SupportedNames(),
                                                         MainParameter(parameters), MainParameterName(parameters))
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const std::string raw = XMLUtils::GetOptionalAttribute("default-browser", element, style, "");
    mDefaultBrowser = raw.empty() ? raw : XMLUtils::ResolveConstants(context, raw);
}

MCBDispatcher::~MCBDispatcher()
{
    // Browsers hold a raw pointer back to this listener, so it is cleared before the dispatcher
    // goes. The comparison leaves alone a browser that has meanwhile been given another listener.
    for (IMCBBrowser* browser : mBrowsers)
        if (browser != nullptr && browser->mListener == this)
            browser->mListener = nullptr;
    DisconnectAll();
}

MCBDispatcher* MCBDispatcher::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context)
{
    return new MCBDispatcher(name, element, context);
}

IMCBBrowser* MCBDispatcher::GetActiveBrowser()
{
    if (mActiveIndex && *mActiveIndex < mBrowsers.size())
        return mBrowsers[*mActiveIndex];
    if (!mBrowsers.empty())
        CLOG("gui", LogLevel::Error, GetNameUtf8(), " has no active browser.");
    return nullptr;
}

bool MCBDispatcher::IsActive(const IMCBBrowser& browser) const
{
    return mActiveIndex && *mActiveIndex < mBrowsers.size() && mBrowsers[*mActiveIndex] == &browser;
}

template <class Body>
void MCBDispatcher::OnActive(Body&& body)
{
    if (IMCBBrowser* browser = GetActiveBrowser())
        body(*browser);
}

// Stores the index before touching the browsers, so a nested call with the same index returns at
// once and IsActive already answers for the new browser. With three browsers, index 1 hides 0,
// shows 1, hides 2 and then emits 1. An index past the end is kept too: it hides every browser,
// and GetActiveBrowser gives null afterwards.
void MCBDispatcher::SetActiveBrowserByIndex(std::uint64_t index)
{
    if (mActiveIndex == index)
        return;
    mActiveIndex = index;
    const juce::Component::SafePointer<SmartComponent> self(this);
    for (std::uint64_t i = 0; i < mBrowsers.size(); ++i)
    {
        if (i == index)
            mBrowsers[i]->Show();
        else
            mBrowsers[i]->setVisible(false);
        if (self == nullptr)
            return;
    }
    if (mActiveBrowserChanged != nullptr)
        (*mActiveBrowserChanged)(static_cast<std::int32_t>(index));
}

void MCBDispatcher::SetActiveBrowserByName(const std::string& name)
{
    for (std::uint64_t i = 0; i < mBrowsers.size(); ++i)
        if (mBrowsers[i]->GetNameUtf8() == name)
            SetActiveBrowserByIndex(i);
}

void MCBDispatcher::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mBrowsers.clear();
    for (const NamedChild& record : GetNamedChildren())
        if (auto* browser = dynamic_cast<IMCBBrowser*>(record.mChild.get()))
            mBrowsers.push_back(browser);
    // The default is chosen before the listeners are set, so during a first load the signals its
    // Show may cause do not reach OnBrowserSignal.
    if (!mDefaultBrowser.empty())
        SetActiveBrowserByName(mDefaultBrowser);
    for (IMCBBrowser* browser : mBrowsers)
        browser->mListener = this;
}

void MCBDispatcher::LayoutChildren()
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    SmartComponent::LayoutChildren();
    if (self == nullptr || !isVisible())
        return;
    bool open = false;
    // As a child, the dispatcher counts as open when its parent is on screen; without a parent it
    // may be a desktop window itself, and then its peer tells whether it is minimised. With
    // neither, it counts as closed.
    if (juce::Component* parent = getParentComponent())
        open = parent->isShowing();
    else if (juce::ComponentPeer* peer = getPeer())
        open = !peer->isMinimised();
    // The dispatcher closes whenever its layout is redone while it is open.
    if (open)
        SmartComponent::Hide();
}

void MCBDispatcher::Show()
{
    SmartComponent::Show();
    IMCBBrowser* active = mActiveIndex && *mActiveIndex < mBrowsers.size() ? mBrowsers[*mActiveIndex] : nullptr;
    if (active == nullptr)
        GetActiveBrowser();
    const juce::Component::SafePointer<SmartComponent> self(this);
    for (IMCBBrowser* browser : mBrowsers)
    {
        if (browser == active)
            browser->Show();
        else
            browser->Hide();
        if (self == nullptr)
            return;
    }
}

bool MCBDispatcher::keyPressed(const juce::KeyPress& key)
{
    IMCBBrowser* browser = GetActiveBrowser();
    return browser != nullptr && browser->keyPressed(key);
}

// Reacts to the first bound parameter alone. The text is cut at the first zero byte, and the first
// browser with a node whose full path equals it becomes active; browsers without a tree are passed
// over. An empty or unknown path changes nothing.
void MCBDispatcher::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == -1 || mParamIds.empty() || paramId != mParamIds.front())
        return;
    std::string text = GetParamController(paramId).GetDataAsText();
    text = text.substr(0, text.find('\0'));
    if (text.empty())
        return;
    for (std::uint64_t i = 0; i < mBrowsers.size(); ++i)
    {
        IMCBBrowser* browser = mBrowsers[i];
        if (browser->mRoot != nullptr &&
            browser->mRoot->AnyOf([&text](MCBTreeNode* node) { return node->GetFullPath(false) == text; }))
        {
            SetActiveBrowserByIndex(i);
            return;
        }
    }
}

// Events from inactive browsers are dropped, so a change in a hidden tree does not disturb the
// dispatcher's outputs.
void MCBDispatcher::OnBrowserSignal(IMCBBrowser& browser, const std::string& signal, const std::string& text)
{
    if (!IsActive(browser))
        return;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>>* target = nullptr;
    switch (TagKey(signal))
    {
    case TagKey("ItemNameChanged"): target = &mItemNameChanged; break;
    case TagKey("ParentItemNameChanged"): target = &mParentItemNameChanged; break;
    case TagKey("FirstColumnItemNameChanged"): target = &mFirstColumnItemNameChanged; break;
    case TagKey("ItemPathChanged"): target = &mItemPathChanged; break;
    default: break;
    }
    if (target == nullptr)
    {
        CLOG("gui", LogLevel::Error, "Signal not found for browser " + GetNameUtf8() + " : " + signal);
        return;
    }
    if (*target != nullptr)
        (**target)(text);
}

void MCBDispatcher::OnBrowserClicked(IMCBBrowser& browser)
{
    if (!IsActive(browser))
        SetActiveBrowserByName(browser.GetNameUtf8());
}

// Closes the dispatcher as a whole, not the browser that asked; requests from inactive or hidden
// browsers are ignored.
void MCBDispatcher::OnBrowserCloseRequested(IMCBBrowser& browser)
{
    if (IsActive(browser) && browser.isVisible())
        SmartComponent::Hide();
}

bool MCBDispatcher::CreateSignal(const std::string& name)
{
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>>* text = nullptr;
    if (name == "ItemNameChanged")
        text = &mItemNameChanged;
    else if (name == "ParentItemNameChanged")
        text = &mParentItemNameChanged;
    else if (name == "FirstColumnItemNameChanged")
        text = &mFirstColumnItemNameChanged;
    else if (name == "ItemPathChanged")
        text = &mItemPathChanged;
    if (text != nullptr)
        return MakeSignal(name, *text);
    if (name == "ActiveBrowserChanged")
        return MakeSignal(name, mActiveBrowserChanged);
    return SmartComponent::CreateSignal(name);
}

bool MCBDispatcher::CreateSlot(const std::string& name)
{
    // The active browser is looked up at each slot call, not when the slot is made, so one
    // connection follows every switch. The body is captured by copy because it outlives this
    // method.
    const auto forward = [&](std::function<void(IMCBBrowser&)> body) {
        RegisterSlot<void()>(name, std::function<void()>([this, body] { OnActive(body); }));
        return true;
    };
    if (name == "CloseBrowser")
        return forward([](IMCBBrowser& b) { b.Hide(); });
    if (name == "OpenBrowser")
        return forward([](IMCBBrowser& b) { b.Show(); });
    if (name == "Previous")
        return forward([](IMCBBrowser& b) { b.SelectPrevious(); });
    if (name == "Next")
        return forward([](IMCBBrowser& b) { b.SelectNext(); });
    if (name == "NavigateToPrevious")
        return forward([](IMCBBrowser& b) { b.Navigate(-1, b.mPreSelectionEnabled, false, false); });
    if (name == "NavigateToNext")
        return forward([](IMCBBrowser& b) { b.Navigate(1, b.mPreSelectionEnabled, false, false); });
    if (name == "Validate")
        return forward([](IMCBBrowser& b) { b.Validate(); });
    if (name == "Back")
        return forward([](IMCBBrowser& b) {
            // GoBack needs a level to return to: the slot does nothing at a node without a parent,
            // that is at the top of the tree.
            if (MCBTreeNode* current = b.GetCurrentNode(); current != nullptr && current->mParent != nullptr)
                b.GoBack(b.mPreSelectionEnabled);
        });
    if (name == "ToggleVisibleBrowser")
        return forward([](IMCBBrowser& b) {
            if (b.isVisible())
                b.Hide();
            else
                b.Show();
        });
    if (name == "SelectRandom")
        return forward([](IMCBBrowser& b) { b.SelectRandom(); });
    if (name == "RefreshData")
        return forward([](IMCBBrowser& b) { b.RefreshData(); });
    if (name == "ChangeActiveBrowserIndex")
    {
        // A negative value lies beyond every browser, as a too large one does: all are hidden.
        RegisterSlot<void(std::int32_t)>(name, std::function<void(std::int32_t)>([this](std::int32_t index) {
                                             // The sign is extended first, so -1 becomes the
                                             // largest 64-bit value, which no browser index
                                             // reaches; the cast in SetActiveBrowserByIndex turns
                                             // it back into -1 for the ActiveBrowserChanged
                                             // signal.
                                             SetActiveBrowserByIndex(
                                                 static_cast<std::uint64_t>(static_cast<std::int64_t>(index)));
                                         }));
        return true;
    }
    if (name == "ChangeActiveBrowserString")
    {
        RegisterSlot<void(const std::string&)>(
            name,
            std::function<void(const std::string&)>([this](const std::string& text) { SetActiveBrowserByName(text); }));
        return true;
    }
    return SmartComponent::CreateSlot(name);
}
} // namespace JuceVelmoraLib
