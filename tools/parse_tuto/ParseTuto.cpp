/*
 * Converts a line-based tutorial text into XML documents and writes them to a folder. Run checks
 * the arguments, loads the source and hands it to ConvertSource, which feeds a Builder line by
 * line. The Builder is a small state machine: a "===" line opens a document, a "---" line opens a
 * screen in it, and the lines that follow attach to the open screen. A document is printed when
 * the next one starts or when Finish is called, so Finish must come after the last line.
 */
#include "tools/parse_tuto/ParseTuto.h"

#include "basictools/AtomicFile.h"
#include "basictools/XmlPrinter.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"

#include <charconv>
#include <filesystem>
#include <memory>
#include <sstream>

namespace parse_tuto
{
namespace
{
constexpr size_t kMaxIdLength = 150;
constexpr size_t kMaxSourceBytes = 16 * 1024 * 1024;

// A text of nothing but blanks comes back empty. The carriage return is in the set so that a
// source with CRLF line ends reads the same as one with LF.
std::string Trim(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// The value after "key:" when the line starts with it.
bool Keyed(const std::string& line, const std::string& key, std::string& value)
{
    // The colon must follow the key directly: "zones: 1" and "zone : 1" do not match "zone" and
    // end up as body text.
    if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() || line[key.size()] != ':')
        return false;
    value = Trim(line.substr(key.size() + 1));
    return true;
}

bool ParseInt(const std::string& text, int& value)
{
    // from_chars skips no blanks and takes no leading plus, and the end check refuses a partly
    // read word such as "12px". A number too large for int is refused too.
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end;
}

class Builder
{
public:
    explicit Builder(std::ostream& warnings) : mWarnings(warnings) {}

    void Line(const std::string& raw, size_t number)
    {
        const std::string line = Trim(raw);
        if (line.empty())
            return;
        std::string value;
        if (line.compare(0, 3, "===") == 0)
            return StartFile(Trim(line.substr(3)));
        if (mRoot == nullptr)
            return Warn(number, "text before the first \"===\" line");
        if (Keyed(line, "category", value))
        {
            xml_tools::Node* category = xml_tools::AppendNode(*mDocument, "category", mRoot);
            xml_tools::AppendAttribute(*mDocument, category, "title", value);
            // Closes the open screen, so screen lines after a category need a new "---" line
            // first.
            mScreen = nullptr;
            return;
        }
        if (line.compare(0, 3, "---") == 0)
        {
            mScreen = xml_tools::AppendNode(*mDocument, "screen", mRoot);
            xml_tools::AppendAttribute(*mDocument, mScreen, "cond", "next");
            xml_tools::AppendAttribute(*mDocument, mScreen, "title", Trim(line.substr(3)));
            return;
        }
        if (mScreen == nullptr)
            return Warn(number, "text outside a screen");
        if (Keyed(line, "preset", value))
            return xml_tools::AppendAttribute(*mDocument, mScreen, "preset", value);
        if (Keyed(line, "components", value))
            return xml_tools::AppendAttribute(*mDocument, mScreen, "components", value);
        if (Keyed(line, "zone", value))
            return Zone(value, number);
        if (Keyed(line, "tooltip", value))
            return Tooltip(value, number);
        if (Keyed(line, "image", value))
            return Body("image", "path", value);
        // The keyed forms were tested before this, so a line with an unknown key, such as "note:
        // x", becomes a body block as it stands.
        if (line[0] == '#')
            return Body("header", "text", Trim(line.substr(1)));
        Body("body", "text", line);
    }

    std::vector<TutorialFile> Finish()
    {
        Flush();
        return std::move(mFiles);
    }

private:
    void StartFile(const std::string& name)
    {
        // Must run first: it prints the tree under mRoot, which belongs to the document replaced
        // on the next line.
        Flush();
        mDocument = std::make_unique<xml_tools::Document>();
        mRoot = xml_tools::CreateRootNode(mDocument.get());
        mScreen = nullptr;
        mName = JuceVelmoraLib::SanitizePathComponent(name);
    }

    void Flush()
    {
        if (mRoot == nullptr)
            return;
        if (mRoot->first_node("screen") == nullptr)
            mWarnings << "parse_tuto: tutorial \"" << mName << "\" has no screen and is left out\n";
        else
            mFiles.push_back({mName + ".xml", xml_tools::PrintNodeToString(mRoot)});
        mRoot = nullptr;
        mScreen = nullptr;
    }

    void Body(const char* style, const char* attribute, const std::string& value)
    {
        xml_tools::Node* body = xml_tools::AppendNode(*mDocument, "body", mScreen);
        xml_tools::AppendAttribute(*mDocument, body, attribute, value);
        xml_tools::AppendAttribute(*mDocument, body, "style", style);
    }

    void Zone(const std::string& value, size_t number)
    {
        std::istringstream words(value);
        std::string word[5];
        int numbers[4] = {};
        size_t count = 0;
        // Takes at most five words; extra then catches a sixth. With "10 20 300 40 1" count is 5
        // and the id is "1"; with "5 5 x 5" count is 4 but the third ParseInt fails.
        while (count < 5 && words >> word[count])
            ++count;
        std::string extra;
        const bool ok = count >= 4 && !(words >> extra) && ParseInt(word[0], numbers[0]) &&
                        ParseInt(word[1], numbers[1]) && ParseInt(word[2], numbers[2]) && ParseInt(word[3], numbers[3]);
        // Checked before a node is added, so a refused line leaves no partial zone in the screen.
        if (!ok)
            return Warn(number, "a zone needs \"x y w h [id]\" in integers");
        xml_tools::Node* zone = xml_tools::AppendNode(*mDocument, "zone", mScreen);
        const char* names[4] = {"x", "y", "w", "h"};
        for (int i = 0; i < 4; ++i)
            xml_tools::AppendAttribute(*mDocument, zone, names[i], std::to_string(numbers[i]));
        if (count == 5)
            xml_tools::AppendAttribute(*mDocument, zone, "id", word[4]);
    }

    void Tooltip(const std::string& value, size_t number)
    {
        // The first bar splits the line, so later bars stay in the text. An empty id is refused,
        // an empty text is not.
        const size_t bar = value.find('|');
        const std::string id = bar == std::string::npos ? std::string() : Trim(value.substr(0, bar));
        if (id.empty())
            return Warn(number, "a tooltip needs \"id | text\"");
        xml_tools::Node* tooltip = xml_tools::AppendNode(*mDocument, "tooltip", mScreen);
        xml_tools::AppendAttribute(*mDocument, tooltip, "id", id);
        xml_tools::AppendAttribute(*mDocument, tooltip, "text", Trim(value.substr(bar + 1)));
    }

    void Warn(size_t number, const char* what)
    {
        mWarnings << "parse_tuto: line " << number << ": " << what << ", skipped\n";
    }

    std::ostream& mWarnings;
    std::unique_ptr<xml_tools::Document> mDocument;
    // Null while no tutorial is open. Like mScreen it points into mDocument, so both are reset
    // when the document is replaced.
    xml_tools::Node* mRoot = nullptr;
    xml_tools::Node* mScreen = nullptr;
    std::string mName;
    std::vector<TutorialFile> mFiles;
};

// With dots and slashes refused, the ID stays one plain file name when Run joins it to the sources
// folder. The ranges are spelled out, so the result does not depend on the locale.
bool ValidId(const std::string& id)
{
    if (id.empty() || id.size() > kMaxIdLength)
        return false;
    for (const char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

bool ReadSource(const std::filesystem::path& path, std::string& text)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > kMaxSourceBytes)
        return false;
    text = xml_tools::ReadWholeFile(path);
    // A read that came up short has a different length and counts as a failure; an empty file
    // passes.
    return text.size() == size;
}
} // namespace

std::vector<TutorialFile> ConvertSource(const std::string& source, std::ostream& warnings)
{
    Builder builder(warnings);
    std::istringstream lines(source);
    std::string line;
    // getline yields blank lines too, so the numbers in warnings match the lines of the source.
    for (size_t number = 1; std::getline(lines, line); ++number)
        builder.Line(line, number);
    return builder.Finish();
}

int Run(const std::vector<std::string>& arguments, const std::string& parserFolder, std::ostream& messages)
{
    if (arguments.size() != 6 || arguments[0] != "-id" || arguments[2] != "-o" || arguments[4] != "-token")
    {
        messages << "usage: parse_tuto -id ID -o FOLDER -token FILE\n";
        return 2;
    }
    const std::string& id = arguments[1];
    if (!ValidId(id))
    {
        messages << "parse_tuto: the ID must be 1 to 150 letters, digits, '_' or '-'\n";
        return 2;
    }
    const std::filesystem::path source = std::filesystem::path(parserFolder) / "sources" / (id + ".txt");
    std::string text;
    if (!ReadSource(source, text))
    {
        messages << "parse_tuto: cannot read " << source.string() << "\n";
        return 3;
    }
    const std::filesystem::path output(arguments[3]);
    int written = 0;
    for (const TutorialFile& file : ConvertSource(text, messages))
    {
        const std::string path = (output / file.fileName).string();
        if (WriteFileAtomically(path, file.text))
            ++written;
        else
            messages << "parse_tuto: cannot write " << path << "\n";
    }
    messages << "parse_tuto: " << written << " tutorial file(s) written\n";
    return written > 0 ? 0 : 1;
}
} // namespace parse_tuto
