#pragma once

// Reads the GUI description's "accessibilitylayer" declarations and, once the whole GUI exists, builds the
// tree of keyboard-navigation layers under "Main Layer", with the table of keyboard shortcuts.

#include "jucevelmoralib/src/DeclarativeUI/AccessibilityLayer.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
struct AccessibilityLayerDescription
{
    std::string mName;
    std::vector<std::string> mComponentNames;
    std::string mParentName;
    std::int32_t mIndex = 0;
    bool mKeepFocus = false;
};

struct AccessibilityShortcut
{
    std::string mText;
    DeclarativeUI::SmartComponent* mComponent = nullptr;
    std::int32_t mModifiers = 0;
    std::int32_t mKey = 0;

    // Flags from "Ctrl"/"Cmd"/"Command" (2), "Shift" (1), "Alt" (4); a one-character token is the key,
    // lower-cased. A bad token logs and leaves the flags untouched.
    void Parse();
};

// The text with its last character lower-cased.
std::string NormaliseShortcutKey(const std::string& text);
// "Ctrl+", "Shift+", "Alt+" as flagged, then the key's character (A to Z lowered); empty with a log line for a
// key code of 0 or less.
std::string MakeShortcutString(std::int32_t modifiers, std::int32_t keyCode);

class AccessibilityLayersManager
{
public:
    AccessibilityLayersManager();
    ~AccessibilityLayersManager();

    void ReadLayer(const rapidxml::xml_node<char>* element, const std::string& title, DeclarativeUI::SShared& context,
                   const std::string& parentName, std::int32_t index);
    void BuildLayers(DeclarativeUI::SShared& context);
    // The first (or last) component of the current layer, descending into its first (or last) child layers.
    DeclarativeUI::SmartComponent* GetBoundaryComponent(bool first) const;
    // Takes the layers out of the context's listener table and destroys them.
    void ReleaseLayers(DeclarativeUI::SShared& context);

    const AccessibilityShortcut* FindShortcut(const std::string& keyText) const;
    AccessibilityLayer* GetCurrentLayer() const { return mCurrentLayer; }
    AccessibilityLayer* GetLayer(const std::string& name) const;
    const std::map<std::string, AccessibilityLayerDescription>& GetDescriptions() const { return mDescriptions; }

    static constexpr const char* kMainLayerName = "Main Layer";

private:
    std::map<std::string, std::unique_ptr<AccessibilityLayer>> mLayers;
    std::map<std::string, AccessibilityLayerDescription> mDescriptions;
    AccessibilityLayer* mCurrentLayer = nullptr;
    std::string mMainLayerName = kMainLayerName;
    std::unordered_map<std::string, AccessibilityShortcut> mShortcuts;
};
} // namespace JuceVelmoraLib
