/*
 * Parses the widget's markup into a flat list of styled runs, then turns the runs into a cached
 * layout that painting merely draws. Create reads the markup before it constructs the widget,
 * because the constructor needs the parameter list gathered on the way; a run holds a position in
 * that list, not a parameter id. Reading recurses through MarkupReader, with styles handed down by
 * copy. Later, BuildText looks up the current values and BuildLayout stores the result in mLayout,
 * so a change of text, style or bounds has to pass through BuildLayout to become visible.
 */
#include "jucevelmoralib/src/widgets/TextLayout.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ControlElements.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/AFont.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/StringConstants.h"

#include <string_view>

namespace JuceVelmoraLib
{
namespace
{
using Node = rapidxml::xml_node<char>;

// Copies by explicit length, since rapidxml names and values need not be zero-terminated,
// depending on the parse flags.
std::string NameOf(const Node* node)
{
    return std::string(node->name(), node->name_size());
}

std::string ValueOf(const Node* node)
{
    return std::string(node->value(), node->value_size());
}

bool IsText(const Node* node)
{
    return node->type() == rapidxml::node_data || node->type() == rapidxml::node_cdata;
}

// Looks at direct children; a match inside a nested "font" belongs to that inner container and is
// found when the reader gets there.
bool HasElementNamed(const Node* node, std::string_view name)
{
    for (const Node* child = node->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element && NameOf(child) == name)
            return true;
    return false;
}

// Reads markup into runs: the parameter list grows with every "param" node.
class MarkupReader
{
public:
    // Keeps references to the caller's lists and appends to them, so both must outlive the reader.
    MarkupReader(DeclarativeUI::SShared& context, std::vector<TextLayout::Run>& runs, std::vector<std::int32_t>& ids)
        : mContext(context), mRuns(runs), mIds(ids)
    {
    }

    // The children of a content, "font" or "array" node, once per copy its "replace" and "group" children
    // describe.
    void ReadChildren(const Node* container, const TextLayout::Run& style, int depth)
    {
        if (!HasElementNamed(container, "replace") && !HasElementNamed(container, "group"))
        {
            ReadNodes(container, style, depth);
            return;
        }
        for (const AliasMapEntry& entry : ReplaceNodeGetListOfAliasMap(container, mContext))
        {
            // Comes before ReadNodes, which replaces constants in the text from the same
            // mStringConstants.
            XMLUtils::ResolveStringConstants(entry, mContext.mStringConstants, mContext.mDollarSyntax);
            ReadNodes(entry.mElement, style, depth);
        }
    }

private:
    // Appends runs in document order. The style is const and copied for each run, so what one
    // child changes cannot leak into its siblings.
    void ReadNodes(const Node* parent, const TextLayout::Run& style, int depth)
    {
        for (const Node* child = parent->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (IsText(child))
            {
                TextLayout::Run run = style;
                run.mSource = TextLayout::Run::kLiteral;
                // The markup's own line feeds are removed before constants are replaced, so a line
                // feed that a constant brings in stays in the run.
                run.mText = stlutils::ReplaceConstantsLenient(TextLayout::ProcessText(ValueOf(child)),
                                                              mContext.mStringConstants);
                mRuns.push_back(std::move(run));
                continue;
            }
            if (child->type() != rapidxml::node_element)
                continue;
            const std::string name = NameOf(child);
            // These two steer the copying in ReadChildren and hold no content; without this test
            // they would end in the unknown-node exception below.
            if (name == "replace" || name == "group")
                continue;
            // An array passes the depth on unchanged, so it does not count towards kMaxFontDepth.
            if (name == "array")
                ReadChildren(child, style, depth);
            else if (name == "br")
            {
                CheckNoChildren(child);
                TextLayout::Run run = style;
                run.mSource = TextLayout::Run::kLiteral;
                // Stored directly, because ProcessText would strip the line feed.
                run.mText = "\n";
                mRuns.push_back(std::move(run));
            }
            else if (name == "param")
            {
                CheckNoChildren(child);
                const std::string parameter = XMLUtils::GetRequiredStringAttribute(mContext, "param", child, nullptr,
                                                                                   "");
                const std::int32_t id = DeclarativeUI::ResolveParamId("TextLayout", mContext, parameter, false);
                // An unknown name would show the first parameter of the list.
                if (id == -1)
                    THROW_CEXCEPTION("[TextLayout] unknown parameter " + parameter);
                TextLayout::Run run = style;
                run.mSource = TextLayout::Run::kParameter;
                // The size before the push is the new entry's index: with two ids already in the
                // list, this run gets 2. A parameter named twice gets two entries, one per run.
                run.mParamIndex = mIds.size();
                mIds.push_back(id);
                mRuns.push_back(std::move(run));
            }
            else if (name == "font")
                ReadFont(child, style, depth + 1);
            else
                THROW_CEXCEPTION("[TextLayout] found unknown node <" + name + "> !");
        }
    }

    // Starts from a copy of the outer run and overwrites what the node or its style sets, so the
    // rest is inherited. Content is read at depth 0 and its first "font" at 1; depth 32 is still
    // accepted and 33 throws.
    void ReadFont(const Node* node, const TextLayout::Run& outer, int depth)
    {
        if (depth > TextLayout::kMaxFontDepth)
            THROW_CEXCEPTION("[TextLayout] <font> nodes nested deeper than " +
                             std::to_string(TextLayout::kMaxFontDepth));
        const auto* styleName = node->first_attribute("style");
        const Node* style = styleName != nullptr ? mContext.GetStyleNode(styleName)
                                                 : mContext.GetPredefinedStyleNode(node);
        TextLayout::Run run = outer;
        // Assigned only when the attribute is found, so that a span without a colour keeps the
        // outer one, or stays unset and follows the drawable.
        if (XMLUtils::FindAttribute("text-color", node, style) != nullptr)
            run.mColour = AColour::GetOptionalColourAttribute("text-color", node, style, mContext, juce::Colour());
        if (const auto* font = XMLUtils::FindAttribute("font", node, style))
        {
            const std::string fontName = mContext.SubstituteConstants(std::string(font->value(), font->value_size()));
            // Nested runs copy the pointer and share this one immutable font.
            run.mFont = std::make_shared<const juce::Font>(AFont::GetInstance()->GetFont(fontName));
        }
        // The size is stored unscaled; BuildText applies the scale factor, which may change later.
        if (const auto* size = XMLUtils::FindAttribute("fontsize", node, style))
            run.mFontSize = float(ArithmeticExpression::Evaluate(
                mContext.SubstituteConstants(std::string(size->value(), size->value_size())),
                mContext.mDoubleConstants));
        // Goes back through ReadChildren instead of ReadNodes, so a "font" may hold its own
        // "replace" and "group" children.
        ReadChildren(node, run, depth);
    }

    static void CheckNoChildren(const Node* node)
    {
        const Node* child = node->first_node();
        if (child == nullptr)
            return;
        THROW_CEXCEPTION("[TextLayout] node <" + NameOf(node) + "> can't have child nodes ! (Found " +
                         (IsText(child) ? ValueOf(child) : NameOf(child)) + ")");
    }

    DeclarativeUI::SShared& mContext;
    std::vector<TextLayout::Run>& mRuns;
    std::vector<std::int32_t>& mIds;
};
} // namespace

// Text without a line feed is returned untouched. Otherwise the leading spaces of the whole text
// are kept, the indentation of the lines is cut, and the lines are joined with nothing between
// them. "  Hello \n    World" becomes "  Hello World": the space between the words is the one
// before the line feed.
std::string TextLayout::ProcessText(const std::string& text)
{
    if (text.find('\n') == std::string::npos)
        return text;
    size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    // Copied apart, since the loop trims the start of its first piece too.
    std::string result = text.substr(0, start);
    size_t from = start;
    while (from <= text.size())
    {
        // Without a further line feed, find gives npos and min turns it into the text's size; from
        // then becomes size + 1 and ends the loop.
        const size_t end = std::min(text.find('\n', from), text.size());
        std::string_view piece(text.data() + from, end - from);
        const size_t first = piece.find_first_not_of(" \t\r");
        if (first != std::string_view::npos)
            result.append(piece.substr(first));
        from = end + 1;
    }
    return result;
}

std::vector<TextLayout::Run> TextLayout::ReadContent(const rapidxml::xml_node<char>* node,
                                                     DeclarativeUI::SShared& context, std::vector<std::int32_t>& ids)
{
    std::vector<Run> runs;
    MarkupReader reader(context, runs, ids);
    // The contents share one reader, so their runs and parameter indexes continue from one
    // "content" to the next. Reading starts from an empty Run, whose unset fields mean the
    // drawable's defaults.
    DeclarativeUI::UIBuilderUtils::BuildArray(
        node, context, "content", [&reader](const Node* content) { reader.ReadChildren(content, Run {}, 0); }, 0);
    return runs;
}

TextLayout* TextLayout::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                               DeclarativeUI::SShared& context)
{
    std::vector<std::int32_t> ids;
    std::vector<Run> runs = ReadContent(node, context, ids);
    return new TextLayout(title, context.mParamControllerGenerator, ids, std::move(runs));
}

// The same ids go to IViewControlled and to mIds; the runs index into mIds, so its order must stay
// as ReadContent left it.
TextLayout::TextLayout(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<std::int32_t>& ids, std::vector<Run> runs)
    : SmartComponent(name), IViewControlled(generator, ids, this), mIds(ids), mRuns(std::move(runs))
{
}

void TextLayout::UpdateAfterChildrenLoading()
{
    // The base goes first, because BuildLayout reads its bounds, colour, font and scale.
    SmartComponent::UpdateAfterChildrenLoading();
    SetTextDisplay(false);
    BuildLayout();
}

void TextLayout::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    BuildLayout();
}

// The id is ignored and the whole text is laid out again, since a longer or shorter value can move
// the wrapping of what follows it.
void TextLayout::UpdateViewFromModel(std::int32_t)
{
    BuildLayout();
    repaint();
}

juce::AttributedString TextLayout::BuildText()
{
    const TextDrawable& drawable = TextElement();
    const juce::Colour defaultColour = GetTextColour();
    const juce::Font defaultFont = drawable.GetFont();
    const float defaultSize = drawable.GetFontSize();
    const float scale = GetScaleFactor();
    juce::AttributedString text;
    text.setLineSpacing(0.0f);
    text.setWordWrap(juce::AttributedString::byWord);
    for (const Run& run : mRuns)
    {
        // A run's own size is scaled here, so 12 at a scale of 1.5 gives 18; the drawable's size
        // is used as it comes.
        const float size = run.mFontSize ? *run.mFontSize * scale : defaultSize;
        const juce::Font font = (run.mFont ? *run.mFont : defaultFont).withPointHeight(size);
        std::string shown;
        // A run of kind kNone, or one whose index lies outside mIds, adds empty text.
        if (run.mSource == Run::kLiteral)
            shown = run.mText;
        else if (run.mSource == Run::kParameter && run.mParamIndex < mIds.size())
        {
            IParameterController& controller = GetParamController(mIds[run.mParamIndex]);
            shown = controller.HasDataDefault() ? controller.GetDataAsText() : controller.GetValueText();
        }
        text.append(juce::String::fromUTF8(shown.c_str()), font, run.mColour.value_or(defaultColour));
    }
    text.setJustification(juce::Justification(drawable.GetJustification()));
    return text;
}

void TextLayout::BuildLayout()
{
    const juce::AttributedString text = BuildText();
    const DrawableRect bounds = GetBounds();
    mLayout = juce::TextLayout();
    // Negative bounds are raised to 0 before they reach createLayout.
    mLayout.createLayout(text, std::max(0.0f, bounds.getWidth()), std::max(0.0f, bounds.getHeight()));
}

void TextLayout::PaintComponent(juce::Graphics& g)
{
    // The base paints first, so the text lies on top of it.
    SmartComponent::PaintComponent(g);
    mLayout.draw(g, GetBounds());
}
} // namespace JuceVelmoraLib
