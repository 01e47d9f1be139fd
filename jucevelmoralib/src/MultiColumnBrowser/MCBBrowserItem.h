#pragma once

// "MCBBrowsertextitem": the item the GUI description declares for browser columns, a button that shows the
// last part of its node's text and, optionally, background images from an image folder and an SVG icon from an
// icon folder, chosen by the item's lower-case text or through an item conversion file ("key;image;icon"
// lines). A text that could step out of those folders gets no image and no icon. Declared items are templates
// that the columns clone for every node they show.

#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowserItem.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace JuceVelmoraLib
{
class MCBBrowserItem : public IMCBBrowserItem
{
public:
    MCBBrowserItem(const std::string& name, DeclarativeUI::SShared* builder, const std::string& text);
    ~MCBBrowserItem() override;
    static MCBBrowserItem* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                  DeclarativeUI::SShared& context);

    std::unique_ptr<IMCBBrowserItem> Clone(const std::string& text) override;
    // Shows the part after the last slash or backslash.
    void SetText(const std::string& text) override;
    void SetSelected(bool on) override;
    void SetItemState(IMCBBrowserItem& itemTemplate, int state, std::uint64_t index) override;
    void CreateIcons(IMCBBrowserItem& itemTemplate, bool isLeaf, bool isDeletable) override;
    void LoadItemAttributes(const rapidxml::xml_node<char>* node) override;

    const AttributeTable& GetAttributeTable() const override;
    void UpdateAfterChildrenLoading() override;
    juce::Image GetImageForState(bool on) const override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;

    // Reads "key;image;icon" lines into the name maps; the first line of a key wins.
    void ReadConversionFile(const std::string& path);
    // The item text in lower case, the key of the name maps.
    std::string LowerCaseText() const;

    std::string mImageFolder;
    std::string mImageExtension;
    bool mImageIsBackground = false;
    DeclarativeUI::SmartComponent* mSelectedIcon = nullptr;
    DeclarativeUI::SmartComponent* mSelectedIconTemplate = nullptr;
    std::string mIconFolder;
    DeclarativeUI::SmartComponent* mItemIcon = nullptr;
    DeclarativeUI::SmartComponent* mItemIconTemplate = nullptr;
    std::string mItemConversionFile;
    std::unordered_map<std::string, std::string> mImageNames;
    std::unordered_map<std::string, std::string> mIconNames;
    bool mUseDefaultFactoryIcon = true;

private:
    // The conversion file's path with the shared-folder constants resolved, empty when it cannot be.
    std::string ResolveConversionPath() const;
};
} // namespace JuceVelmoraLib
