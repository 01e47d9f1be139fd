/*
 * Builds one list row from a name and a style, and keeps its text, optional logo and optional
 * remove button laid out and coloured together. The constructor decides which children exist;
 * later methods test the child pointers rather than the flags. Both child layout and style changes
 * end in the text layout, which reads the button's current width, so the button must be placed
 * first. Hovering shows the button and takes keyboard focus, and losing focus restores the setting
 * saved beforehand. A click on the button only notifies the container, if one is set.
 */
#include "jucevelmoralib/src/Samples/SampleBrowserItem.h"

#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <algorithm>
#include <filesystem>

namespace JuceVelmoraLib
{
namespace
{
// Saves the component's own focus setting in wish before forcing it on, so that focusLost can put
// it back.
void TakeFocus(juce::Component& component, bool& wish)
{
    // While focus is held, the setting may already be the forced one, and saving it again would
    // replace the real wish with true.
    if (component.hasKeyboardFocus(false))
        return;
    wish = component.getWantsKeyboardFocus() && component.isEnabled();
    component.setWantsKeyboardFocus(true);
    component.grabKeyboardFocus();
}
} // namespace

SampleBrowserItem::SampleBrowserItem(const std::string& name, bool isProtected, bool logo,
                                     const SampleBrowserRowStyle& style, bool isDefault, bool soundDesignMode)
    : SmartComponent(name), ISmartComponentListener(name), MouseEnterGroup(static_cast<juce::Component&>(*this)),
      mName(name), mProtected(isProtected), mDefault(isDefault), mGlyphFont(style.glyphFont)
{
    TextElement().SetEllipsize(true);
    SetText(DisplayText(name, style.wholeFileName));
    // A protected row gets a button only in sound design mode. addChildComponent does not make it
    // visible; that waits for MouseEnteredGroup.
    if (!isProtected || soundDesignMode)
    {
        auto* button = new Button(name + "_Remove", false);
        button->SetFont(mGlyphFont, false);
        button->SetText(kRemoveGlyph);
        button->AddListener(this);
        addChildComponent(button);
        mRemoveButton = button;
    }
    if (isProtected && logo)
    {
        mLogo = std::make_unique<SmartComponent>(name + "_Logo");
        mLogo->SetFont(mGlyphFont, false);
        mLogo->SetText(kLogoGlyph);
        // Clicks on the logo fall through to the row, so they select it like clicks on the text.
        mLogo->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(*mLogo);
    }
}

SampleBrowserItem::~SampleBrowserItem()
{
    if (mRemoveButton != nullptr)
    {
        // Unregister before deleting, so that the button's deletion does not call back into a row
        // that is being destroyed.
        mRemoveButton->RemoveListener(this);
        removeChildComponent(mRemoveButton);
        delete mRemoveButton;
        mRemoveButton = nullptr;
    }
    if (mLogo != nullptr)
        removeChildComponent(mLogo.get());
    mLogo.reset();
}

juce::Font SampleBrowserItem::BrandFont()
{
    return AFont::GetInstance()->GetFontOr("Velmora.ttf", juce::Font(), "gui");
}

std::string SampleBrowserItem::DisplayText(const std::string& name, bool wholeFileName)
{
    std::string generic = name;
    // Backslashes become slashes so that a Windows-style name also splits on other platforms.
    // "Kits\Kick.01.wav" gives "Kick.01.wav" as a whole file name and "Kick.01" as a stem.
    std::replace(generic.begin(), generic.end(), '\\', '/');
    const std::filesystem::path path(generic);
    return wholeFileName ? path.filename().string() : path.stem().string();
}

void SampleBrowserItem::ApplyStyle(const SampleBrowserRowStyle& style)
{
    SetTextColour(style.textColour);
    SetFont(style.font, true);
    if (TextElement().GetJustification() != style.justification)
    {
        TextElement().SetJustification(style.justification);
        repaint();
    }
    // kUnsetColour is a marker for "no background given" and is painted as fully transparent.
    SetBgColour(style.backgroundColour == juce::Colour(kUnsetColour) ? juce::Colours::transparentBlack
                                                                     : style.backgroundColour);
    // A thickness or corner size of zero leaves the row's present border or corners as they are;
    // it does not clear them.
    if (style.borderThickness > 0.0f)
    {
        BorderStroke().SetThickness(style.borderThickness);
        SetBorder(true);
    }
    if (style.cornerSize > 0.0f)
    {
        SetRoundedCorners(AllSides);
        SetRoundedCornersSize(style.cornerSize);
    }
    if (mRemoveButton != nullptr)
    {
        mRemoveButton->mTextColoursSet = true;
        // The uint8 cast picks the 0 to 255 overload of withAlpha: 26 is about 10 % opacity.
        mRemoveButton->mInactiveTextColour = style.textColour.withAlpha(static_cast<juce::uint8>(26));
        mRemoveButton->mActiveTextColour = style.textColour;
        mRemoveButton->mHoverTextColour = style.textColour;
        mRemoveButton->ApplyTextColourForState(mRemoveButton->GetToggleState());
    }
    if (mLogo != nullptr)
        mLogo->SetTextColour(style.textColour);
    mTextInset = style.textInset;
    LayoutTextArea();
}

// Recolours text, glyphs and border without touching fonts or layout, which is enough to move a
// selection highlight.
void SampleBrowserItem::SetColours(juce::Colour colour, juce::Colour borderColour)
{
    SetTextColour(colour);
    if (mLogo != nullptr)
        mLogo->SetTextColour(colour);
    if (mRemoveButton != nullptr)
    {
        mRemoveButton->mTextColoursSet = true;
        mRemoveButton->mInactiveTextColour = colour.withAlpha(static_cast<juce::uint8>(178));
        mRemoveButton->mActiveTextColour = colour;
        mRemoveButton->mHoverTextColour = colour;
        mRemoveButton->ApplyTextColourForState(mRemoveButton->GetToggleState());
    }
    SetBorderColour(borderColour);
}

// Fits the text between logo and button. A row 200 wide and 25 high with inset 4, a logo and a 25
// wide button gives a logo width of 22, so the text starts at 26 and is 149 wide. Rows too narrow
// get width 0, not a negative one.
void SampleBrowserItem::LayoutTextArea()
{
    const int height = getHeight();
    const int width = getWidth();
    const int logoWidth = mLogo != nullptr ? static_cast<int>(static_cast<float>(height) * 0.9f) : 0;
    const int buttonWidth = mRemoveButton != nullptr ? mRemoveButton->getWidth() : 0;
    const int textWidth = std::max(0, width - mTextInset - logoWidth - buttonWidth);
    const DrawableRect current = TextElement().GetBounds();
    TextElement().SetBounds(
        DrawableRect(static_cast<float>(mTextInset + logoWidth), current.getY(), static_cast<float>(textWidth),
                     current.getHeight() > 0.0f ? current.getHeight() : static_cast<float>(height)));
}

void SampleBrowserItem::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const int height = getHeight();
    const int width = getWidth();
    const float glyphSize = static_cast<float>(height) * 0.6f;
    if (mRemoveButton != nullptr)
    {
        // The button must have its bounds before LayoutTextArea runs, because its width is
        // subtracted there.
        mRemoveButton->setBounds(width - height, 0, height, height);
        mRemoveButton->TextElement().SetFontSize(glyphSize);
    }
    if (mLogo != nullptr)
    {
        mLogo->setBounds(0, 0, height, height);
        mLogo->TextElement().SetFontSize(glyphSize);
    }
    LayoutTextArea();
}

void SampleBrowserItem::MouseEnteredGroup(const juce::MouseEvent&)
{
    if (mRemoveButton != nullptr)
        mRemoveButton->setVisible(true);
    mHovered = true;
    repaint();
    TakeFocus(*this, mFocusWish);
}

void SampleBrowserItem::MouseExitedGroup(const juce::MouseEvent&)
{
    if (mRemoveButton != nullptr)
        mRemoveButton->setVisible(false);
    mHovered = false;
    repaint();
}

// Focus taken on hover outlasts the hover, so the saved setting is restored here and not in
// MouseExitedGroup.
void SampleBrowserItem::focusLost(FocusChangeType cause)
{
    SmartComponent::focusLost(cause);
    setWantsKeyboardFocus(mFocusWish);
}

void SampleBrowserItem::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (component != nullptr && component == mRemoveButton && mContainer != nullptr)
        mContainer->RemoveRequested(*this);
}

// Forgets a button that is being deleted elsewhere; otherwise the destructor would delete it a
// second time.
void SampleBrowserItem::onComponentBeingDeleted(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr || component != mRemoveButton)
        return;
    mRemoveButton->RemoveListener(this);
    removeChildComponent(mRemoveButton);
    mRemoveButton = nullptr;
}
} // namespace JuceVelmoraLib
