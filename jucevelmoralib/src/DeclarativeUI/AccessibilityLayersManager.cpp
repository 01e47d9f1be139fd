/*
 * Turns layer declarations into descriptions, and those into linked layers. ReadLayer must have
 * run for all declarations before BuildLayers creates and connects the layers; ReleaseLayers takes
 * them down again. ReadLayer also fills the shortcut table, whose keys must have the same text
 * form that MakeShortcutString produces from a key press. The manager owns the layers, while the
 * context's action table and the links between layers hold plain pointers to them.
 */
#include "jucevelmoralib/src/DeclarativeUI/AccessibilityLayersManager.h"

#include "jucevelmoralib/src/DeclarativeUI/ControlElements.h"
#include "jucevelmoralib/src/DeclarativeUI/IKeyboardNavigableList.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cctype>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;
using Node = rapidxml::xml_node<char>;

namespace
{
// "Ctrl+Shift+S" gives three tokens. Empty pieces are kept, so an empty text gives one empty token
// and "Ctrl++" gives "Ctrl" and two empty ones.
std::vector<std::string> SplitAtPlus(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    for (;;)
    {
        const size_t plus = text.find('+', start);
        tokens.push_back(text.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
        if (plus == std::string::npos)
            return tokens;
        start = plus + 1;
    }
}

std::string RequiredTitle(const Node* element, DeclarativeUI::SShared& context)
{
    return XMLUtils::GetRequiredStringAttribute(context, "title", element, nullptr, "");
}
} // namespace

// Reads mText, which must be set first. "Ctrl+Shift+S" gives flags 2 + 1 = 3 and the key 's'. The
// flags are collected aside and stored only at the end, whereas a key met before a bad token is
// already stored.
void AccessibilityShortcut::Parse()
{
    std::int32_t flags = 0;
    for (const std::string& token : SplitAtPlus(mText))
    {
        if (token == "Ctrl" || token == "Cmd" || token == "Command")
            flags += 2;
        else if (token == "Shift")
            flags += 1;
        else if (token == "Alt")
            flags += 4;
        else if (token.size() == 1)
            mKey = std::tolower(static_cast<unsigned char>(token[0]));
        else
        {
            CLOG("common", LogLevel::Error, token, " : invalid token while parsing ", mText, " as a shorcut string");
            return;
        }
    }
    mModifiers = flags;
}

// "Ctrl+Shift+S" becomes "Ctrl+Shift+s"; the modifier names keep their case, as the lookup text
// has them.
std::string NormaliseShortcutKey(const std::string& text)
{
    std::string normalised = text;
    if (!normalised.empty())
        normalised.back() = static_cast<char>(std::tolower(static_cast<unsigned char>(normalised.back())));
    return normalised;
}

// The modifiers come out in the fixed order Ctrl, Shift, Alt. Shortcuts are matched as text, so a
// declared one has to be spelled in that order: flags 3 with key 'S' give "Ctrl+Shift+s".
std::string MakeShortcutString(std::int32_t modifiers, std::int32_t keyCode)
{
    if (keyCode <= 0)
    {
        CLOG("common", LogLevel::Error, keyCode, " : Invalid key code, cannot create a shortcut string");
        return {};
    }
    std::string text;
    if (modifiers & 2)
        text += "Ctrl+";
    if (modifiers & 1)
        text += "Shift+";
    if (modifiers & 4)
        text += "Alt+";
    char key = static_cast<char>(keyCode & 0xFF);
    if (key >= 'A' && key <= 'Z')
        key = static_cast<char>(key - 'A' + 'a');
    return text + key;
}

AccessibilityLayersManager::AccessibilityLayersManager() = default;
AccessibilityLayersManager::~AccessibilityLayersManager() = default;

// Calls itself for nested layers, passing its own title as their parent name; a declaration that
// stands alone comes with an empty parent name.
void AccessibilityLayersManager::ReadLayer(const Node* element, const std::string& title,
                                           DeclarativeUI::SShared& context, const std::string& parentName,
                                           std::int32_t index)
{
    AccessibilityLayerDescription description;
    description.mName = title;
    description.mParentName = parentName;
    description.mIndex = index;
    description.mKeepFocus = XMLUtils::GetOptionalBoolAttribute("keep-focus", element, nullptr, false,
                                                                context.mDoubleConstants);

    // Counts child layers only, not components, so it gives each nested layer its place among its
    // siblings.
    std::int32_t nested = 0;
    XMLUtils::ForEachExpandedChild(
        element, context, "",
        [&](const Node* child) {
            // Built with the explicit size because rapidxml can leave names without a terminating
            // zero.
            const std::string name(child->name(), child->name_size());
            if (name == "smartcomponent")
            {
                const std::string componentName = RequiredTitle(child, context);
                // Recorded before the lookup: a component that does not exist yet still joins the
                // layer and is resolved in BuildLayers. Only its texts and shortcut are skipped
                // here.
                description.mComponentNames.push_back(componentName);
                const auto found = context.mComponents.find(componentName);
                auto* component = found != context.mComponents.end() ? dynamic_cast<SmartComponent*>(found->second)
                                                                     : nullptr;
                if (component == nullptr)
                    return;
                const std::string accessibleName = XMLUtils::GetOptionalStringAttribute(context, "name", child, nullptr,
                                                                                        "");
                const std::string accessibleDescription = XMLUtils::GetOptionalStringAttribute(context, "description",
                                                                                               child, nullptr, "");
                std::string help = XMLUtils::GetOptionalStringAttribute(context, "help", child, nullptr, "");
                if (child->first_attribute("shortcut") != nullptr)
                {
                    const std::string shortcutText = XMLUtils::GetOptionalStringAttribute(context, "shortcut", child,
                                                                                          nullptr, "");
                    // The shortcut is put in front of the help text: "Ctrl+S" with the help
                    // "Saves" gives "Shortcut: Ctrl+S . Saves".
                    help = "Shortcut: " + shortcutText + " . " + help;
                    AccessibilityShortcut shortcut;
                    shortcut.mText = shortcutText;
                    shortcut.mComponent = component;
                    shortcut.Parse();
                    // emplace keeps an existing entry and reports false, so a second use throws.
                    // "Ctrl+S" and "Ctrl+s" count as the same shortcut, since the key is
                    // normalised.
                    if (!mShortcuts.emplace(NormaliseShortcutKey(shortcutText), shortcut).second)
                        THROW_CEXCEPTION("[AccessibilityLayersManager] The shortcut " + shortcutText +
                                         " is already used ");
                }
                component->SetAccessibilityTexts(accessibleName, accessibleDescription, help, false);
                if (auto* list = dynamic_cast<DeclarativeUI::IKeyboardNavigableList*>(component))
                {
                    // Each list setting is passed on only if its attribute is present; otherwise
                    // the list keeps what it had.
                    if (child->first_attribute("simplefilled-arrow-keys-navigation") != nullptr)
                        list->SetArrowKeysNavigation(XMLUtils::GetOptionalBoolAttribute(
                            "simplefilled-arrow-keys-navigation", child, nullptr, true, context.mDoubleConstants));
                    if (child->first_attribute("simplefilled-accessibility-title-end") != nullptr)
                        list->SetAccessibilityTitleEnd(XMLUtils::GetOptionalStringAttribute(
                            context, "simplefilled-accessibility-title-end", child, nullptr, ""));
                }
            }
            else if (name == "accessibilitylayer")
                ReadLayer(child, RequiredTitle(child, context), context, title, nested++);
            else
                THROW_CEXCEPTION("[AccessibilityLayersManager] Unknown node " + name + " ");
        },
        false);

    auto existing = mDescriptions.find(title);
    if (existing == mDescriptions.end())
    {
        mDescriptions.emplace(title, std::move(description));
        return;
    }
    // A layer declared once inside its parent (its place) and once among the actions (its content).
    if (!description.mParentName.empty())
    {
        // Only the place is taken here; the components found earlier stay. A layer first read with
        // X and Y, then nested as its parent's second layer, keeps X and Y and gets index 1.
        existing->second.mParentName = description.mParentName;
        existing->second.mIndex = description.mIndex;
    }
    else
    {
        existing->second.mComponentNames = description.mComponentNames;
        // The component list is replaced, but a keep-focus already set survives a declaration
        // without it.
        existing->second.mKeepFocus = existing->second.mKeepFocus || description.mKeepFocus;
    }
}

// Works in two passes: all layers are created first and linked afterwards, because the map runs in
// name order and a child may come before its parent.
void AccessibilityLayersManager::BuildLayers(DeclarativeUI::SShared& context)
{
    for (const auto& [name, description] : mDescriptions)
    {
        // Content that was never placed inside a parent makes no layer, except for the main one.
        if (description.mParentName.empty() && name != mMainLayerName)
            continue;
        auto layer = std::make_unique<AccessibilityLayer>(name, this, description.mKeepFocus, description.mIndex,
                                                          description.mParentName, description.mComponentNames);
        // Description names are unique, so a clash means layers from an earlier build are still
        // held. Call ReleaseLayers before building again.
        if (mLayers.count(name) != 0)
            THROW_CEXCEPTION("[AccessibilityLayersManager] The name " + name + " is already taken by an other layer ");
        context.mActions[name] = layer.get();
        mLayers.emplace(name, std::move(layer));
    }

    std::map<AccessibilityLayer*, std::vector<AccessibilityLayer*>> children;
    for (auto& [name, layer] : mLayers)
    {
        layer->ResolveComponents(context);
        // The first pass lets only the main layer through without a parent name, so this is where
        // the current layer is set.
        if (layer->mParentName.empty())
        {
            mCurrentLayer = layer.get();
            continue;
        }
        const auto parent = mLayers.find(layer->mParentName);
        // A layer whose parent was not built stays registered and owned, but gets no parent link
        // and appears in no child list.
        if (parent == mLayers.end())
            continue;
        layer->mParentLayer = parent->second.get();
        children[parent->second.get()].push_back(layer.get());
    }
    for (auto& [parent, list] : children)
    {
        // The lists were filled in name order; sorting brings back the declared order. "Browser"
        // with index 1 is met before "Zoom" with index 0, and ends up after it. Equal indices stay
        // in name order.
        std::stable_sort(list.begin(), list.end(), [](const AccessibilityLayer* a, const AccessibilityLayer* b) {
            return a->mIndex < b->mIndex;
        });
        parent->mChildLayers.insert(parent->mChildLayers.begin(), list.begin(), list.end());
    }
}

// Follows only the first or last branch and does not look into siblings, so an empty branch gives
// null. Visibility and enabling are not checked here. A layer's own components win over those of
// its child layers.
SmartComponent* AccessibilityLayersManager::GetBoundaryComponent(bool first) const
{
    const AccessibilityLayer* layer = mCurrentLayer;
    while (layer != nullptr)
    {
        if (!layer->mComponents.empty())
            return first ? layer->mComponents.front() : layer->mComponents.back();
        if (layer->mChildLayers.empty())
            return nullptr;
        layer = first ? layer->mChildLayers.front() : layer->mChildLayers.back();
    }
    return nullptr;
}

// Each layer's destructor writes to the components still in its list, so those must be alive when
// this runs. The descriptions and the shortcut table stay.
void AccessibilityLayersManager::ReleaseLayers(DeclarativeUI::SShared& context)
{
    for (auto& [name, layer] : mLayers)
    {
        const auto registered = context.mActions.find(name);
        // The entry is removed only if it still points at this layer, as another listener may have
        // been registered under the name. This comes before the layers are destroyed, so the table
        // keeps no pointer to them.
        if (registered != context.mActions.end() && registered->second == layer.get())
            context.mActions.erase(registered);
    }
    mCurrentLayer = nullptr;
    mLayers.clear();
}

// The text is not normalised here: "Ctrl+s" can match, "Ctrl+S" cannot. The pointer refers to the
// entry inside the table.
const AccessibilityShortcut* AccessibilityLayersManager::FindShortcut(const std::string& keyText) const
{
    const auto found = mShortcuts.find(keyText);
    return found == mShortcuts.end() ? nullptr : &found->second;
}

// Null for a name that was described but not built. The manager keeps ownership, so the pointer is
// good only until ReleaseLayers.
AccessibilityLayer* AccessibilityLayersManager::GetLayer(const std::string& name) const
{
    const auto found = mLayers.find(name);
    return found == mLayers.end() ? nullptr : found->second.get();
}
} // namespace JuceVelmoraLib
