// A browser column opened on a folder of 10,000 items and scrolled by one page: only the items around the
// visible rows are made. Goal: under 50 ms.
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowser.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserItem.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserListContainer.h"

#include <benchmark/benchmark.h>

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace
{
using JuceVelmoraLib::MCBTreeNode;

// One folder of 10,000 leaves.
class ListBrowser : public JuceVelmoraLib::IMCBBrowser
{
public:
    ListBrowser(const rapidxml::xml_node<char>* element, JuceVelmoraLib::DeclarativeUI::SShared& context)
        : IMCBBrowser("bench", element, context)
    {
    }
    void CreateDataTree() override
    {
        // The tree is built under a new root on each call, so a repeated call does not add a
        // second set of 10,000 leaves to the first.
        mRoot = std::make_unique<MCBTreeNode>("", std::string(), false);
        mRoot->mDepth = MCBTreeNode::kRootDepth;
        for (int i = 0; i < 10000; ++i)
            mRoot->AddChild(std::make_unique<MCBTreeNode>("Preset number " + std::to_string(i), true));
    }
    // Null stands for no selection, so no preset path is opened in the column.
    MCBTreeNode* FindSelectedNode() override { return nullptr; }
    bool DeleteItemData(MCBTreeNode*) override { return false; }
    void Save() override {}
};

// The browser binds no parameter here.
class NoParameters : public JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator
{
public:
    std::unique_ptr<JuceVelmoraLib::IParameterController>
    CreateParamController(std::int32_t, JuceVelmoraLib::DeclarativeUI::SmartComponent*,
                          JuceVelmoraLib::DeclarativeUI::IViewControlled*) override
    {
        // A null controller is the whole answer, because the markup in this benchmark names no
        // parameter.
        return nullptr;
    }
    void RebindParamController(JuceVelmoraLib::IParameterController&, std::int32_t,
                               JuceVelmoraLib::DeclarativeUI::IViewControlled*) override
    {
    }
};

void MCBColumnOpensTenThousandItemsAndScrollsOnePage(benchmark::State& state)
{
    // Declared first and so destroyed last: the JUCE message thread and GUI state must outlive
    // every component made below.
    const juce::ScopedJuceInitialiser_GUI gui;
    NoParameters parameters;
    JuceVelmoraLib::DeclarativeUI::SShared context;
    // The context keeps only the address, so the generator is declared before it and outlives it.
    context.mParamControllerGenerator = &parameters;
    std::string text = R"(<bench title="bench" animation-duration-ms="0"/>)";
    rapidxml::xml_document<char> document;
    // rapidxml parses in place: it writes terminators into the buffer, and the nodes point into
    // it. The string must therefore be writable and stay alive and unchanged as long as the
    // document is used.
    document.parse<0>(text.data());
    ListBrowser browser(document.first_node(), context);
    browser.mListTemplate = std::make_unique<JuceVelmoraLib::MCBBrowserListContainer>("col", &context);
    browser.mListTemplate->setBounds(0, 0, 200, 400);
    browser.mItemTemplate = std::make_unique<JuceVelmoraLib::MCBBrowserItem>("item", &context, "template");
    // Rows 20 high in a column 400 high give 400 / 20 = 20 rows to a page, a small part of the
    // 10,000.
    browser.mItemTemplate->setBounds(0, 0, 200, 20);
    browser.RefreshData();
    JuceVelmoraLib::MCBBrowserListContainer* column = browser.GetOrCreateColumn(0);
    std::uint64_t created = 0;
    for (auto _ : state)
    {
        column->SetItemCount(browser.mRoot->ChildCount());
        // The view moves down by the height of the column itself, which is one page.
        column->GetViewport().setViewPosition(0, column->getHeight());
        created = column->CreatedItemCount();
        benchmark::DoNotOptimize(created);
    }
    // The counter holds the value from the last pass; a figure near 10,000 would mean that items
    // were made for rows far out of view.
    state.counters["items_made"] = static_cast<double>(created);
}
BENCHMARK(MCBColumnOpensTenThousandItemsAndScrollsOnePage)->Unit(benchmark::kMillisecond);
} // namespace
