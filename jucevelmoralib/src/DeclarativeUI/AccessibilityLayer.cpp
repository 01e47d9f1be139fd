/*
 * Moves the keyboard focus through a tree of layers. HandleAccessibilityKey takes a key press,
 * FindNextFocusable searches for a target, and GetNextComponent proposes one candidate at a time.
 * The proposal depends on positions and enter flags stored in the layers, and onFocusGained writes
 * the component position back. A candidate must therefore be reported through onFocusGained before
 * the next one is asked for. Layers and components point at each other without ownership, so the
 * destructor and onComponentBeingDeleted undo those links.
 */
#include "jucevelmoralib/src/DeclarativeUI/AccessibilityLayer.h"

#include "jucevelmoralib/src/DeclarativeUI/AccessibilityLayersManager.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/CException.h"

#include <algorithm>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
// Visible, and its parent showing; a top-level component on the desktop with its window not minimised.
bool IsShowingForNavigation(const juce::Component& component)
{
    if (!component.isVisible())
        return false;
    if (const auto* parent = component.getParentComponent())
        return parent->isShowing();
    const auto* peer = component.getPeer();
    return component.isOnDesktop() && peer != nullptr && !peer->isMinimised();
}

bool CanTakeFocus(SmartComponent& candidate)
{
    if (!IsShowingForNavigation(candidate))
        return false;
    if (!candidate.isEnabled() && !candidate.mReactToMouseWhenDisabled)
        return false;
    if (auto* handler = candidate.getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::ignored || handler->getCurrentState().isIgnored())
            return false;
    return candidate.getWantsKeyboardFocus() && candidate.isEnabled();
}

// Compares addresses only and never reads the item; -1 when it is absent.
template <class T>
int IndexOf(const std::vector<T*>& list, const T* item)
{
    const auto found = std::find(list.begin(), list.end(), item);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}
} // namespace

AccessibilityLayer::AccessibilityLayer(const std::string& name, AccessibilityLayersManager* manager, bool keepFocus,
                                       int index, const std::string& parentName,
                                       const std::vector<std::string>& componentNames)
    : ISmartComponentListener(name), mManager(manager), mKeepFocus(keepFocus), mIndex(index), mParentName(parentName),
      mComponentNames(componentNames)
{
}

AccessibilityLayer::~AccessibilityLayer()
{
    for (SmartComponent* component : mComponents)
    {
        // A component added to a second layer afterwards points at that one, so the back pointer
        // is cleared only while it still names this layer.
        if (component->mAccessibilityLayer == this)
            component->mAccessibilityLayer = nullptr;
        component->setWantsKeyboardFocus(false);
        component->RemoveListener(this);
    }
}

// Names are appended in their declared order, which becomes the Tab order.
void AccessibilityLayer::ResolveComponents(DeclarativeUI::SShared& context)
{
    for (const std::string& name : mComponentNames)
    {
        SmartComponent* component = nullptr;
        // The table wins over the root. An entry that is not a SmartComponent ends as null without
        // the root being tried, and throws like a missing name.
        if (const auto found = context.mComponents.find(name); found != context.mComponents.end())
            component = dynamic_cast<SmartComponent*>(found->second);
        else if (context.mRootComponent != nullptr && context.mRootComponent->getName().toStdString() == name)
            component = dynamic_cast<SmartComponent*>(context.mRootComponent);
        if (component == nullptr)
            THROW_CEXCEPTION("[AccessibilityLayer] The component " + name + ", child of the accessibility layer " +
                             GetListenerName() + " has not been found.");
        AddComponent(component, static_cast<int>(mComponents.size()));
    }
}

bool AccessibilityLayer::AddComponent(SmartComponent* component, int index)
{
    if (component == nullptr || index < 0 || index > static_cast<int>(mComponents.size()))
        return false;
    // Thrown before anything is changed, so a refused duplicate leaves the list and the component
    // as they were.
    if (IndexOf(mComponents, component) >= 0)
        THROW_CEXCEPTION("[AccessibilityLayer] The component " + component->GetNameUtf8() + " is already a child of " +
                         GetListenerName());
    if (index == mCurrentComponent && !mComponents.empty())
        ++mCurrentComponent;
    mComponents.insert(mComponents.begin() + index, component);
    // Key handling finds the layer through this pointer; the listener registration is what brings
    // the focus and deletion calls back here.
    component->mAccessibilityLayer = this;
    component->AddListener(this);
    component->setWantsKeyboardFocus(true);
    return true;
}

// Only proposes a component: mCurrentComponent stays put until onFocusGained is called, while the
// enter flags and mCurrentChildLayer may already change here.
SmartComponent* AccessibilityLayer::GetNextComponent(bool forward)
{
    AccessibilityLayer* layer = this;
    // Each round moves the traversal; a tree of layers is finite, so a bound on rounds only guards odd trees.
    for (int rounds = 0; rounds < 10000; ++rounds)
    {
        auto& components = layer->mComponents;
        auto& children = layer->mChildLayers;
        // The flag marks a layer just entered from outside. It is used up once and gives the first
        // component going forward or the last going back, whatever position was stored from an
        // earlier visit.
        if (layer->mEnterComponents && !components.empty())
        {
            layer->mEnterComponents = false;
            return forward ? components.front() : components.back();
        }
        if (layer->mEnterChildLayers && !children.empty())
        {
            layer->mEnterChildLayers = false;
            AccessibilityLayer* child = forward ? children.front() : children.back();
            if (!child->mComponents.empty())
                return forward ? child->mComponents.front() : child->mComponents.back();
            // A child with no components is passed through: the walk resumes in its first or last
            // child layer, with both flags set so that one is entered afresh. A child with neither
            // falls through to the steps below.
            if (!child->mChildLayers.empty())
            {
                AccessibilityLayer* grandChild = forward ? child->mChildLayers.front() : child->mChildLayers.back();
                grandChild->mEnterComponents = true;
                grandChild->mEnterChildLayers = true;
                layer = grandChild;
                continue;
            }
        }
        // With three components and position 1, forward gives index 2 and backward index 0. At
        // position 2 forward, or 0 backward, nothing is left here and the child layers are tried.
        const int count = static_cast<int>(components.size());
        if (forward && layer->mCurrentComponent + 1 < count)
            return components[static_cast<size_t>(layer->mCurrentComponent + 1)];
        if (!forward && layer->mCurrentComponent > 0 && layer->mCurrentComponent <= count)
            return components[static_cast<size_t>(layer->mCurrentComponent - 1)];
        const int childCount = static_cast<int>(children.size());
        // With three child layers and position 0, forward enters child 1; backward finds nothing
        // before 0 and goes on to the rules below.
        if (forward ? layer->mCurrentChildLayer + 1 < childCount : layer->mCurrentChildLayer > 0)
        {
            layer->mCurrentChildLayer += forward ? 1 : -1;
            AccessibilityLayer* next = children[static_cast<size_t>(layer->mCurrentChildLayer)];
            next->mEnterComponents = true;
            next->mEnterChildLayers = true;
            layer = next;
            continue;
        }
        // A focus-keeping layer wraps round: with the flags set, the next round returns its own
        // first or last component. The showing test stops a layer whose components are all hidden
        // from holding the walk.
        if (layer->mKeepFocus && std::any_of(components.begin(), components.end(),
                                             [](SmartComponent* c) { return IsShowingForNavigation(*c); }))
        {
            layer->mEnterComponents = true;
            layer->mEnterChildLayers = true;
            continue;
        }
        // No flags are set on the way out, so the parent goes on from its stored positions instead
        // of being entered anew.
        if (layer->mParentLayer != nullptr)
        {
            layer = layer->mParentLayer;
            continue;
        }
        // The top of the tree wraps to the manager's first component going forward, or its last
        // going back.
        return mManager != nullptr ? mManager->GetBoundaryComponent(forward) : nullptr;
    }
    return nullptr;
}

// Stores the position in this layer, then in each ancestor the index of the branch leading here.
// Focus in a root's second child layer sets the root's mCurrentChildLayer to 1, so a later walk
// out continues after that branch.
void AccessibilityLayer::onFocusGained(SmartComponent* component)
{
    const int index = IndexOf(mComponents, component);
    if (index >= 0)
        mCurrentComponent = index;
    for (AccessibilityLayer* layer = this; layer->mParentLayer != nullptr; layer = layer->mParentLayer)
    {
        const int position = IndexOf(layer->mParentLayer->mChildLayers, layer);
        if (position < 0)
            break;
        layer->mParentLayer->mCurrentChildLayer = position;
    }
}

void AccessibilityLayer::onComponentBeingDeleted(SmartComponent* component)
{
    const int index = IndexOf(mComponents, component);
    if (index < 0)
        return;
    // The Tab press is sent while the component is still a member with its layer pointer set,
    // because HandleAccessibilityKey does nothing for a component without a layer. The test also
    // counts focus held by a child component.
    if (component->hasKeyboardFocus(true))
        component->keyPressed(juce::KeyPress(juce::KeyPress::tabKey));
    component->setWantsKeyboardFocus(false);
    if (component->mAccessibilityLayer == this)
        component->mAccessibilityLayer = nullptr;
    mComponents.erase(mComponents.begin() + index);
    // The position never stays past the last member.
    const int last = std::max(0, static_cast<int>(mComponents.size()) - 1);
    // Removing the last of three members while at position 2 leaves position 1; an emptied list
    // leaves 0.
    if (mCurrentComponent > last)
        mCurrentComponent = last;
}

// The component only selects the layer; the search starts from the position that layer has stored.
SmartComponent* FindNextFocusable(SmartComponent& component, bool forward)
{
    SmartComponent* from = &component;
    // Bounded: each step moves the layers' positions, and a tree of components is finite.
    for (int steps = 0; steps < 10000; ++steps)
    {
        AccessibilityLayer* layer = from->mAccessibilityLayer;
        if (layer == nullptr)
            return nullptr;
        SmartComponent* next = layer->GetNextComponent(forward);
        if (next == nullptr)
            return nullptr;
        if (CanTakeFocus(*next))
            return next;
        if (next->mAccessibilityLayer == nullptr)
            return nullptr;
        // Records the refused candidate as the current position although it never gets the focus.
        // Without this step the next query would start from the old position and propose the same
        // component again.
        next->mAccessibilityLayer->onFocusGained(next);
        from = next;
    }
    return nullptr;
}

bool HandleAccessibilityKey(SmartComponent& component, const juce::KeyPress& key)
{
    AccessibilityLayer* layer = component.mAccessibilityLayer;
    if (layer == nullptr)
        return false;
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        SmartComponent* next = FindNextFocusable(component, !key.getModifiers().isShiftDown());
        // When the walk finds nothing, the first component of the manager's current layer is used,
        // for Shift+Tab too.
        if (next == nullptr && layer->mManager != nullptr)
            next = layer->mManager->GetBoundaryComponent(true);
        if (next == nullptr)
            return false;
        next->grabKeyboardFocus();
        return true;
    }
    if (layer->mManager == nullptr)
        return false;
    const auto& modifiers = key.getModifiers();
    // The same bits as AccessibilityShortcut::Parse. Ctrl+Shift+S gives 2 + 1 = 3 and is looked up
    // as "Ctrl+Shift+s".
    const int flags = (modifiers.isCtrlDown() || modifiers.isCommandDown() ? 2 : 0) |
                      (modifiers.isShiftDown() ? 1 : 0) | (modifiers.isAltDown() ? 4 : 0);
    const auto* shortcut = layer->mManager->FindShortcut(MakeShortcutString(flags, key.getKeyCode()));
    if (shortcut == nullptr || shortcut->mComponent == nullptr)
        return false;
    shortcut->mComponent->grabKeyboardFocus();
    return true;
}
} // namespace JuceVelmoraLib
