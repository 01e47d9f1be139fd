/*
 * Checks that an XMLDataLoader turns an edit of a list parameter into a packed bit matrix in a
 * data parameter, with one XML file for each list value. The fixture creates both parameters and a
 * scratch folder, writes the XML files there and builds the loader on the fake manager. The tests
 * then edit the source and look at the destination's bytes and at the writes made.
 */
#include "wrapperlib/src/actions/XMLDataLoader.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace actiontest;

namespace
{
struct DataLoaderTest : ActionTest
{
    DataLoaderTest()
    {
        // The process id in the folder name keeps test processes that run at the same time out of
        // each other's files.
        folder = std::filesystem::temp_directory_path() / ("zorvek_actions_routing_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        source = manager.AddList("Algo", Internal(1), {"A", "B"});
        destination = manager.AddData("Matrix", Internal(2), 6);
    }
    ~DataLoaderTest() override { std::filesystem::remove_all(folder); }
    std::string WriteFile(const std::string& name, const std::string& text)
    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is handed out.
        std::ofstream(folder / name) << text;
        return (folder / name).string();
    }
    std::unique_ptr<XMLDataLoader> Make(const std::string& a, const std::string& b)
    {
        Xml xml("<xml_data_loader src=\"Algo\" dest=\"Matrix\"><child path=\"" + WriteFile("a.xml", a) +
                "\"/><child path=\"" + WriteFile("b.xml", b) + "\"/></xml_data_loader>");
        return XMLDataLoader::Create(xml.Root(), "", resolve, &manager, context);
    }
    std::filesystem::path folder;
    ParamId source, destination;
};

TEST_F(DataLoaderTest, PacksTheMatrixAndIgnoresOutOfRangePairs)
{
    auto loader = Make(R"(<rootnode><dest id="0"><src id="1"/><src id="6"/></dest></rootnode>)",
                       R"(<rootnode><dest id="0"><src id="0"/></dest><dest id="8"><src id="1"/></dest>
                          <dest id="1"><src id="7"/><src id="1"/></dest></rootnode>)");
    manager.Edit(source, 0.0f);
    // A dest takes six bits and src ids count from 1, so a pair sets bit 6 * dest + src - 1. Here
    // src 1 and src 6 of dest 0 give bits 0 and 5, 0x21; in the second file src 1 of dest 1 gives
    // bit 6, 0x40. Src 0, src 7 and dest 8 fall outside the six sources and the 48 bits.
    EXPECT_EQ(manager.Data(destination), (std::vector<uint8_t> {0x21, 0, 0, 0, 0, 0}));
    EXPECT_EQ(manager.Writes(2).size(), 1u);
    manager.Edit(source, 0.0f);
    EXPECT_EQ(manager.Writes(2).size(), 1u) << "the same value loads once";
    manager.Edit(source, 1.0f);
    EXPECT_EQ(manager.Data(destination), (std::vector<uint8_t> {0x40, 0, 0, 0, 0, 0}));
}

TEST_F(DataLoaderTest, BadFilesWriteNothing)
{
    auto loader = Make(R"(<rootnode><dest><src id="1"/></dest></rootnode>)",
                       R"(<rootnode><dest id="x"><src id="1"/></dest></rootnode>)");
    manager.Edit(source, 0.0f);
    manager.Edit(source, 1.0f);
    EXPECT_TRUE(manager.Writes(2).empty());

    Xml mismatch("<xml_data_loader src=\"Algo\" dest=\"Matrix\"><child path=\"" + WriteFile("c.xml", "<rootnode/>") +
                 "\"/></xml_data_loader>");
    EXPECT_EQ(ErrorOf([&] { XMLDataLoader::Create(mismatch.Root(), "", resolve, &manager, context); }),
              "[XMLDataLoader] Number of child:  1 != Numbers of param values: 2");
    // A discrete source without items loads nothing.
    const ParamId empty = manager.AddList("NoItems", Internal(9), {});
    // No children against no list items: the counts agree at zero, so Create does not throw.
    Xml none(R"(<xml_data_loader src="NoItems" dest="Matrix"/>)");
    auto idle = XMLDataLoader::Create(none.Root(), "", resolve, &manager, context);
    manager.Edit(empty, 1.0f);
    EXPECT_TRUE(manager.Writes(2).empty());
    Xml noSource(R"(<xml_data_loader dest="Matrix"/>)");
    EXPECT_EQ(ErrorOf([&] { XMLDataLoader::Create(noSource.Root(), "", resolve, &manager, context); }),
              "Attribute (src) required not defined");
}
} // namespace
