#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserItem.h"

namespace JuceVelmoraLib
{
MCBBrowserItem::MCBBrowserItem(const std::string& name, DeclarativeUI::SShared* builder, const std::string& text)
    : IMCBBrowserItem(name, builder, text)
{
}

MCBBrowserItem::~MCBBrowserItem() = default;

MCBBrowserItem* MCBBrowserItem::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    auto item = std::make_unique<MCBBrowserItem>(name, &context, "Declared_Template");
    item->LoadItemAttributes(element);
    return item.release();
}

std::unique_ptr<IMCBBrowserItem> MCBBrowserItem::Clone(const std::string& text)
{
    auto copy = std::make_unique<MCBBrowserItem>("tmp", mBuilder, text);
    copy->setBounds(0, 0, getWidth(), getHeight());
    copy->SetScaleContext(FindScaleContext());
    copy->CopyAttributesFrom(*this);
    copy->mSubMenuIconTemplate = mSubMenuIconTemplate;
    copy->mDeleteIconTemplate = mDeleteIconTemplate;
    copy->mPreSelectedColours = mPreSelectedColours;
    return copy;
}

void MCBBrowserItem::SetText(const std::string& text)
{
    const std::size_t slash = text.find_last_of("/\\");
    SmartComponent::SetText(slash == std::string::npos ? text : text.substr(slash + 1));
    UpdateIcon();
}
} // namespace JuceVelmoraLib
