#pragma once

// One row of a classic sample browser list: a bank or a sample file. It shows the last component of its name,
// a logo glyph for factory banks, and a remove button that appears while the pointer is over a row that may
// be deleted; the button hands the row to its container, which confirms and deletes.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/MouseGroup.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class Button;

// The look a list hands to each of its rows.
struct SampleBrowserRowStyle
{
    juce::Font font;
    juce::Colour textColour {0xFFFFFFFFu};
    juce::Colour selectedTextColour {0xFFFFFFFFu};
    int justification = 36;
    int textInset = 0;
    juce::Colour backgroundColour {0x00FFFFFFu};
    float borderThickness = 0.0f;
    juce::Colour borderColour {0x00FFFFFFu};
    juce::Colour selectedBorderColour {0x00FFFFFFu};
    float cornerSize = 0.0f;
    // Rows show and match their name's last component with its extension; without it otherwise.
    bool wholeFileName = true;
    // The brand font of the remove and logo glyphs, looked up once per fill.
    juce::Font glyphFont;
};

class SampleBrowserItem : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public MouseEnterGroup
{
public:
    class Container
    {
    public:
        virtual ~Container() = default;
        virtual void RemoveRequested(SampleBrowserItem& row) = 0;
    };

    static constexpr const char* kRemoveGlyph = "\xEE\xA8\x8A"; // U+EA0A
    static constexpr const char* kLogoGlyph = "\xEE\xA4\x80";   // U+E900

    // soundDesignMode gives every row a remove button.
    SampleBrowserItem(const std::string& name, bool isProtected, bool logo, const SampleBrowserRowStyle& style,
                      bool isDefault, bool soundDesignMode);
    ~SampleBrowserItem() override;

    // The last component of a row name, with or without its extension.
    static std::string DisplayText(const std::string& name, bool wholeFileName);
    // The brand font ("Velmora.ttf") from the font manager.
    static juce::Font BrandFont();

    void ApplyStyle(const SampleBrowserRowStyle& style);
    void SetColours(juce::Colour colour, juce::Colour borderColour);

    void SetContainer(Container* container) { mContainer = container; }
    Container* GetContainer() const { return mContainer; }
    bool IsDefaultEntry() const { return mDefault; }
    const std::string& GetRowName() const { return mName; }
    Button* GetRemoveButton() const { return mRemoveButton; }
    DeclarativeUI::SmartComponent* GetLogo() const { return mLogo.get(); }

    void LayoutChildren() override;
    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;
    void focusLost(FocusChangeType cause) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    void LayoutTextArea();

    std::string mName;
    bool mProtected;
    bool mDefault;
    bool mHovered = false;
    bool mFocusWish = false;
    int mTextInset = 0;
    juce::Font mGlyphFont;
    Button* mRemoveButton = nullptr; // owned; released in the destructor
    std::unique_ptr<DeclarativeUI::SmartComponent> mLogo;
    Container* mContainer = nullptr;
};
} // namespace JuceVelmoraLib
