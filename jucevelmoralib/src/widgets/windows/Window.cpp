/*
 * Draws a titled window and manages its close button on top of the behaviour of
 * ATopLevelComponent. Create gathers the properties before constructing, because the constructor
 * sizes and colours the button from them, and reads the top-level attributes afterwards.
 * UpdateAfterChildrenLoading then places the button and turns the title height into a share of the
 * window height, which PaintComponent uses so that the bar grows with the window. Clicks on the
 * button hide the window, while other clicks go to the base class.
 */
#include "jucevelmoralib/src/widgets/windows/Window.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/BaseLookAndFeel.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// The close glyph of the brand font.
constexpr const char* kCloseGlyph = "\xEE\xA4\x85";
} // namespace

// The hover colour is not taken from the table: it keeps its fully transparent default unless an
// attribute sets it.
WindowProperties WindowProperties::Defaults()
{
    WindowProperties properties;
    const AColour& colours = *AColour::GetInstance();
    properties.mTitleBgColour = colours.GetColour("window-title-bg");
    properties.mTitleTextColour = colours.GetColour("window-title-text");
    properties.mTitleSeparatorColour = colours.GetColour("window-title-text-inactive");
    return properties;
}

// Only CenterOnOpening is on at first; closing by Escape or by a click on the panel has to be
// enabled by attributes.
AWindow::AWindow(const std::string& name, const WindowProperties& properties)
    : ATopLevelComponent(name, CenterOnOpening), mTitle(properties.mTitle), mTitleHeight(properties.mTitleHeight),
      mShowCloseButton(properties.mShowCloseButton), mTitleTextX(properties.mTitleTextX),
      mTitleBgColour(properties.mTitleBgColour), mTitleTextColour(properties.mTitleTextColour),
      mTitleSeparatorColour(properties.mTitleSeparatorColour)
{
    auto button = std::make_unique<IButton>(name + "_Close");
    mCloseButton = button.get();
    // A size of 0 means automatic: ten less than the title height, but at least 40. A title height
    // of 60 gives 50, while the default 26 gives max(16, 40) = 40.
    const int size = properties.mCloseButtonSize != 0 ? properties.mCloseButtonSize : std::max(mTitleHeight - 10, 40);
    mCloseButton->setSize(size, size);
    mCloseButton->SetTextColour(mTitleTextColour);
    mCloseButton->GetActiveDrawable().SetTextColour(mTitleTextColour);
    // With a fully transparent title text, the button's hover colours are left as they are.
    if (mTitleTextColour.getAlpha() != 0)
    {
        mCloseButton->GetHoverDrawable().SetTextColour(properties.mCloseButtonHoverColour);
        mCloseButton->GetHoverActiveDrawable().SetTextColour(properties.mCloseButtonHoverColour);
    }
    // The glyph belongs to the brand font, which only a BaseLookAndFeel can supply; with another
    // look and feel the button keeps its own font.
    if (auto* lookAndFeel = dynamic_cast<BaseLookAndFeel*>(&getLookAndFeel()))
        mCloseButton->TextElement().SetFont(lookAndFeel->GetBrandFont());
    mCloseButton->SetText(kCloseGlyph);
    mCloseButton->SetBgColour(mTitleBgColour);
    mCloseButton->setVisible(mShowCloseButton);
    addChildComponent(mCloseButton);
    mCloseButton->AddListener(this);
    // The unique_ptr gives up the button here, so mCloseButton is a plain pointer that this class
    // does not delete.
    AddNamedChild(button.release());
    SetBgColour(AColour::GetInstance()->GetColour("window-bg"));
}

AWindow::~AWindow()
{
    if (mCloseButton != nullptr)
        mCloseButton->RemoveListener(this);
}

AWindow* AWindow::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                         DeclarativeUI::SShared& context)
{
    WindowProperties properties = WindowProperties::Defaults();
    ReadWindowProperties(element, name, context, properties);
    // Holding the window in a unique_ptr frees it if reading the attributes throws; on success the
    // caller receives the raw pointer.
    auto window = std::make_unique<AWindow>(name, properties);
    window->ReadTopLevelAttributes(element, name, context);
    return window.release();
}

void AWindow::ReadWindowProperties(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context, WindowProperties& properties)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const auto text = [](const rapidxml::xml_attribute<char>* attribute) {
        // The length is passed explicitly because rapidxml can be set to leave values without a
        // terminating zero.
        return std::string(attribute->value(), attribute->value_size());
    };
    const auto evaluate = [&](const rapidxml::xml_attribute<char>* attribute) {
        // Constants are substituted before the arithmetic is evaluated, so sizes may be
        // expressions. The integer casts below drop the fraction: 30.7 becomes 30.
        return ArithmeticExpression::Evaluate(context.SubstituteConstants(text(attribute)), context.mDoubleConstants);
    };

    const auto* title = XMLUtils::FindAttribute("window-title", element, style);
    // The title is the only required attribute. It may come from the style, and an empty value is
    // accepted because only absence throws.
    if (title == nullptr)
        THROW_CEXCEPTION(name + ": Attribute (window-title) required not defined");
    properties.mTitle = context.SubstituteConstants(text(title));
    const auto* height = XMLUtils::FindAttribute("title-height", element, style);
    // Without the attribute the height is set to 26 whatever the caller passed in, unlike the
    // colours below, which keep the caller's values.
    properties.mTitleHeight = height != nullptr ? static_cast<std::int32_t>(evaluate(height)) : 26;
    const auto* showClose = XMLUtils::FindAttribute("show-close-button", element, style);
    properties.mShowCloseButton = showClose == nullptr ||
                                  xml_tools::AttributeToBool(showClose, name, context.mDoubleConstants,
                                                             context.mStringConstants, context.mDollarSyntax);
    const auto colour = [&](const char* attributeName, juce::Colour& out) {
        if (const auto* attribute = XMLUtils::FindAttribute(attributeName, element, style))
            out = AColour::GetColourFromAttribute(attribute, context);
    };
    colour("title-bg-color", properties.mTitleBgColour);
    colour("title-text-color", properties.mTitleTextColour);
    colour("close-button-hover-color", properties.mCloseButtonHoverColour);
    colour("title-separator-color", properties.mTitleSeparatorColour);
    // If absent, the caller's value stays; the default of -1 makes PaintComponent centre the
    // title.
    if (const auto* x = XMLUtils::FindAttribute("title-text-x", element, style))
        properties.mTitleTextX = static_cast<float>(evaluate(x));
    if (const auto* size = XMLUtils::FindAttribute("close-button-size", element, style))
        properties.mCloseButtonSize = static_cast<std::int32_t>(evaluate(size));
}

void AWindow::UpdateAfterChildrenLoading()
{
    // The base class goes first: it finds the parent and throws if there is no suitable one.
    ATopLevelComponent::UpdateAfterChildrenLoading();
    mCloseButton->SetScaleContextFromParent();
    mCloseButton->setVisible(mShowCloseButton);
    mCloseButton->TextElement().SetFontSize(TextElement().GetFontSize());
    // Kept inverted: false switches alpha hit testing on.
    mCloseButton->mAlphaHitTest = false;
    if (mCloseButton->getParentComponent() != this)
        addChildComponent(mCloseButton);
    // The same gap is used above the button and to its right: title height 60 and button 50 give y
    // = 5 and x = width - 55.
    const int y = (mTitleHeight - mCloseButton->getHeight()) / 2;
    mCloseButton->setTopLeftPosition(getWidth() - mCloseButton->getWidth() - y, y);
    // The position just computed is handed on as the button's relative bounds, so this must follow
    // the move.
    SetChildRelativeBounds(mCloseButton, mCloseButton->getX(), mCloseButton->getY(), mCloseButton->getWidth(),
                           mCloseButton->getHeight());
    // A title height of 26 in a window 520 high gives 0.05, so at 1040 the bar is 52 high. A
    // window without height gets 0, which avoids the division and draws no bar.
    mTitleHeightRatio = getHeight() > 0 ? static_cast<float>(mTitleHeight) / static_cast<float>(getHeight()) : 0.0f;
}

void AWindow::PaintComponent(juce::Graphics& g)
{
    ATopLevelComponent::PaintComponent(g);
    const int width = getWidth();
    const float titleBottom = static_cast<float>(getHeight()) * mTitleHeightRatio;
    // The bar uses whole pixels, but the separator keeps the fraction: at ratio 0.05 and height
    // 530 the bar is 26 high and the line starts at 26.5.
    const int h = static_cast<int>(std::trunc(titleBottom));
    g.setColour(mTitleBgColour);
    g.fillRect(0, 0, width, h);
    if (mTitleSeparatorColour.getAlpha() != 0)
    {
        g.setColour(mTitleSeparatorColour);
        // The line is inset by 16 on both sides, hence width - 32; these margins do not follow the
        // scale.
        g.fillRect(juce::Rectangle<float>(16.0f, titleBottom, static_cast<float>(width - 32), 1.0f));
    }
    g.setColour(mTitleTextColour);
    g.setFont(TextElement().GetFont());
    const juce::String title = juce::String::fromUTF8(mTitle.c_str());
    // A negative x centres the title over the full width. Otherwise x is scaled and the text area
    // shrinks by the same amount: 10 at scale 1.5 starts at 15 and leaves width - 15.
    if (mTitleTextX < 0.0f)
        g.drawText(title, 0, 0, width, h, juce::Justification(36), false);
    else
    {
        const int x = static_cast<int>(std::trunc(mTitleTextX * GetScaleFactor()));
        g.drawText(title, x, 0, width - x, h, juce::Justification(33), false);
    }
}

void AWindow::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    // The button closes the window whether or not CloseOnClick is set; that flag matters only for
    // panel clicks, handled in the base class.
    if (component == mCloseButton)
        Hide();
    else
        ATopLevelComponent::onSmartComponentClicked(component, e);
}

bool AWindow::CreateSlot(const std::string& name)
{
    if (name == "CloseOrOpenCloseButton")
    {
        // Zero shows the button and any other value hides it. mShowCloseButton is not changed.
        RegisterSlot<void(std::int32_t)>(name, [this](std::int32_t value) { mCloseButton->setVisible(value == 0); });
        return true;
    }
    return ATopLevelComponent::CreateSlot(name);
}
} // namespace JuceVelmoraLib
