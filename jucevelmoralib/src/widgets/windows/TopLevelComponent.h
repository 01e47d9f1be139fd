#pragma once

// A panel, popup or window shown above the editor rather than in its layout. Shown, it lays a transparent
// panel over its parent (darkened on request), comes to the front and takes the keyboard focus; a click on
// the panel or Escape can close it, and the focus goes back to what held it before. It is centred in the
// parent or placed against a reference component.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/ReferencePosition.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/OpenGLRenderedSmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class ATopLevelComponent : public OpenGLRenderedSmartComponent,
                           public DeclarativeUI::ISmartComponentListener,
                           public ReferencePositionHandler
{
public:
    enum Flags : std::uint8_t
    {
        CloseOnClick = 0x01,
        CloseOnEscape = 0x02,
        DarkeningParent = 0x08,
        CenterOnOpening = 0x10,
        CaptureAllKeys = 0x20
    };
    static constexpr std::uint32_t kDefaultDarkening = 0x80000000u;

    ATopLevelComponent(const std::string& name, std::uint8_t flags);
    ~ATopLevelComponent() override;

    // A popup made by its tag: it reads its element's attributes and hides once its children are built, until
    // the task that uses it shows it.
    template <class Popup>
    static Popup* CreateHiddenPopup(const rapidxml::xml_node<char>* element, const std::string& name,
                                    DeclarativeUI::SShared& context)
    {
        auto popup = std::make_unique<Popup>(name);
        popup->mStartsHidden = true;
        // A popup follows the GUI's scale unless its attributes say otherwise.
        popup->SetLayoutMode(DeclarativeUI::SmartComponent::LayoutUsingScale);
        popup->ReadTopLevelAttributes(element, name, context);
        return popup.release();
    }

    // The behaviour switches, darkening colour, reference set-up and overlay switch of the element.
    virtual void ReadTopLevelAttributes(const rapidxml::xml_node<char>* element, const std::string& name,
                                        DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void LayoutChildren() override;
    void Show() override;
    void Hide() override;
    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    // Places the component from the working reference, or centres it in its parent.
    void UpdatePosition();
    // Makes the named reference current and places the component against it; errors are logged.
    void SetReferencePosition(const std::string& name);

    std::uint8_t GetFlags() const { return mFlags; }
    void SetFlags(std::uint8_t flags) { mFlags = flags; }
    bool HasFlag(Flags flag) const { return (mFlags & flag) != 0; }
    DeclarativeUI::SmartComponent& GetTransparentPanel() { return *mTransparentPanel; }
    DeclarativeUI::SmartComponent* GetPreviousFocus() const { return mPreviousFocus; }
    juce::Colour GetDarkeningColour() const { return mDarkeningColour; }

    // Hidden once the children are built, whatever the build made of it.
    bool mStartsHidden = false;

private:
    void ForgetPreviousFocus();
    void FitPanelToParent();

    std::unique_ptr<DeclarativeUI::Signal<void()>> mOpenFinishedSignal;
    std::unique_ptr<DeclarativeUI::SmartComponent> mTransparentPanel;
    DeclarativeUI::SmartComponent* mParent = nullptr;
    DeclarativeUI::SmartComponent* mPreviousFocus = nullptr;
    std::uint8_t mFlags = 0;
    juce::Colour mDarkeningColour {kDefaultDarkening};
    bool mDisableTransparentOverlay = false;
    ReferencePosition mSavedReferencePosition;
};
} // namespace JuceVelmoraLib
