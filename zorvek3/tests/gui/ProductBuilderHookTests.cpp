// The product builder's hooks: which elements reach the product's creators, which go on to the effect screens,
// and the missing-title errors of widgets and actions.
#include "zorvek3/src/controller/Zorvek3UIBuilder.h"

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Opens the action hook to the test.
class HookedBuilder : public Zorvek3::Zorvek3UIBuilder
{
public:
    explicit HookedBuilder(JuceVelmoraLib::DeclarativeUI::SmartComponent* root)
        : Zorvek3UIBuilder(nullptr, nullptr, nullptr, nullptr, root, {})
    {
    }
    using Zorvek3UIBuilder::CreateCustomAction;
};

struct Element
{
    explicit Element(const std::string& xml) : mText(xml.begin(), xml.end())
    {
        mText.push_back('\0');
        mDocument.parse<0>(mText.data());
    }
    const rapidxml::xml_node<char>* Node() const { return mDocument.first_node(); }

    std::vector<char> mText;
    rapidxml::xml_document<char> mDocument;
};

// The exception's message without its "(file:line)" tail, or "" when nothing was thrown.
template <class F>
std::string ErrorOf(F&& call)
{
    try
    {
        call();
    }
    catch (const std::exception& e)
    {
        const std::string text = e.what();
        return text.substr(0, text.rfind('('));
    }
    return {};
}

class ProductBuilderHook : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI mJuce;
    JuceVelmoraLib::DeclarativeUI::SmartComponent mRoot {"root"};
    HookedBuilder mBuilder {&mRoot};
};

TEST_F(ProductBuilderHook, WidgetHookAnswersOnlyExactProductNamesAndAsksTheWrapperFirst)
{
    struct Case
    {
        const char* xml;
        const char* error; // "" when the hook returns without throwing
    };
    const Case cases[] = {
        // A product name with another case is no product widget, and the effect screens know it neither.
        {R"(<Zorvek3-pianoroll title="roll"/>)", ""},
        {R"(<Disto_visu title="visu"/>)", ""},
        {R"(<zorvek3-pianoroll/>)", "Attribute (title) required not defined"},
        {R"(<some-widget name="x"/>)", "Attribute (title) required not defined"},
        // The wrapper's own node is served (and refused, without a mapping manager) before the title check.
        {R"(<macro-content-panel/>)", "macro-content-panel needs the controller's mapping manager"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        const Element element(c.xml);
        JuceVelmoraLib::DeclarativeUI::SmartComponent* made = nullptr;
        EXPECT_EQ(ErrorOf([&] { made = mBuilder.CreateCustomComponent(element.Node(), "title"); }), c.error);
        EXPECT_EQ(made, nullptr);
    }
}

TEST_F(ProductBuilderHook, ActionHookNeedsATitleWhateverTheNameAndKnowsOnlyTheRevertibleManager)
{
    const Element untitled(R"(<some-action load="x"/>)");
    EXPECT_EQ(ErrorOf([&] { mBuilder.CreateCustomAction(untitled.Node(), ""); }),
              "some-action: Attribute (title) required not defined");

    const Element other(R"(<some-action title="a"/>)");
    EXPECT_EQ(mBuilder.CreateCustomAction(other.Node(), "a"), nullptr);
}
} // namespace
