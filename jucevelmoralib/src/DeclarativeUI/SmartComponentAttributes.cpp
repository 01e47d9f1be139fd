// The attributes every widget element accepts: geometry, images, behaviour flags, tool tips, clipping,
// fitting to text, look and feel and effects.
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/BaseLookAndFeel.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/DeclarativeUI/ComponentFXStack.h"
#include "jucevelmoralib/src/graphics/DrawableImage.h"
#include "jucevelmoralib/src/graphics/DrawableLine.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/stlutils.h"
#include "basictools/xml_tools.h"

#include <charconv>
#include <limits>
#include <map>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
using Node = rapidxml::xml_node<char>;
using Attribute = rapidxml::xml_attribute<char>;

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr float kFloatMax = std::numeric_limits<float>::max();

// Builds the string from pointer and length, because rapidxml can be told to leave names and
// values without a terminating zero. Reading up to a zero would then run on into the rest of the
// document.
std::string TextOf(const Attribute& attribute)
{
    return {attribute.value(), attribute.value_size()};
}
std::string NameOf(const Node* node)
{
    return {node->name(), node->name_size()};
}

// Reads one element's common attributes, the element's predefined style as fallback.
class Reader
{
public:
    // Looks the predefined style up once and keeps plain pointers and references, so the XML, the
    // component and the context must all outlive the reader. The component's name is copied at
    // this point for use in error messages.
    Reader(const Node* element, SmartComponent& component, SShared& context)
        : mElement(element), mStyle(context.GetPredefinedStyleNode(element)), mComponent(component), mContext(context),
          mName(component.GetNameUtf8())
    {
    }

    const Node* Style() const { return mStyle; }
    const std::string& Name() const { return mName; }

    // Each lookup that goes through here sees the element and its style together, so Has() is also
    // true for an attribute that is present in the style alone. Returns null when neither has it.
    const Attribute* Find(std::string_view name) const { return XMLUtils::FindAttribute(name, mElement, mStyle); }
    bool Has(std::string_view name) const { return Find(name) != nullptr; }

    // Numeric attributes are arithmetic expressions over mDoubleConstants, which is how a value
    // can refer to PW, FILL or PXE. The result depends on what has been put in that map by the
    // time of the call.
    double Evaluate(const Attribute& attribute) const
    {
        return ArithmeticExpression::Evaluate(std::string_view(attribute.value(), attribute.value_size()),
                                              mContext.mDoubleConstants);
    }
    // Dereferences the lookup without a test, so the caller must already know from Has() that the
    // attribute exists.
    double Evaluate(std::string_view name) const { return Evaluate(*Find(name)); }

    // The attribute's text with its constants substituted.
    std::string Text(const Attribute& attribute) const { return mContext.SubstituteConstants(TextOf(attribute)); }

    // The three boolean readers differ in what a value may refer to. This one passes no constants
    // at all, BoolWithConstants adds the numeric ones, and BoolWithAllConstants adds the string
    // constants and the dollar syntax setting too. Changing which one an attribute uses changes
    // which descriptions are accepted.
    bool Bool(std::string_view name, bool fallback) const
    {
        return XMLUtils::GetOptionalBoolAttribute(name, mElement, mStyle, fallback);
    }
    bool BoolWithConstants(std::string_view name, bool fallback) const
    {
        return XMLUtils::GetOptionalBoolAttribute(name, mElement, mStyle, fallback, mContext.mDoubleConstants);
    }
    // Takes an attribute that was already found instead of a name and a fallback, so the caller
    // decides what absence means.
    bool BoolWithAllConstants(const Attribute* attribute) const
    {
        return xml_tools::AttributeToBool(attribute, NameOf(mElement), mContext.mDoubleConstants,
                                          mContext.mStringConstants, mContext.mDollarSyntax);
    }
    // The limit passed along is the largest value of the type itself, so no tighter range is set
    // for these attributes. Float() does the same for its type.
    int Int(std::string_view name, int fallback) const
    {
        return XMLUtils::GetOptionalAttributeWithMax<int>(name, mElement, mStyle, fallback, mContext.mDoubleConstants,
                                                          kIntMax);
    }
    float Float(std::string_view name, float fallback) const
    {
        return XMLUtils::GetOptionalAttributeWithMax<float>(name, mElement, mStyle, fallback, mContext.mDoubleConstants,
                                                            kFloatMax);
    }

    // A variable that was never set counts as 0 and raises no error. An offset-x of 5 with no PXE
    // defined therefore gives x = 5.
    double Variable(const char* name) const
    {
        const auto found = mContext.mDoubleConstants.find(name);
        return found == mContext.mDoubleConstants.end() ? 0.0 : found->second;
    }
    // Writes to the context shared with other elements, not to the reader. The value stays visible
    // after this reader is gone, until something overwrites or erases it.
    void SetVariable(const char* name, double value) { mContext.mDoubleConstants[name] = value; }

    void ReadGeometryVariables();
    void ReadBackgroundImage();
    void ReadGeometry();
    void ReadLayoutFlags();
    void CheckAndApplyBounds();
    void ReadRegions();
    void ReadMouseAndImages();
    void ReadAppearanceAndBehaviour();
    void ReadToolTip();
    void ReadClippingAndNoise();
    void ReadFitToText();
    void ReadPopupPosition();
    void ReadDrawables();
    void ReadDrawableColours();
    void ReadGraphics();

private:
    [[noreturn]] void Fail(const std::string& message) const { throw Velmora::CException(message, __FILE__, __LINE__); }

    const Node* mElement;
    const Node* mStyle;
    SmartComponent& mComponent;
    SShared& mContext;
    std::string mName;

    // Working geometry; -1 means not set yet.
    double mX = -1.0;
    double mY = -1.0;
    double mW = -1.0;
    double mH = -1.0;
    // Size used when w or h is absent. It starts as the component's current size, is replaced by
    // the background image's size, and is replaced again by the previous component's size when an
    // offset is given.
    double mDefaultW = -1.0;
    double mDefaultH = -1.0;
    // Size that 'scale' takes its ratio from. It is kept apart from the default size because
    // offsets overwrite the default but must not alter the ratio.
    double mImageW = -1.0;
    double mImageH = -1.0;
    bool mXIsCentre = false;
    bool mYIsCentre = false;
    // Set when w is "scale": the width cannot be computed until the height is known, so it is
    // settled late in ReadGeometry.
    bool mWIsScale = false;
    bool mHasBackgroundImage = false;
    // Set by ReadRegions and tested by ReadClippingAndNoise, which therefore has to run later.
    bool mHasExcludedRegion = false;
};

// Publishes the parent's size and the edges of its last named child as variables for the geometry
// expressions. The component must already have been added to its parent, since without one nothing
// is published. When the parent has no named child, the P?B, P?E and P?C variables are not written
// here.
void Reader::ReadGeometryVariables()
{
    juce::Component* parent = mComponent.getParentComponent();
    if (parent == nullptr)
        return;
    SetVariable("PW", parent->getWidth());
    SetVariable("PH", parent->getHeight());
    auto* smartParent = dynamic_cast<SmartComponent*>(parent);
    if (smartParent == nullptr || smartParent->GetNamedChildren().empty())
        return;
    const SmartComponent* previous = smartParent->FindChild(smartParent->GetLastNamedChild(), false);
    if (previous == nullptr)
        Fail("Error when getting previous component of component " + mName);
    const juce::Rectangle<int> b = previous->getBounds();
    SetVariable("PXB", b.getX());
    SetVariable("PXE", b.getX() + b.getWidth());
    // Integer division: a component at x 10 with width 25 gives PXC = 10 + 12 = 22.
    SetVariable("PXC", b.getX() + b.getWidth() / 2);
    SetVariable("PYB", b.getY());
    SetVariable("PYE", b.getY() + b.getHeight());
    SetVariable("PYC", b.getY() + b.getHeight() / 2);
}

// Loads the background image and takes the default size from it. This has to precede ReadGeometry,
// which uses that size when w or h is missing and as the ratio for 'scale'.
void Reader::ReadBackgroundImage()
{
    // Without an image the size the component already has serves as the default, so w and h may be
    // omitted for a component sized beforehand.
    mDefaultW = mComponent.getWidth();
    mDefaultH = mComponent.getHeight();
    const Attribute* image = Find("bg-image");
    if (image != nullptr)
    {
        mHasBackgroundImage = true;
        const std::string name = Text(*image);
        if (!mComponent.SetImagePath("bg-image", name, true))
            Fail("Can't find background image " + TextOf(*image) + " for component " + mName);
        // The same picture is installed for the hover state first, so hovering shows no change
        // unless ReadMouseAndImages later finds a hover image of its own.
        mComponent.SetImagePath("bg-image-hover", name, true);
        // Back to "not set": if the size of the image cannot be obtained below, ReadGeometry
        // demands w and h instead of using the component's earlier size.
        mDefaultW = -1.0;
        mDefaultH = -1.0;
        // The comparison is case sensitive, so a name ending in ".SVG" takes the other branch. The
        // length test keeps the subtraction from wrapping around for names shorter than four
        // characters.
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".svg") == 0)
        {
            if (juce::Drawable* drawable = VelmoraImageManager::GetInstance()->GetDrawable(name))
            {
                const juce::Rectangle<float> bounds = drawable->getDrawableBounds();
                mDefaultW = bounds.getWidth();
                mDefaultH = bounds.getHeight();
            }
        }
        else
        {
            int width = 0;
            int height = 0;
            if (mComponent.GetImageSize("bg-image", width, height))
            {
                mDefaultW = width;
                mDefaultH = height;
            }
        }
    }
    mImageW = mDefaultW;
    mImageH = mDefaultH;
}

// Resolves position and size in a fixed order: offsets, centres, explicit x and y, then width,
// height, and last the parts that depend on both. An explicit x or y wins over the offset and
// centre forms.
void Reader::ReadGeometry()
{
    const bool hasOffsetX = Has("offset-x");
    const bool hasOffsetY = Has("offset-y");
    if (hasOffsetX)
    {
        // Offsets count from the far edge of the previous component. If it spans x 10 to 110 and y
        // 20 to 50, offset-x = 5 gives x = 115, and y stays level with its top at 20 unless
        // offset-y is present too.
        mX = Evaluate("offset-x") + Variable("PXE");
        mY = hasOffsetY ? Evaluate("offset-y") + Variable("PYE") : Variable("PYB");
    }
    else if (hasOffsetY)
    {
        // With offset-y alone the component goes below the previous one and is aligned with its
        // left edge.
        mX = Variable("PXB");
        mY = Evaluate("offset-y") + Variable("PYE");
    }
    if (hasOffsetX || hasOffsetY)
    {
        // An offset also makes the previous component's size the default, even over the size of a
        // background image. A previous component spanning 10 to 110 gives a default width of 100.
        mDefaultW = Variable("PXE") - Variable("PXB");
        mDefaultH = Variable("PYE") - Variable("PYB");
    }

    // A centre is ignored when an offset or a plain coordinate is given for the same axis. Until
    // the size is known, mX holds the centre and not the left edge.
    mXIsCentre = Has("center-x") && !hasOffsetX && !Has("x");
    if (mXIsCentre)
        mX = Evaluate("center-x");
    mYIsCentre = Has("center-y") && !hasOffsetY && !Has("y");
    if (mYIsCentre)
        mY = Evaluate("center-y");

    // Called once the attribute is known to be absent, which is why null is passed in place of an
    // attribute.
    const auto required = [this](const char* letter) {
        XMLUtils::CheckRequiredAttribute(nullptr, __FILE__, __LINE__, letter, mName);
    };
    if (mX == -1.0 && !Has("x"))
        required("x");
    if (Has("x"))
        mX = Evaluate("x");
    if (mY == -1.0 && !Has("y"))
        required("y");
    if (Has("y"))
        mY = Evaluate("y");

    const double parentW = Variable("PW");
    // FILL is the width that reaches the parent's right edge, or for a centred component the
    // widest that still fits on both sides. With PW = 200, x = 30 gives 170, while center-x = 60
    // gives 2 * min(60, 140) = 120. It must be set before w is evaluated and needs the final mX.
    SetVariable("FILL", mXIsCentre ? 2.0 * std::min(mX, parentW - mX) : parentW - mX);
    const Attribute* w = Find("w");
    if (mDefaultW == -1.0 && w == nullptr)
        required("w");
    if (w != nullptr)
    {
        if (TextOf(*w) == "scale")
            mWIsScale = true;
        else
            mW = Evaluate(*w);
    }
    else
    {
        mW = mDefaultW;
    }

    const double parentH = Variable("PH");
    // FILL is redefined for the vertical axis, so the same word in h means remaining height.
    // Evaluating h before this point would use the horizontal value.
    SetVariable("FILL", mYIsCentre ? 2.0 * std::min(mY, parentH - mY) : parentH - mY);
    const Attribute* h = Find("h");
    if (mDefaultH == -1.0 && h == nullptr)
        required("h");
    const std::string scaleOnlyWithImage = mName +
                                           ": 'scale' is available only when using an image to deduce the size.";
    if (h != nullptr)
    {
        if (TextOf(*h) == "scale")
        {
            if (!(mImageW > 0.0 && mImageH > 0.0))
                Fail(scaleOnlyWithImage);
            // Each side would wait for the other, so one of them has to be a real number. The test
            // also ensures that mW is already settled when the height is derived from it.
            if (mWIsScale)
                Fail(mName + ": can't use 'scale' for both w and h.");
            // Keeps the image's proportions: a 200 by 100 image with w = 50 gives h = 100 * 50 /
            // 200 = 25.
            mH = mImageH * mW / mImageW;
        }
        else
        {
            mH = Evaluate(*h);
        }
    }
    else
    {
        mH = mDefaultH;
    }

    // Written as a negated comparison so that a NaN from an expression is refused as well, as it
    // would pass a plain "mH <= 0" test. The height is checked before it is used to scale the
    // width.
    if (!(mH > 0.0))
        Fail("Height is negative or null for component " + mName + " (h=" + XMLUtils::FixedText(mH) + ")");
    if (mWIsScale)
    {
        if (!(mImageW > 0.0 && mImageH > 0.0))
            Fail(scaleOnlyWithImage);
        // The opposite derivation: a 200 by 100 image with h = 50 gives w = 200 * 50 / 100 = 100.
        mW = mImageW * mH / mImageH;
    }
    if (!(mW > 0.0))
        Fail("Width is negative or null for component " + mName + " (w=" + XMLUtils::FixedText(mW) + ")");
    // The centre becomes a left edge only now, because 'scale' may have settled the width just
    // above. Center-x = 60 with w = 40 gives x = 40.
    if (mXIsCentre)
        mX -= mW * 0.5;
    if (mYIsCentre)
        mY -= mH * 0.5;
}

// Must run before CheckAndApplyBounds, which consults mCheckBounds. Most flags here are written
// only if their attribute is present, so otherwise the component keeps its current setting.
void Reader::ReadLayoutFlags()
{
    if (Has("check-bounds"))
        mComponent.mCheckBounds = Bool("check-bounds", true);
    if (Has("should-save-bounds"))
        mComponent.SetShouldSaveBounds(Bool("should-save-bounds", true));

    const Attribute* resizing = Find("is-resizing");
    const bool hasDesktop = Has("using-desktop-scale");
    const bool hasScale = Has("using-scale");
    const bool usingScale = BoolWithConstants("using-scale", false);
    const bool usingDesktop = Bool("using-desktop-scale", false);
    // The current layout mode is kept when none of the three attributes is present, or when the
    // only one is a false using-scale. A lone false using-desktop-scale does not count as
    // untouched and selects LayoutFixed.
    const bool untouched = (resizing == nullptr && !hasDesktop && !hasScale) ||
                           (resizing == nullptr && !hasDesktop && hasScale && !usingScale);
    if (!untouched)
    {
        if (usingScale && usingDesktop)
            Fail(mName + ": Can't use both 'using-scale' and 'using-desktop-scale'");
        // Both scale modes take precedence over is-resizing, which matters only when neither is
        // on. A positive is-resizing then means proportional, and zero or less means fixed.
        if (usingScale)
            mComponent.SetLayoutMode(SmartComponent::LayoutUsingScale);
        else if (usingDesktop)
            mComponent.SetLayoutMode(SmartComponent::LayoutUsingDesktopScale);
        else if (resizing != nullptr && Evaluate(*resizing) > 0.0)
            mComponent.SetLayoutMode(SmartComponent::LayoutProportional);
        else
            mComponent.SetLayoutMode(SmartComponent::LayoutFixed);
    }
    if (Has("save-buffer-to-image"))
        mComponent.setBufferedToImage(Bool("save-buffer-to-image", false));
    if (Has("is-opaque"))
        mComponent.setOpaque(Bool("is-opaque", false));
}

// Validates the geometry and hands it to the component. Everything later in the sequence that asks
// for the component's width or height relies on this having run.
void Reader::CheckAndApplyBounds()
{
    const juce::Component* parent = mComponent.getParentComponent();
    // The fit inside the parent is tested on the unrounded values, and only if both the context
    // and the component ask for it. A NaN coordinate passes these comparisons and is caught by the
    // range test that follows.
    if (mContext.mCheckPositions && mComponent.mCheckBounds && parent != nullptr)
    {
        const auto f = [](double v) { return XMLUtils::FixedText(v); };
        if (mX < 0.0)
            Fail("Position X is negative for component " + mName + " (x=" + f(mX) + ")");
        if (mY < 0.0)
            Fail("Position Y is negative for component " + mName + " (y=" + f(mY) + ")");
        if (mX + mW > parent->getWidth())
            Fail("Horizontal Bounds Failure: " + mName + " (x:" + f(mX) + ",w:" + f(mW) + ",right:" + f(mX + mW) + ")" +
                 " Parent : " + parent->getName().toStdString() + " (w:" + std::to_string(parent->getWidth()) + ")\n");
        if (mY + mH > parent->getHeight())
            Fail("Vertical Bounds Failure: " + mName + " (y:" + f(mY) + ",h:" + f(mH) + ",bot:" + f(mY + mH) + ")" +
                 " Parent : " + parent->getName().toStdString() + " (h:" + std::to_string(parent->getHeight()) + ")\n");
    }
    // Checked before the conversion: a value an int cannot hold (or a NaN) is refused.
    const std::pair<const char*, double> values[] = {{"x", mX}, {"y", mY}, {"w", mW}, {"h", mH}};
    for (const auto& [letter, value] : values)
        if (!XMLUtils::IsInConversionRange<int>(value))
            Fail(mName + ": attribute " + letter + " too big: " + XMLUtils::FixedText(value) + " (max " +
                 std::to_string(kIntMax) + ")");
    const juce::Rectangle<int> bounds(
        XMLUtils::ConvertEvaluatedValue<int>(mX), XMLUtils::ConvertEvaluatedValue<int>(mY),
        XMLUtils::ConvertEvaluatedValue<int>(mW), XMLUtils::ConvertEvaluatedValue<int>(mH));
    // The bounds from the description are also stored separately from the component's live bounds,
    // which may change afterwards.
    mComponent.mDescriptionBounds = bounds;
    mComponent.setBounds(bounds);
    // Defined from here until GetSmartComponentAttribute erases them, so attributes read in
    // between can use the component's own size in their expressions.
    SetVariable("THIS_W", mComponent.getWidth());
    SetVariable("THIS_H", mComponent.getHeight());
}

// Converts the excluded region and the painting extension from pixels into fractions of the
// component's size, so the size must be final enough to divide by: this follows
// CheckAndApplyBounds.
void Reader::ReadRegions()
{
    const double width = mComponent.getWidth();
    const double height = mComponent.getHeight();
    // A zero size gives fractions 0, which leave the region and the extension off.
    const auto fraction = [](double value, double size) { return size > 0.0 ? value / size : 0.0; };

    if (const Attribute* region = Find("excluded-region"))
    {
        // Recorded even if the fractions turn out to be 0, so the conflict with clip-children is
        // reported whatever the size.
        mHasExcludedRegion = true;
        std::vector<std::string> parts;
        stlutils::Split(Text(*region), parts, ",", false);
        if (parts.size() != 4)
            Fail("Excluded region must explicit x, y, w & h coordinates for component " + mName);
        const auto evaluate = [this](const std::string& text) {
            return ArithmeticExpression::Evaluate(text, mContext.mDoubleConstants);
        };
        // Width and height are evaluated first because "c" for x or y centres the region using
        // them. In a 200 by 100 component, "c,10,50,20" gives x = (200 - 50) / 2 = 75 and is
        // stored as 0.375, 0.1, 0.25, 0.2.
        const double w = evaluate(parts[2]);
        const double h = evaluate(parts[3]);
        const double x = parts[0] == "c" ? (width - w) * 0.5 : evaluate(parts[0]);
        const double y = parts[1] == "c" ? (height - h) * 0.5 : evaluate(parts[1]);
        mComponent.mExcludedRegion = {static_cast<float>(fraction(x, width)), static_cast<float>(fraction(y, height)),
                                      static_cast<float>(fraction(w, width)), static_cast<float>(fraction(h, height))};
    }

    const std::vector<std::string> offsets = mContext.GetAttributeStringList("extend-painting-bounds-by", mElement,
                                                                             mStyle, ",");
    if (!offsets.empty())
    {
        if (offsets.size() != 4)
            Fail("Extended painting bounds must explicit l, t, r & b offsets for component " + mName);
        double values[4];
        for (size_t i = 0; i < 4; ++i)
            values[i] = ArithmeticExpression::Evaluate(offsets[i], mContext.mDoubleConstants);
        const auto [l, t, r, b] = values;
        // Stored as x, y, width and height relative to the component, where 0, 0, 1, 1 would be
        // its exact area. Offsets "10,5,10,5" on a 200 by 100 component give -0.05, -0.05, 1.1,
        // 1.1. Left and top are negated so that positive offsets enlarge the area.
        if (width > 0.0 && height > 0.0)
            mComponent.mPaintingExtension = {-l / width, -t / height, 1.0 + (l + r) / width, 1.0 + (t + b) / height};
        else
            mComponent.mPaintingExtension = {};
    }
}

// The C library's leading-number reading, without the locale: blanks skipped, the rest ignored, 0 when no
// number starts the text.
float LeadingNumber(std::string_view text)
{
    // The cast matters: std::isspace has undefined behaviour for a negative char, which bytes of
    // non-ASCII text can be.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    // std::from_chars does not accept a leading plus sign, so it is removed by hand.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text is not an error, so "0.5px" gives 0.5. Text without a number and a number out
    // of double's range both give 0.
    return result.ec == std::errc() ? static_cast<float>(value) : 0.0f;
}

void Reader::ReadMouseAndImages()
{
    if (Has("alpha-hit-test"))
        mComponent.mAlphaHitTest = !Bool("alpha-hit-test", true);
    if (const Attribute* threshold = Find("alpha-hit-test-threshold"))
        mComponent.mAlphaHitTestThreshold = LeadingNumber(TextOf(*threshold));
    // Clicks are touched only when intercept-mouse is present and false. Allow-click-on-children
    // then decides whether child components still receive them, and by default they do not.
    if (Has("intercept-mouse") && !BoolWithConstants("intercept-mouse", true))
        mComponent.setInterceptsMouseClicks(false, BoolWithConstants("allow-click-on-children", false));

    // Two spellings are accepted, and hover-bg-image wins if both are present. The result replaces
    // the copy of bg-image that ReadBackgroundImage installed for hovering.
    const Attribute* hover = Find("hover-bg-image");
    if (hover == nullptr)
        hover = Find("bg-image-hover");
    if (hover != nullptr && !mComponent.SetImagePath("bg-image-hover", Text(*hover), true))
        Fail("Can't find background image hover " + TextOf(*hover) + " for component " + mName);
    mComponent.mClipBackgroundImageToShape = BoolWithConstants("bg-image-corners", false);
    const float marginX = Float("bg-image-margin-x", 0.0f);
    // A margin as wide as the component or wider is dropped silently and the previous value stays.
    // For a width of 100, 99 is accepted and 100 is not. The vertical margin follows the same rule
    // with the height.
    if (marginX < static_cast<float>(mComponent.getWidth()))
        mComponent.mBackgroundImageMarginX = marginX;
    const float marginY = Float("bg-image-margin-y", 0.0f);
    if (marginY < static_cast<float>(mComponent.getHeight()))
        mComponent.mBackgroundImageMarginY = marginY;
}

void Reader::ReadAppearanceAndBehaviour()
{
    if (const Attribute* colour = Find("disable-color"))
        mComponent.mDisableColour = AColour::GetColourFromAttribute(colour, mContext);
    if (const Attribute* colour = Find("opengl-overlay-color"))
        mComponent.mOpenGLOverlayColour = AColour::GetColourFromAttribute(colour, mContext);
    // Enabled state is set only if the attribute is present. ReadClippingAndNoise runs later and
    // can still disable the component in hosted mode.
    if (const Attribute* disable = Find("disable"))
        mComponent.setEnabled(!BoolWithAllConstants(disable));
    if (Has("react-to-mouse-when-disabled"))
        mComponent.mReactToMouseWhenDisabled = BoolWithConstants("react-to-mouse-when-disabled", false);
    if (const Attribute* url = Find("url"))
        mComponent.SetUrl(Text(*url));
    // Applied unconditionally, so a missing attribute sets the rotation to 0 instead of keeping an
    // earlier one.
    mComponent.SetRotation(Float("rotate", 0.0f));
}

// The text and the container are kept if their attributes are absent, while delay, offsets and
// side are always written and fall back to the defaults given here.
void Reader::ReadToolTip()
{
    if (const Attribute* tooltip = Find("tooltip"))
        mComponent.mTooltipText = Text(*tooltip);
    mComponent.mTooltipDelayMs = Int("tooltip-delay-ms", 350);
    mComponent.mTooltipOffsetX = Int("tooltip-offset-x", 1);
    mComponent.mTooltipOffsetXLeft = Int("tooltip-offset-x-left", 1);
    mComponent.mTooltipOffsetY = Int("tooltip-offset-y", 1);
    mComponent.mTooltipOnLeft = BoolWithConstants("tooltip-on-left", false);
    if (const Attribute* container = Find("tooltip-container"))
    {
        const std::string name = Text(*container);
        // The container is looked up by name among the components registered in the context so
        // far, so it must be registered before the element that refers to it.
        const auto found = mContext.mComponents.find(name);
        if (found == mContext.mComponents.end() || found->second == nullptr)
            Fail("The tooltip container " + name + " has not been found.");
        mComponent.mTooltipContainer = found->second;
    }
    // Hide is a numeric expression, not a boolean: a value above 0 hides the component, while 0 or
    // a negative value leaves its visibility alone and does not show it.
    if (const Attribute* hide = Find("hide"); hide != nullptr && Evaluate(*hide) > 0.0)
        mComponent.Hide();
}

void Reader::ReadClippingAndNoise()
{
    if (Bool("clip-children", false))
    {
        // Relies on ReadRegions having run. With the order reversed, the flag would still be false
        // and the conflict would go unreported.
        if (mHasExcludedRegion)
            Fail(mName + ": excluded-region and clip-children are incompatible");
        mComponent.mClipChildren = true;
        mComponent.mClipInsideBorders = Bool("clip-inside-borders", false);
    }
    else
    {
        mComponent.mClipChildren = false;
    }
    mComponent.setBroughtToFrontOnMouseClick(Bool("bring-to-front-on-click", false));

    // These two attributes have no effect outside hosted mode. Inside it they can only hide or
    // disable, never undo an earlier hide or disable.
    if (mContext.mHostedMode)
    {
        if (Bool("hide-if-hosted", false))
            mComponent.Hide();
        if (Bool("disable-if-hosted", false))
            mComponent.setEnabled(false);
    }

    if (BoolWithConstants("bg-noise", false))
    {
        mComponent.mNoise = true;
        // The texture becomes mandatory once bg-noise is on. With noise off it is not even looked
        // up.
        const std::string texture = XMLUtils::GetRequiredStringAttribute(mContext, "bg-noise-texture", mElement, mStyle,
                                                                         mName);
        mComponent.SetImagePath("bg-noise-texture", texture, true);
        mComponent.mNoiseAlpha = Float("bg-noise-alpha", 1.0f);
    }
}

// Lets one dimension follow the text. Fitting both is refused, and so are combinations that
// contradict the fit: ellipsis with a fitted height, multiple lines with a fitted width.
void Reader::ReadFitToText()
{
    const bool fitHeight = BoolWithConstants("fit-height-to-text", false);
    const bool fitWidth = BoolWithConstants("fit-width-to-text", false);
    if (fitHeight && fitWidth)
        Fail(mName + ": fit-height-to-text and fit-width-to-text are incompatible");
    const TextDrawable& text = mComponent.TextElement();
    const bool multiLine = text.GetLayoutMode() == TextDrawable::MultiLine;
    if (fitHeight)
    {
        if (text.GetEllipsize())
            Fail(mName + ": fit-height-to-text=\"1\" is not compatible with ellipsize=\"1\"");
        // Setting one flag clears the other, so a component that was fitted the other way before
        // does not end up with both. If neither attribute is on, both flags stay as they were.
        mComponent.mFitHeightToText = true;
        mComponent.mFitWidthToText = false;
        if (multiLine)
        {
            mComponent.mFitToTextPadding = Int("padding-for-fit-to-text", 0);
            mComponent.FitHeightToText(mComponent.GetText(), 0);
        }
    }
    else if (fitWidth)
    {
        if (multiLine)
            Fail(mName + ": fit-width-to-text and text-multiline are incompatible");
        mComponent.mFitWidthToText = true;
        mComponent.mFitHeightToText = false;
        mComponent.mFitToTextPadding = Int("padding-for-fit-to-text", 0);
        mComponent.FitWidthToText();
    }
}

// Initialises the component's own drawable from unprefixed attributes, and its hover and disabled
// variants from prefixed ones. The reference size comes from the current bounds, so the bounds
// must have been applied.
void Reader::ReadDrawables()
{
    mComponent.SetReferenceSize(
        {0.0f, 0.0f, static_cast<float>(mComponent.getWidth()), static_cast<float>(mComponent.getHeight())});
    mComponent.ADrawable::InitFromXML(mElement, mStyle, mContext, "", false);
    // The hover variant is initialised only if some attribute starts with the prefix. That also
    // switches on JUCE's repaint on mouse enter, exit and press, without which the hover look
    // would not appear by itself.
    if (XMLUtils::HasAttributeWithPrefix("hover-", mElement, mStyle))
    {
        mComponent.GetHoverDrawable().InitFromXML(mElement, mStyle, mContext, "hover-", false);
        mComponent.SetRepaintsOnMouseActivity(true);
    }
    if (XMLUtils::HasAttributeWithPrefix("disable-", mElement, mStyle))
        mComponent.GetDisableDrawable().InitFromXML(mElement, mStyle, mContext, "disable-", false);
}

// Handles colour attributes outside the prefix scheme, such as text-disable-color, plus
// hover-color. It follows ReadDrawables so that the colours set here are applied on top of what
// the prefixed initialisation produced.
void Reader::ReadDrawableColours()
{
    if (const Attribute* colour = Find("hover-color"))
        mComponent.GetHoverDrawable().SetBgColour(AColour::GetColourFromAttribute(colour, mContext));
    if (const Attribute* colour = Find("bg-disable-color"))
        mComponent.GetDisableDrawable().SetBgColour(AColour::GetColourFromAttribute(colour, mContext));
    if (const Attribute* colour = Find("text-disable-color"))
        mComponent.GetDisableDrawable().SetTextColour(AColour::GetColourFromAttribute(colour, mContext));
    if (const Attribute* colour = Find("border-disable-color"))
        mComponent.GetDisableDrawable().SetBorderColour(AColour::GetColourFromAttribute(colour, mContext));
}

// Creates the extra drawables listed in the element's own graphics node. The style is not searched
// for such a node, though each child may have a predefined style of its own.
void Reader::ReadGraphics()
{
    const Node* graphics = mElement->first_node("graphics");
    if (graphics == nullptr)
        return;
    // For the drawables inside, this component plays the parent, so PW and PH now mean its own
    // size and no longer that of its parent. No attribute of the component itself that uses PW or
    // PH may be read after this.
    SetVariable("PW", mComponent.getWidth());
    SetVariable("PH", mComponent.getHeight());
    // Sibling and fill values describe the component's place in its parent and would be misleading
    // inside it. Once erased they are unknown names to an expression, not zeros.
    for (const char* name : {"PXB", "PXE", "PXC", "PYB", "PYE", "PYC", "FILL"})
        mContext.mDoubleConstants.erase(name);
    for (const Node* child = graphics->first_node(); child != nullptr; child = child->next_sibling())
    {
        const Attribute* titleAttribute = child->first_attribute("title");
        const std::string title = titleAttribute != nullptr ? Text(*titleAttribute) : std::string();
        const Node* style = mContext.GetPredefinedStyleNode(child);
        const std::string kind = NameOf(child);
        std::unique_ptr<IDrawable> drawable;
        if (kind == "drawable")
            drawable = std::make_unique<ADrawable>(title);
        else if (kind == "line")
            drawable = std::make_unique<DrawableLine>(title);
        else if (kind == "drawable-image")
            drawable = std::make_unique<DrawableImage>(title);
        else
            Fail("Unknown drawable type : " + kind + " for drawable " + title);
        drawable->SetReferenceSize(
            {0.0f, 0.0f, static_cast<float>(mComponent.getWidth()), static_cast<float>(mComponent.getHeight())});
        drawable->InitFromXML(child, style, mContext, "", true);
        // Ownership passes to the component, and the drawables are added in document order.
        mComponent.AddExtraDrawable(std::move(drawable));
    }
}

// Parses "x,y" into two whole numbers, so "12,-4" gives {12, -4}. An absent or empty attribute
// keeps the current position; more or fewer than one comma is an error.
void Reader::ReadPopupPosition()
{
    const Attribute* position = Find("popup-position");
    if (position == nullptr)
        return;
    const std::string text = Text(*position);
    if (text.empty())
        return;
    const size_t comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos)
        Fail("Poupup position must be defined as a string \"x,y\" for component " + mName);
    const auto integer = [this](std::string_view part) {
        const char* begin = part.data();
        const char* end = begin + part.size();
        // The first character must be a digit or a sign, so a blank after the comma is refused:
        // "12, 4" fails on its second part.
        if (part.empty() ||
            !(std::isdigit(static_cast<unsigned char>(part.front())) || part.front() == '-' || part.front() == '+'))
            Fail("x and y position for popup must be integers for component " + mName);
        if (part.front() == '+')
            ++begin;
        int value = 0;
        const auto result = std::from_chars(begin, end, value);
        // Both tests are needed: the first catches numbers too large for an int, the second
        // catches leftovers such as the "px" in "4px".
        if (result.ec != std::errc() || result.ptr != end)
            Fail("x and y position for popup must be integers for component " + mName);
        return value;
    };
    const int x = integer(std::string_view(text).substr(0, comma));
    const int y = integer(std::string_view(text).substr(comma + 1));
    mComponent.mPopupPosition = {x, y};
}

const std::map<std::string, int, std::less<>>& AlignSelfNames()
{
    // Built once on first use and shared afterwards. The numbers are what ends up in mAlignSelf,
    // so they have to stay in step with the code that interprets that field.
    static const std::map<std::string, int, std::less<>> names = {
        {"auto-align", 0}, {"flex-start", 1}, {"flex-end", 2}, {"center", 3}, {"stretch", 4}};
    return names;
}
} // namespace

// The default answer for a component. GetSmartComponentAttribute asks the parent this question to
// decide whether the flex item attributes of a child are read at all.
bool SmartComponent::IsFlexContainer() const
{
    return false;
}

void SmartComponent::ReadFlexItemAttributes(SmartComponent& component, const rapidxml::xml_node<char>* element,
                                            const rapidxml::xml_node<char>* style, SShared& context)
{
    const auto number = [&](std::string_view name, int fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<int>(name, element, style, fallback, context.mDoubleConstants,
                                                          kIntMax);
    };
    // Filled as a local and assigned in one go at the end, so an unknown align-self throws without
    // leaving the component's item half updated. Every field gets a value, which means absent
    // attributes reset earlier settings to the defaults.
    FlexItem item;
    item.mOrder = number("flex-order", 0);
    item.mGrow = number("flex", -1);
    item.mMinWidth = number("min-width", 0);
    item.mMaxWidth = number("max-width", -1);
    item.mMinHeight = number("min-height", 0);
    item.mMaxHeight = number("max-height", -1);
    item.mMarginLeft = number("flex-margin-left", 0);
    item.mMarginRight = number("flex-margin-right", 0);
    item.mMarginTop = number("flex-margin-top", 0);
    item.mMarginBottom = number("flex-margin-bottom", 0);
    item.mForceScaleResize = XMLUtils::GetOptionalBoolAttribute("force-scale-resize", element, style, true,
                                                                context.mDoubleConstants);
    const std::string align = XMLUtils::GetOptionalStringAttribute(context, "align-self", element, style, "auto-align");
    const auto found = AlignSelfNames().find(align);
    if (found == AlignSelfNames().end())
        throw Velmora::CException(component.GetNameUtf8() + " align-self: '" + align + "' doesn't exist.", __FILE__,
                                  __LINE__);
    item.mAlignSelf = found->second;
    component.mFlexItem = item;
}

void SmartComponent::ReadLookAndFeel(SmartComponent& component, const rapidxml::xml_node<char>* element,
                                     const rapidxml::xml_node<char>* style, SShared& context)
{
    // The element's own description replaces the one in the style entirely; the two are not
    // merged. With neither, the component keeps the look and feel it has.
    const rapidxml::xml_node<char>* description = element->first_node("lookandfeel");
    if (description == nullptr && style != nullptr)
        description = style->first_node("lookandfeel");
    if (description == nullptr)
        return;
    // A copy of the nearest look and feel: the component's own or an ancestor's, else the toolkit default.
    auto lookAndFeel = std::make_unique<BaseLookAndFeel>(component.GetNameUtf8(), component.getLookAndFeel());
    lookAndFeel->InitFromXMLWithDefaults(description, context);
    // JUCE's setLookAndFeel keeps a plain pointer and takes no ownership, so mOwnLookAndFeel holds
    // the object. The new one is installed before the member is overwritten, because that
    // assignment destroys any previous one, which must no longer be in use by then.
    component.setLookAndFeel(lookAndFeel.get());
    component.mOwnLookAndFeel = std::move(lookAndFeel);
}

// Applies all common attributes to a component that already sits in its parent. The order is part
// of the behaviour: image size feeds the geometry, geometry feeds the bounds, and drawables,
// regions and margins need those bounds. An error in any step leaves by exception, with the
// earlier steps already applied.
void SmartComponent::GetSmartComponentAttribute(const rapidxml::xml_node<char>* element, SmartComponent& component,
                                                SShared& context)
{
    Reader reader(element, component, context);
    reader.ReadGeometryVariables();
    // Done after the geometry variables are published, so flex expressions can use the parent's
    // size, but before FILL and THIS_W are set for this component.
    if (auto* parent = dynamic_cast<SmartComponent*>(component.getParentComponent());
        parent != nullptr && parent->IsFlexContainer())
        ReadFlexItemAttributes(component, element, reader.Style(), context);
    reader.ReadBackgroundImage();
    reader.ReadGeometry();
    reader.ReadLayoutFlags();
    reader.CheckAndApplyBounds();
    reader.ReadDrawables();
    reader.ReadRegions();
    reader.ReadMouseAndImages();
    reader.ReadDrawableColours();
    reader.ReadAppearanceAndBehaviour();
    reader.ReadToolTip();
    reader.ReadClippingAndNoise();
    reader.ReadFitToText();
    reader.ReadPopupPosition();
    ReadLookAndFeel(component, element, reader.Style(), context);
    // A null result means there are no effects to install, and whatever the component already had
    // is kept.
    if (std::unique_ptr<ComponentFXStack> effects = ComponentFXStack::InitFromXML(component, element, reader.Style(),
                                                                                  context))
        component.mEffects = std::move(effects);
    // Runs after the common attributes and before THIS_W and THIS_H are erased, so widget-specific
    // expressions can use them too.
    component.ReadWidgetAttributes(element, reader.Style(), context);
    // The map is shared, so without this the size of this component would leak into expressions of
    // elements read later. It also means drawables in the graphics node cannot use these names and
    // have PW and PH instead.
    context.mDoubleConstants.erase("THIS_W");
    context.mDoubleConstants.erase("THIS_H");
    reader.ReadGraphics();
    // Comes last, when the excluded region, the painting extension, the clip flags and the extra
    // drawables all have their final values.
    component.UpdatePaintingClip();
}
} // namespace JuceVelmoraLib::DeclarativeUI
