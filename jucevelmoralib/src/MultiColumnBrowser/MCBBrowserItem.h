#pragma once

// "MCBBrowsertextitem": the item the GUI description declares for browser columns, a button that shows the
// last part of its node's text. Declared items are templates that the columns clone for every node they show.

#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowserItem.h"

#include <memory>
#include <string>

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
};
} // namespace JuceVelmoraLib
