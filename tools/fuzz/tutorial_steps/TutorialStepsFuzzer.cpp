// Tutorial files as the tutorial editor opens and saves them: the bytes as a tutorial file, each "screen"
// element read into a step (older forms upgraded; a zone number that cannot be read refuses the step), every
// step written back into its element, then the file saved and read again.
#include "tools/fuzz/FuzzScratch.h"

#include "basictools/XmlPrinter.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoStepModel.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using JuceVelmoraLib::TutoEditor::StepController;
    const std::string path = fuzz::WriteInput("tutorials/Fuzzed.xml", data, size).string();
    auto document = std::make_unique<xml_tools::Document>();
    std::string buffer;
    xml_tools::Node* root = nullptr;
    try
    {
        root = xml_tools::LoadRootNode(path, *document, buffer);
    }
    catch (const std::exception&)
    {
        return 0; // a file that does not parse is refused, as the editor does
    }
    if (root == nullptr)
        return 0;
    std::vector<StepController> steps;
    int id = 0;
    for (xml_tools::Node* screen = root->first_node("screen"); screen != nullptr;
         screen = screen->next_sibling("screen"), ++id)
    {
        try
        {
            steps.emplace_back(id, screen, nullptr);
        }
        catch (const std::invalid_argument&)
        {
        }
        catch (const std::out_of_range&)
        {
        }
    }
    // The editor's save: a document it cannot write (text that is not UTF-8) is refused whole, as there.
    const std::string saved = fuzz::Scratch().Path() / "tutorials/Saved.xml";
    try
    {
        for (StepController& step : steps)
            step.WriteComponentsAndListeners(*document);
        if (!xml_tools::SaveXmlFile(saved, document.get()))
            return 0;
    }
    catch (const std::exception&)
    {
        return 0;
    }
    xml_tools::Document again;
    std::string againBuffer;
    try
    {
        if (xml_tools::LoadRootNode(saved, again, againBuffer) == nullptr)
            fuzz::Fail("a saved tutorial has no root element");
    }
    catch (const std::exception&)
    {
        fuzz::Fail("a saved tutorial does not read again");
    }
    return 0;
}
