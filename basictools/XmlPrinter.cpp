#include "basictools/XmlPrinter.h"

#include "basictools/AtomicFile.h"

#include <utf8.h>

#include <cstdint>
#include <cstring>

namespace xml_tools
{
namespace
{
// Output targets of the printer.
struct StringSink
{
    std::string& out;
    void Put(char c) { out.push_back(c); }
    void Put(std::string_view s) { out.append(s); }
};

struct StreamSink
{
    std::ostream& out;
    void Put(char c) { out.put(c); }
    void Put(std::string_view s)
    {
        for (char c : s)
            out.put(c);
    }
};

constexpr int kNoExempt = -1;

template <class Sink>
void PutHex(Sink& sink, uint32_t value)
{
    char digits[8];
    int n = 0;
    do
    {
        digits[n++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (n > 0)
        sink.Put(digits[--n]);
}

// Writes the value escaped; a byte equal to exempt is copied as it is.
template <class Sink>
void PutEscaped(Sink& sink, std::string_view value, int exempt)
{
    const char* it = value.data();
    const char* const end = it + value.size();
    while (it != end)
    {
        const unsigned char c = static_cast<unsigned char>(*it);
        if (static_cast<int>(c) == exempt)
        {
            sink.Put(*it++);
            continue;
        }
        switch (c)
        {
        case '&': sink.Put("&amp;"); break;
        case '<': sink.Put("&lt;"); break;
        case '>': sink.Put("&gt;"); break;
        case '"': sink.Put("&quot;"); break;
        case '\'': sink.Put("&apos;"); break;
        case '\n': sink.Put("&#10;"); break;
        default:
            if (c >= 0x80)
            {
                const uint32_t codePoint = utf8::next(it, end); // throws on a malformed sequence
                sink.Put("&#x");
                PutHex(sink, codePoint);
                sink.Put(';');
                continue;
            }
            sink.Put(*it);
            break;
        }
        ++it;
    }
}

template <class Sink>
void PutIndent(Sink& sink, int indent)
{
    for (int i = 0; i < indent; ++i)
        sink.Put('\t');
}

template <class Sink>
void PutAttributes(Sink& sink, const Node& node)
{
    for (const Attribute* a = node.first_attribute(); a; a = a->next_attribute())
    {
        const std::string_view value = ValueOf(*a);
        const bool singleQuoted = value.find('"') != std::string_view::npos;
        sink.Put(' ');
        sink.Put(NameOf(*a));
        sink.Put('=');
        sink.Put(singleQuoted ? '\'' : '"');
        PutEscaped(sink, value, singleQuoted ? '"' : '\'');
        sink.Put(singleQuoted ? '\'' : '"');
    }
}

template <class Sink>
void Print(Sink& sink, const Node& node, int indent)
{
    switch (node.type())
    {
    case rapidxml::node_document:
        for (const Node* child = node.first_node(); child; child = child->next_sibling())
            Print(sink, *child, indent);
        break;
    case rapidxml::node_element:
    {
        PutIndent(sink, indent);
        sink.Put('<');
        sink.Put(NameOf(node));
        PutAttributes(sink, node);
        const Node* first = node.first_node();
        if (!first && node.value_size() == 0)
        {
            sink.Put("/>");
            break;
        }
        sink.Put('>');
        if (!first)
            PutEscaped(sink, ValueOf(node), kNoExempt);
        else if (!first->next_sibling() && first->type() == rapidxml::node_data)
            PutEscaped(sink, ValueOf(*first), kNoExempt);
        else
        {
            sink.Put('\n');
            for (const Node* child = first; child; child = child->next_sibling())
                Print(sink, *child, indent + 1);
            PutIndent(sink, indent);
        }
        sink.Put("</");
        sink.Put(NameOf(node));
        sink.Put('>');
        break;
    }
    case rapidxml::node_data:
        PutIndent(sink, indent);
        PutEscaped(sink, ValueOf(node), kNoExempt);
        break;
    case rapidxml::node_cdata:
        PutIndent(sink, indent);
        sink.Put("<![CDATA[");
        sink.Put(ValueOf(node));
        sink.Put("]]>");
        break;
    case rapidxml::node_comment:
        PutIndent(sink, indent);
        sink.Put("<!--");
        sink.Put(ValueOf(node));
        sink.Put("-->");
        break;
    case rapidxml::node_declaration:
        PutIndent(sink, indent);
        sink.Put("<?xml");
        PutAttributes(sink, node);
        sink.Put("?>");
        break;
    case rapidxml::node_doctype:
        PutIndent(sink, indent);
        sink.Put("<!DOCTYPE ");
        sink.Put(ValueOf(node));
        sink.Put('>');
        break;
    case rapidxml::node_pi:
        PutIndent(sink, indent);
        sink.Put("<?");
        sink.Put(NameOf(node));
        sink.Put(' ');
        sink.Put(ValueOf(node));
        sink.Put("?>");
        break;
    }
    sink.Put('\n');
}

// A zero-terminated copy of the text in the document's pool.
char* CopyText(Document& document, std::string_view text)
{
    char* copy = document.allocate_string(nullptr, text.size() + 1);
    if (!text.empty())
        std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

void CopyAttributes(Document& document, Node& target, const Node& source)
{
    for (const Attribute* a = source.first_attribute(); a; a = a->next_attribute())
        AppendAttribute(document, &target, NameOf(*a), ValueOf(*a));
}

void CopyContents(Document& document, Node& target, const Node& source)
{
    if (source.value_size() > 0)
        target.value(CopyText(document, ValueOf(source)), source.value_size());
    CopyAttributes(document, target, source);
    for (const Node* child = source.first_node(); child; child = child->next_sibling())
    {
        if (child->type() == rapidxml::node_element)
        {
            CopyNode(document, NameOf(*child), &target, child);
            continue;
        }
        // Data, CDATA, comments and the other kinds keep their kind, name and value.
        Node* copy = document.allocate_node(child->type());
        copy->name(CopyText(document, NameOf(*child)), child->name_size());
        copy->value(CopyText(document, ValueOf(*child)), child->value_size());
        CopyAttributes(document, *copy, *child);
        target.append_node(copy);
    }
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// True when text[pos] starts a name of its own rather than the tail of a longer one.
bool StartsWord(std::string_view text, size_t pos)
{
    return pos == 0 || IsBlank(text[pos - 1]);
}

// The position just after the ">" that closes the tag opened at text[open], skipping quoted attribute values.
std::optional<size_t> EndOfTag(std::string_view text, size_t open)
{
    char quote = '\0';
    for (size_t i = open + 1; i < text.size(); ++i)
    {
        const char c = text[i];
        if (quote)
        {
            if (c == quote)
                quote = '\0';
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            return i + 1;
    }
    return std::nullopt;
}
} // namespace

Node* CreateRootNode(Document* document)
{
    if (!document)
        return nullptr;
    Node* declaration = document->allocate_node(rapidxml::node_declaration);
    declaration->append_attribute(document->allocate_attribute("version", "1.0"));
    declaration->append_attribute(document->allocate_attribute("encoding", "utf-8"));
    document->append_node(declaration);
    Node* root = document->allocate_node(rapidxml::node_element, "rootnode");
    document->append_node(root);
    return root;
}

Node* AppendNode(Document& document, std::string_view name, Node* parent)
{
    Node* node = document.allocate_node(rapidxml::node_element);
    node->name(CopyText(document, name), name.size());
    if (parent)
        parent->append_node(node);
    return node;
}

void AppendAttribute(Document& document, Node* element, std::string_view name, std::string_view value)
{
    if (!element)
        return;
    Attribute* attribute = document.allocate_attribute();
    attribute->name(CopyText(document, name), name.size());
    attribute->value(CopyText(document, value), value.size());
    element->append_attribute(attribute);
}

Node* CopyNode(Document& document, std::string_view name, Node* parent, const Node* source)
{
    if (!source)
        return nullptr;
    Node* element = AppendNode(document, name, parent);
    CopyContents(document, *element, *source);
    return element;
}

std::string& PrintNode(std::string& output, const Node& node, int indent)
{
    StringSink sink {output};
    Print(sink, node, indent);
    return output;
}

std::ostream& PrintNode(std::ostream& output, const Node& node, int indent)
{
    StreamSink sink {output};
    Print(sink, node, indent);
    return output;
}

std::string PrintNodeToString(const Node* node)
{
    std::string text;
    if (node)
        PrintNode(text, *node, 0);
    return text;
}

bool SaveXmlFile(const std::string& path, const Document* document)
{
    if (!document)
        return false;
    // Printed in full first: a value that is not valid UTF-8 throws before the file is touched.
    std::string text;
    PrintNode(text, *document, 0);
    return WriteFileAtomically(path, text);
}

std::optional<size_t> FindAttributeAssignment(std::string_view text, std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    const std::string n(name);
    for (const std::string& form : {n + "=\"", n + "= \"", n + " =\"", n + " = \""})
    {
        for (size_t pos = text.find(form); pos != std::string_view::npos; pos = text.find(form, pos + 1))
            if (StartsWord(text, pos))
                return pos;
    }
    return std::nullopt;
}

std::string GetAttributeValueFromText(std::string_view text, std::string_view name, bool stopAtColon)
{
    if (text.empty() || name.empty())
        return {};
    const std::optional<size_t> found = FindAttributeAssignment(text, name);
    if (!found)
        return {};
    const size_t open = text.find('"', *found);
    if (open == std::string_view::npos)
        return {};
    const size_t first = open + 1;
    size_t last = text.find('"', first);
    if (last == std::string_view::npos)
        last = text.size();
    if (stopAtColon)
    {
        const size_t colon = text.find(':', first);
        if (colon < last)
            last = colon;
    }
    return std::string(text.substr(first, last - first));
}

bool FindElementTextRange(std::string_view text, const Node& element, size_t start, size_t& begin, size_t& end)
{
    const Attribute* title = nullptr;
    for (const Attribute* a = element.first_attribute(); a && !title; a = a->next_attribute())
        if (NameOf(*a) == "title")
            title = a;
    if (!title)
        return false;

    const std::string pattern = "title=\"" + std::string(ValueOf(*title)) + "\"";
    const std::string_view name = NameOf(element);
    size_t open = std::string_view::npos;
    for (size_t pos = text.find(pattern, start); pos != std::string_view::npos; pos = text.find(pattern, pos + 1))
    {
        if (!StartsWord(text, pos))
            continue;
        const size_t lt = text.rfind('<', pos);
        if (lt == std::string_view::npos)
            continue;
        // The tag must be this element's: "<" and its name, then a blank.
        if (text.compare(lt + 1, name.size(), name) != 0 || lt + 1 + name.size() >= text.size() ||
            !IsBlank(text[lt + 1 + name.size()]))
            continue;
        open = lt;
        break;
    }
    if (open == std::string_view::npos)
        return false;

    size_t contentEnd = 0;
    if (element.first_node())
    {
        size_t childBegin = 0;
        if (!FindElementTextRange(text, *element.last_node(), open + 1, childBegin, contentEnd))
            return false;
    }
    else
    {
        const std::optional<size_t> tagEnd = EndOfTag(text, open);
        if (!tagEnd)
            return false;
        if (text[*tagEnd - 2] == '/')
        {
            begin = open;
            end = *tagEnd;
            return true;
        }
        contentEnd = *tagEnd;
    }

    // The closing tag that follows the content.
    const size_t close = text.find("</" + std::string(name), contentEnd);
    if (close == std::string_view::npos)
        return false;
    const size_t closeEnd = text.find('>', close);
    if (closeEnd == std::string_view::npos)
        return false;
    begin = open;
    end = closeEnd + 1;
    return true;
}

bool ReplaceElementInFile(const std::string& path, const Node* element)
{
    if (!element)
        return false;
    std::string text = ReadWholeFile(path);
    if (text.empty())
        return false;
    size_t begin = 0;
    size_t end = 0;
    if (!FindElementTextRange(text, *element, 0, begin, end))
        return false;

    // The printed element brings its own line break: drop the one after the old text, if there is one.
    if (text.compare(end, 1, "\n") == 0)
        end += 1;
    else if (text.compare(end, 2, "\r\n") == 0)
        end += 2;

    text.replace(begin, end - begin, PrintNodeToString(element));
    return WriteFileAtomically(path, text);
}
} // namespace xml_tools
