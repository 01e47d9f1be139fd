/*
 * Fills the about box from build constants and closes it on a click on its content. Once the
 * children are loaded, their empty texts are set and the panel registers as listener on two
 * content components, whose clicks then arrive in onSmartComponentClicked. Both pointers are
 * non-owning and are cleared when their component is deleted, so the destructor unregisters from
 * living ones.
 */
#include "jucevelmoralib/src/widgets/windows/AboutPanel.h"

#include "generated/ProductInfo.h"

#include <utility>

namespace JuceVelmoraLib::DeclarativeUI
{
AboutPanel::AboutPanel(const std::string& name) : ATopLevelComponent(name, kFlags) {}

AboutPanel::~AboutPanel()
{
    if (mContent != nullptr)
        mContent->RemoveListener(this);
    if (mScrollableContent != nullptr)
        mScrollableContent->RemoveListener(this);
}

std::string AboutPanel::VersionText()
{
    return ProductInfo::kVersion;
}

std::string AboutPanel::NameText()
{
    return ProductInfo::kProductName;
}

std::string AboutPanel::BuildArchText()
{
#if defined(__x86_64__) || defined(_M_X64)
    return "(x64)";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "(arm64)";
#else
    return "(x86)";
#endif
}

std::string AboutPanel::BuildTimeText()
{
    // __DATE__ and __TIME__ are fixed when this source is compiled, so an incremental build that
    // leaves it alone keeps the older time.
    return std::string(__DATE__) + "-" + __TIME__ + "_" + std::to_string(ProductInfo::kVersionBuild);
}

void AboutPanel::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    const std::pair<const char*, std::string> texts[] = {
        {"_Version", VersionText()},
        {"_Name", NameText()},
        {"_BuildArch", BuildArchText()},
        {"_BuildTime", BuildTimeText()},
    };
    const std::string name = GetNameUtf8();
    // A panel named "About" looks for "About_Version" and so on; a missing child is skipped and a
    // text given by the layout is kept.
    for (const auto& [suffix, text] : texts)
        if (SmartComponent* child = FindChild(name + suffix, true); child != nullptr && child->GetText().empty())
            child->SetText(text);

    mContent = FindChild("AboutPanel_Content", false);
    mScrollableContent = FindChild("AboutPanel_ScrollableContent", true);
    if (mContent != nullptr)
        mContent->AddListener(this);
    if (mScrollableContent != nullptr)
        mScrollableContent->AddListener(this);
}

void AboutPanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    // Without the null test, a null component would match a content pointer that was not found.
    if (component != nullptr && (component == mContent || component == mScrollableContent))
        Hide();
    else
        ATopLevelComponent::onSmartComponentClicked(component, e);
}

void AboutPanel::onComponentBeingDeleted(SmartComponent* component)
{
    if (component == mContent)
        mContent = nullptr;
    if (component == mScrollableContent)
        mScrollableContent = nullptr;
    ATopLevelComponent::onComponentBeingDeleted(component);
}
} // namespace JuceVelmoraLib::DeclarativeUI
