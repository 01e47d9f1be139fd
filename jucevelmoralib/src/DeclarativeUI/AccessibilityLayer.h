#pragma once

// One node of the tree of keyboard-navigation layers: an ordered list of components that Tab and Shift+Tab
// move the focus through, and an ordered list of child layers, entered and left as the traversal walks.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"

#include <string>
#include <vector>

namespace juce
{
class KeyPress;
}

namespace JuceVelmoraLib
{
class AccessibilityLayersManager;

namespace DeclarativeUI
{
class SShared;
class SmartComponent;
} // namespace DeclarativeUI

class AccessibilityLayer : public DeclarativeUI::ISmartComponentListener
{
public:
    AccessibilityLayer(const std::string& name, AccessibilityLayersManager* manager, bool keepFocus, int index,
                       const std::string& parentName, const std::vector<std::string>& componentNames);
    // Every member component loses this layer as its layer and listener, and its wish for the focus.
    ~AccessibilityLayer() override;

    // Finds each named component (the builder's root by its name too); an unknown name throws CException.
    void ResolveComponents(DeclarativeUI::SShared& context);
    // Inserts the component at the index (0 to the count); false for none or a bad index. A member twice throws.
    bool AddComponent(DeclarativeUI::SmartComponent* component, int index);
    // The component after (or before) the current one, walking into child layers and out to the parent.
    DeclarativeUI::SmartComponent* GetNextComponent(bool forward);

    void onFocusGained(DeclarativeUI::SmartComponent* component) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    const std::vector<DeclarativeUI::SmartComponent*>& GetComponents() const { return mComponents; }
    const std::vector<AccessibilityLayer*>& GetChildLayers() const { return mChildLayers; }

    AccessibilityLayersManager* mManager;
    std::vector<DeclarativeUI::SmartComponent*> mComponents;
    std::vector<AccessibilityLayer*> mChildLayers;
    AccessibilityLayer* mParentLayer = nullptr;
    int mCurrentChildLayer = 0;
    int mCurrentComponent = 0;
    bool mEnterComponents = false;
    bool mEnterChildLayers = false;
    bool mKeepFocus;
    int mIndex;
    std::string mParentName;
    std::vector<std::string> mComponentNames;
};

// The Tab and shortcut handling of a component that belongs to a layer: answers whether the key was taken.
bool HandleAccessibilityKey(DeclarativeUI::SmartComponent& component, const juce::KeyPress& key);
// The next component that can really take the focus from the component, in the direction; none when none.
DeclarativeUI::SmartComponent* FindNextFocusable(DeclarativeUI::SmartComponent& component, bool forward);
} // namespace JuceVelmoraLib
