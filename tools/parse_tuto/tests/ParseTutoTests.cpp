/*
 * Checks the converter and the command around it. One sample source goes through ConvertSource,
 * where the exact XML and the warnings are compared, and then through Run in a temporary folder,
 * where exit codes and files are compared. Both tests share the sample, so a line added to it can
 * shift the line numbers and the text that the first test expects.
 */
#include "tools/parse_tuto/ParseTuto.h"

#include "basictools/xml_tools.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
const char* kSource = "ignored before any file\n"
                      "=== 1_First Steps\n"
                      "category: Main Panel\n"
                      "--- Welcome\n"
                      "preset: /Zorvek/Tutorials/intro\n"
                      "components: Cutoff;Resonance\n"
                      "# The filter\n"
                      "Turn <Cutoff> & \"listen\".\n"
                      "zone: 10 20 300 40 1\n"
                      "zone: 5 5 x 5\n"
                      "tooltip: 1 | The cutoff knob\n"
                      "image: bitmap/tutorials/filter.png\n"
                      "\n"
                      "--- Second\n"
                      "zone: 0 0 10 10\n"
                      "=== ../../evil/name\n"
                      "--- Only\n"
                      "=== Empty\n"
                      "category: Nothing\n";

TEST(ParseTuto, TurnsASourceIntoTutorialFiles)
{
    std::ostringstream warnings;
    const std::vector<parse_tuto::TutorialFile> files = parse_tuto::ConvertSource(kSource, warnings);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].fileName, "1_First Steps.xml");
    // A name never leaves the output folder.
    EXPECT_EQ(files[1].fileName, "___.._evil_name.xml");
    // Attributes appear in the order they were appended, so "text" comes before "style". The value
    // that holds double quotes is printed between single quotes, which is why its quotes stay
    // unescaped while < and & do not.
    EXPECT_EQ(files[0].text, "<rootnode>\n"
                             "\t<category title=\"Main Panel\"/>\n"
                             "\t<screen cond=\"next\" title=\"Welcome\" preset=\"/Zorvek/Tutorials/intro\" "
                             "components=\"Cutoff;Resonance\">\n"
                             "\t\t<body text=\"The filter\" style=\"header\"/>\n"
                             "\t\t<body text='Turn &lt;Cutoff&gt; &amp; \"listen\".' style=\"body\"/>\n"
                             "\t\t<zone x=\"10\" y=\"20\" w=\"300\" h=\"40\" id=\"1\"/>\n"
                             "\t\t<tooltip id=\"1\" text=\"The cutoff knob\"/>\n"
                             "\t\t<body path=\"bitmap/tutorials/filter.png\" style=\"image\"/>\n"
                             "\t</screen>\n"
                             "\t<screen cond=\"next\" title=\"Second\">\n"
                             "\t\t<zone x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>\n"
                             "\t</screen>\n"
                             "</rootnode>\n");
    const std::string said = warnings.str();
    EXPECT_NE(said.find("line 1:"), std::string::npos) << said;
    EXPECT_NE(said.find("line 10:"), std::string::npos) << said;
    EXPECT_NE(said.find("\"Empty\" has no screen"), std::string::npos) << said;

    // What it writes reads back as XML with its root element.
    xml_tools::Document document;
    // parse<0> takes a writable buffer, so it gets a copy rather than the const file text.
    std::string text = files[0].text;
    document.parse<0>(text.data());
    EXPECT_NE(document.first_node("rootnode"), nullptr);
}

TEST(ParseTuto, AnswersWithTheExitCodeOfEachCase)
{
    testkit::TempDir dir;
    const std::string parser = (dir.Path() / "parser").string();
    const fs::path out = dir.Path() / "out";
    fs::create_directories(out);
    dir.Write("parser/sources/good-ID_1.txt", kSource);
    // Has a category but no screen, so the conversion yields no file and Run answers 1.
    dir.Write("parser/sources/nothing.txt", "=== a\ncategory: x\n");
    fs::create_directories(dir.Path() / "parser/sources/folder.txt");

    struct Case
    {
        std::vector<std::string> arguments;
        int code;
    };
    const std::string o = out.string();
    // The first case names a token file that does not exist and still expects 0. "folder" matches
    // a directory called folder.txt, which is not a regular file and gives 3. The ID of 151
    // letters is one over the limit. In the last case the output folder is missing, so the writes
    // fail and the answer is 1.
    const Case cases[] = {
        {{"-id", "good-ID_1", "-o", o, "-token", "/nonexistent/token.json"}, 0},
        {{"-id", "nothing", "-o", o, "-token", "t"}, 1},
        {{"-id", "absent", "-o", o, "-token", "t"}, 3},
        {{"-id", "folder", "-o", o, "-token", "t"}, 3},
        {{"-id", "../sources/good-ID_1", "-o", o, "-token", "t"}, 2},
        {{"-id", "with space", "-o", o, "-token", "t"}, 2},
        {{"-id", "", "-o", o, "-token", "t"}, 2},
        {{"-id", std::string(151, 'a'), "-o", o, "-token", "t"}, 2},
        {{"-o", o, "-id", "good-ID_1", "-token", "t"}, 2},
        {{"-id", "good-ID_1", "-o", o}, 2},
        {{"-id", "good-ID_1", "-o", (dir.Path() / "missing").string(), "-token", "t"}, 1},
    };
    for (const Case& c : cases)
    {
        std::ostringstream messages;
        EXPECT_EQ(parse_tuto::Run(c.arguments, parser, messages), c.code) << c.arguments[1] << "\n" << messages.str();
    }
    EXPECT_TRUE(fs::is_regular_file(out / "1_First Steps.xml"));
    // The separators and the leading dots were replaced, so the file lies directly in the output
    // folder.
    EXPECT_TRUE(fs::is_regular_file(out / "___.._evil_name.xml"));
    EXPECT_FALSE(fs::exists(dir.Path() / "evil"));
}
} // namespace
