#pragma once

// "MCBDispatcher": several multi-column browsers declared as its children, presented as one. One browser at a
// time is active and shown; the dispatcher's slots run on it, its item signals come out of the dispatcher, a
// click on another browser makes that one active, and a path written into the "selected-item" parameter
// chooses the browser whose tree holds it.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowser.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
struct ParametersAttributes;
} // namespace DeclarativeUI

class MCBDispatcher : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlledWithParamList,
                      public IMCBBrowser::Listener
{
public:
    MCBDispatcher(const std::string& name, const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);
    ~MCBDispatcher() override;
    static MCBDispatcher* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                 DeclarativeUI::SShared& context);

    // The active browser; null, with an error line when there are browsers, when none is.
    IMCBBrowser* GetActiveBrowser();
    void SetActiveBrowserByIndex(std::uint64_t index);
    void SetActiveBrowserByName(const std::string& name);

    bool keyPressed(const juce::KeyPress& key) override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void Show() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void OnBrowserSignal(IMCBBrowser& browser, const std::string& signal, const std::string& text) override;
    void OnBrowserClicked(IMCBBrowser& browser) override;
    void OnBrowserCloseRequested(IMCBBrowser& browser) override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;

    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mItemNameChanged;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mParentItemNameChanged;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mFirstColumnItemNameChanged;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mItemPathChanged;
    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mActiveBrowserChanged;
    std::vector<IMCBBrowser*> mBrowsers;
    std::string mDefaultBrowser;
    std::optional<std::uint64_t> mActiveIndex;

private:
    MCBDispatcher(const std::string& name, const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context,
                  const DeclarativeUI::ParametersAttributes& parameters);
    // Runs the body on the active browser, when there is one.
    template <class Body>
    void OnActive(Body&& body);
    bool IsActive(const IMCBBrowser& browser) const;
};
} // namespace JuceVelmoraLib
