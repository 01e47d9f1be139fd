/*
 * Reads whole files, parses them in place with rapidxml and turns attributes into typed values. A
 * file passes through ReadFileBytes and ReadOpenedFile into a string, then through ParseInPlace,
 * which checks the nesting depth before the parser runs. The parser writes into that string and
 * the nodes point into it, so text and document must be kept together and the nodes dropped before
 * the text is replaced. Parse errors from either step leave through ThrowParseError, while a
 * missing or empty file is reported by the return value.
 */
#include "basictools/xml_tools.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "platform/SafeFile.h"

#include <utf8.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace xml_tools
{
namespace
{
// Larger than any description, preset or document the product reads whole.
constexpr size_t kMaxWholeFileBytes = 256u * 1024u * 1024u;

std::string ReadFileBytes(const std::filesystem::path& path, const std::string& shownPath)
{
    std::error_code ec;
    // The error_code overload keeps a failed lookup from throwing. A file that is not there
    // returns quietly, whereas one that exists but cannot be opened is logged below.
    if (!std::filesystem::exists(path, ec))
        return {};
    std::string why;
    size_t size = 0;
    // A FIFO, a device or a folder in a file's place is refused before it is opened for reading.
    const int fd = platform::OpenRegularFileDescriptor(path.string(), kMaxWholeFileBytes, true, why, &size);
    if (fd < 0)
    {
        CLOG("description", LogLevel::Error, "Not read: ", shownPath, ": ", why);
        return {};
    }
    // size was filled in when the file was opened and fixes the length of the result.
    // ReadOpenedFile leaves the descriptor open, so it is closed here.
    std::string text = ReadOpenedFile(fd, size, shownPath);
    ::close(fd);
    return text;
}

// Exact, case-sensitive comparison over the stored length, so "rootnodes" does not match
// "rootnode".
bool Equals(const rapidxml::xml_base<char>& item, std::string_view name)
{
    return NameOf(item) == name;
}

// Returns the first match in document order. A null element and an empty name both count as not
// found, so callers need no check of their own.
const Attribute* FindAttribute(const Node* element, std::string_view name)
{
    if (!element || name.empty())
        return nullptr;
    for (const Attribute* a = element->first_attribute(); a; a = a->next_attribute())
        if (Equals(*a, name))
            return a;
    return nullptr;
}

// Where the element nesting first passes kMaxXmlDepth, or null. Comments, CDATA, processing instructions and
// declarations are skipped; quoted attribute values may hold ">".
char* FindTooDeepElement(std::string& text)
{
    const std::string_view view(text);
    size_t depth = 0;
    size_t i = 0;
    // A construct without its end marker yields the end of the text, which also ends the outer
    // search.
    const auto skipPast = [&](size_t from, std::string_view end) {
        const size_t found = view.find(end, from);
        return found == std::string_view::npos ? view.size() : found + end.size();
    };
    while ((i = view.find('<', i)) != std::string_view::npos)
    {
        const std::string_view rest = view.substr(i);
        // The longer markers must be tested before "<!": a comment or CDATA section may hold ">"
        // and tags, and skipping only to the first ">" would count the tags after it as elements.
        if (rest.substr(0, 4) == "<!--")
            i = skipPast(i + 4, "-->");
        else if (rest.substr(0, 9) == "<![CDATA[")
            i = skipPast(i + 9, "]]>");
        else if (rest.substr(0, 2) == "<?")
            i = skipPast(i + 2, "?>");
        else if (rest.substr(0, 2) == "<!")
            i = skipPast(i + 2, ">");
        else if (rest.substr(0, 2) == "</")
        {
            // depth is unsigned, so a stray closing tag at depth 0 must not lower it: it would
            // wrap to a huge value. Tag names are not compared here.
            if (depth > 0)
                --depth;
            i = skipPast(i + 2, ">");
        }
        else
        {
            const size_t start = i;
            const char* data = text.data();
            for (++i; i < view.size();)
            {
                // The text ends with a terminating zero: strcspn stops at the end (or at a zero inside) at the latest.
                i += std::strcspn(data + i, "\"'>");
                if (i >= view.size() || data[i] == '>')
                    break;
                // A zero byte inside the text stops strcspn early; it is stepped over and the scan
                // of the same tag goes on.
                if (data[i] == '\0')
                {
                    ++i;
                    continue;
                }
                // data[i] is the opening quote, and the scan jumps behind the next quote of the
                // same kind. In <a b="/>" c='>'> both inner ">" are passed over this way and only
                // the last one ends the tag.
                const void* closing = std::memchr(data + i + 1, data[i], view.size() - i - 1);
                i = closing != nullptr ? static_cast<size_t>(static_cast<const char*>(closing) - data) + 1
                                       : view.size();
            }
            // i stands on the ">" that ends the tag, so a "/" just before it marks an empty
            // element. The order of the conditions matters: depth is raised only for a complete
            // tag that stays open. With a limit of 256 the 257th such tag is returned.
            if (i < view.size() && view[i - 1] != '/' && ++depth > kMaxXmlDepth)
                return text.data() + start;
            // i may now lie one past the end of the text; find then reports npos and the loop
            // ends.
            ++i;
        }
    }
    return nullptr;
}

} // namespace

// The text is not changed; it is taken as non-const because the helper returns a writable pointer
// into it.
bool NestsTooDeeply(std::string& text)
{
    return FindTooDeepElement(text) != nullptr;
}

namespace
{
// Flags is a template parameter because rapidxml takes its options at compile time. The text must
// stay alive and unmoved for as long as the nodes are used.
template <int Flags>
void ParseInPlace(Document& document, std::string& text, const std::string& sourceName)
{
    if (char* tooDeep = FindTooDeepElement(text))
        ThrowParseError(rapidxml::parse_error("XML elements nested too deeply", tooDeep), text, sourceName);
    try
    {
        document.parse<Flags>(text.data());
    }
    catch (const rapidxml::parse_error& e)
    {
        ThrowParseError(e, text, sourceName);
    }
}

// std::stoi with the conversion errors worded as the version reader reports them.
int ReadInt(const std::string& text)
{
    try
    {
        // stoi stops at the first character that is not part of the number, and
        // ReadVersionAttribute relies on this: "2.1" gives 2.
        return std::stoi(text);
    }
    catch (const std::invalid_argument&)
    {
        throw std::invalid_argument("invalid stoi argument");
    }
    catch (const std::out_of_range&)
    {
        throw std::out_of_range("stoi argument out of range");
    }
}
} // namespace

std::string ReadOpenedFile(int fd, size_t size, const std::string& shownPath)
{
    std::string text(size, '\0');
    size_t done = 0;
    // One read may deliver less than asked, so the loop continues behind the bytes already stored.
    // With size 6 and 3 bytes available, the second read returns 0 and the last 3 bytes stay zero.
    // A size of 0 reads nothing.
    while (done < size)
    {
        const ssize_t n = ::read(fd, text.data() + done, size - done);
        // A read interrupted by a signal has transferred nothing and is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            CLOG("description", LogLevel::Error, "Error reading: ", shownPath);
            break;
        }
        if (n == 0)
        {
            CLOG("description", LogLevel::Error, "Unexpected end of file while reading: ", shownPath);
            break;
        }
        done += static_cast<size_t>(n);
    }
    return text;
}

std::string ReadWholeFile(const std::string& path)
{
    return ReadFileBytes(std::filesystem::path(path), path);
}

std::string ReadWholeFile(const char* path)
{
    return ReadWholeFile(std::string(path ? path : ""));
}

std::string ReadWholeFile(const std::filesystem::path& path)
{
    // Paths are UTF-8 on this platform, so the native form is already the text to show.
    return ReadFileBytes(path, path.string());
}

bool LoadXmlDocument(const std::string& path, Document& document, std::string& buffer)
{
    // Reading into a local string first is what keeps document and buffer untouched on failure.
    // Once parsing starts that no longer holds: after a parse error the old nodes are gone and
    // buffer holds the new text.
    std::string text = ReadWholeFile(path);
    if (text.empty())
        return false;
    // The document may still point into the old buffer: drop its nodes before the buffer goes.
    document.clear();
    buffer = std::move(text);
    ParseInPlace<rapidxml::parse_default>(document, buffer, path);
    return true;
}

Node* LoadRootNode(const std::string& path, Document& document, std::string& buffer)
{
    if (!LoadXmlDocument(path, document, buffer))
        return nullptr;
    // Only top-level nodes are looked at; a rootnode nested inside another element is not found.
    for (Node* n = document.first_node(); n; n = n->next_sibling())
        if (Equals(*n, "rootnode"))
            return n;
    return nullptr;
}

void ThrowParseError(const rapidxml::parse_error& error, const std::string& text, const std::string& path)
{
    std::string excerpt;
    const char* where = error.where<char>();
    const char* begin = text.data();
    const char* end = begin + text.size();
    // The excerpt is taken only if the position lies within this text; otherwise it stays empty. A
    // position equal to end is allowed and gives an empty excerpt too.
    if (where && where >= begin && where <= end)
    {
        for (const char* p = where; p < end && excerpt.size() < 100; ++p)
        {
            if (*p == '\0' || *p == '\n')
                break;
            excerpt += *p;
            if (*p == '>')
                break;
        }
    }
    THROW_CEXCEPTION("Failed to parse file: " + path + "\nwith message: \"" + error.what() +
                     "\"\nat location: " + excerpt);
}

XmlDocument::XmlDocument(std::string text, bool fullOptions, const std::string& sourceName) : mText(std::move(text))
{
    // The options are fixed at compile time, so the run-time flag has to choose between two
    // instantiations.
    if (fullOptions)
        ParseInPlace<rapidxml::parse_full>(mDocument, mText, sourceName);
    else
        ParseInPlace<rapidxml::parse_default>(mDocument, mText, sourceName);

    mRoot = mDocument.first_node();
    // Only parse_full makes a declaration node. Just that one node is skipped, so a comment after
    // it becomes the root.
    if (mRoot && mRoot->type() == rapidxml::node_declaration)
        mRoot = mRoot->next_sibling();
}

std::unique_ptr<XmlDocument> LoadXmlFromString(std::string text, bool fullOptions)
{
    return std::make_unique<XmlDocument>(std::move(text), fullOptions, "<string>");
}

bool LoadXmlFromFile(const std::filesystem::path& path, std::unique_ptr<XmlDocument>& document)
{
    std::string text = ReadWholeFile(path);
    if (text.empty())
        return false;
    std::string sourceName = path.string();
    // Only the name shown in errors is changed; the file has already been read under its original
    // path.
    std::replace(sourceName.begin(), sourceName.end(), '\\', '/');
    // If the constructor throws, the assignment never happens and the caller keeps its previous
    // document.
    document = std::make_unique<XmlDocument>(std::move(text), false, sourceName);
    return true;
}

std::string GetRequiredAttribute(const Node* element, std::string_view name)
{
    const Attribute* a = FindAttribute(element, name);
    if (!a)
        THROW_CEXCEPTION("Attribute (" + std::string(name) + ") required not defined");
    // The value is copied, so the result stays valid after the document is gone.
    return std::string(ValueOf(*a));
}

std::string GetIdAttributeName(int kind)
{
    switch (kind)
    {
    case 0: return "item";
    case 1: return "path";
    case 2: return "id";
    case 3: return "name";
    default: THROW_CEXCEPTION("Attribute name not defined for id " + std::to_string(kind));
    }
}

bool ParseBool(std::string_view value, std::string_view nodeName, std::string_view attributeName)
{
    if (value == "0")
        return false;
    if (value == "1" || value == "true")
        return true;
    if (value == "false")
        return false;
    THROW_CEXCEPTION("Invalid argument for attribute " + std::string(attributeName) + " in node " +
                     std::string(nodeName) + ": required one of 0, false, 1, true instead of : " + std::string(value));
}

bool AttributeToBool(const Attribute* attribute, std::string_view nodeName)
{
    if (!attribute)
        THROW_CEXCEPTION("Attribute empty for node " + std::string(nodeName));
    return ParseBool(ValueOf(*attribute), nodeName, NameOf(*attribute));
}

void ReadVersionAttribute(const Node* element, int& major, int& minor, int& patch)
{
    const std::string value = GetRequiredAttribute(element, "version");
    const size_t first = value.find('.');
    if (first == std::string::npos)
        THROW_CEXCEPTION("Version without . : " + value);
    const size_t second = value.find('.', first + 1);
    if (second == std::string::npos)
        THROW_CEXCEPTION("Version without 2 . : " + value);
    // Minor is read from everything after the first dot and relies on ReadInt stopping at the
    // second: "3.2.1" gives 3, then 2 from "2.1", then 1. The outputs are written in turn, so when
    // minor fails, major has already been set.
    major = ReadInt(value.substr(0, first));
    minor = ReadInt(value.substr(first + 1));
    patch = ReadInt(value.substr(second + 1));
}

std::string GetPredefinedStyleName(const Node* element)
{
    if (!element)
        return {};
    // The element's own name decides which attribute is looked up, and the other one is ignored
    // even when present.
    const Attribute* a = FindAttribute(element, Equals(*element, "predefined-style") ? "title" : "predefined-style");
    return a ? std::string(ValueOf(*a)) : std::string();
}

std::string WideToUtf8(std::u16string_view text)
{
    std::string out;
    utf8::utf16to8(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

std::string WideToUtf8(std::wstring_view text)
{
    // Each wide character is read as a whole code point, which holds only where wchar_t has four
    // bytes; with two-byte units, surrogate pairs would need the UTF-16 conversion above.
    static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on this platform");
    std::string out;
    utf8::utf32to8(text.begin(), text.end(), std::back_inserter(out));
    return out;
}
} // namespace xml_tools
