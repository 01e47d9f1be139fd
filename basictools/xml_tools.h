#pragma once

// XML reading on rapidxml: whole-file reading, in-place parsing, the parse-failure exception and the typed
// attribute readers shared by the configuration readers. Building and printing documents is in XmlPrinter.h.

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace xml_tools
{
using Document = rapidxml::xml_document<char>;
using Node = rapidxml::xml_node<char>;
using Attribute = rapidxml::xml_attribute<char>;

// The whole file read in binary mode; the empty text when it is missing, or is refused and logged ("description",
// error): not a regular file (a FIFO, a device, a folder) or too large to read whole. A file that ends early or
// fails to read is logged and keeps its measured size, the bytes not read left zero.
std::string ReadWholeFile(const std::string& path);
std::string ReadWholeFile(const char* path);
std::string ReadWholeFile(const std::filesystem::path& path);
// The read of size bytes from an open descriptor behind ReadWholeFile; shownPath names the file in its log lines.
std::string ReadOpenedFile(int fd, size_t size, const std::string& shownPath);

// Elements nest at most this deep in a parsed text; deeper nesting is refused as a parse error ("XML elements
// nested too deeply") before the parser, which recurses per level, runs.
inline constexpr size_t kMaxXmlDepth = 256;
// Whether the text's elements nest deeper than that: the check the parsers here run first, for a text that
// another parser recursing per level is to read.
bool NestsTooDeeply(std::string& text);

// Reads the file and parses it in place into the document (default options). False for a missing or empty
// file, in which case neither the document nor the buffer is touched. Malformed XML throws CException.
// The buffer must outlive the document's nodes.
bool LoadXmlDocument(const std::string& path, Document& document, std::string& buffer);

// LoadXmlDocument, then the first top-level element named "rootnode"; null when the file is missing or empty or
// has no such element.
Node* LoadRootNode(const std::string& path, Document& document, std::string& buffer);

// Throws the parse-failure CException: the path, the parser's message and the text where the parser stopped.
[[noreturn]] void ThrowParseError(const rapidxml::parse_error& error, const std::string& text, const std::string& path);

// A parsed text together with the buffer its nodes point into. Neither copyable nor movable: the nodes point
// into mText, so the record stays where it was built (hold it by std::unique_ptr).
struct XmlDocument
{
    // Takes the text over and parses it in place: with parse_full (declaration, comments, DOCTYPE, processing
    // instructions, checked closing tags) when fullOptions is set, else with parse_default. A parse error throws
    // CException naming sourceName.
    XmlDocument(std::string text, bool fullOptions, const std::string& sourceName);
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    Document mDocument;
    std::string mText;
    // The first top-level node, the one after it when that is the XML declaration; null for an empty document.
    Node* mRoot = nullptr;
};

// Parses a text held in memory; errors name "<string>".
std::unique_ptr<XmlDocument> LoadXmlFromString(std::string text, bool fullOptions);

// Reads and parses a file (default options). False for a missing or empty file, leaving document untouched;
// otherwise document is replaced and the answer is true. Malformed XML throws CException.
bool LoadXmlFromFile(const std::filesystem::path& path, std::unique_ptr<XmlDocument>& document);

// The value of the element's first attribute with exactly this name; throws CException
// "Attribute (<name>) required not defined" when there is none (or the name is empty).
std::string GetRequiredAttribute(const Node* element, std::string_view name);

// Attribute names of the import lists by kind: 0 "item", 1 "path", 2 "id", 3 "name"; others throw CException.
std::string GetIdAttributeName(int kind);

// "0" and "false" are false, "1" and "true" are true (case-sensitive); anything else throws CException.
bool ParseBool(std::string_view value, std::string_view nodeName, std::string_view attributeName);

// ParseBool of the attribute's value; a null attribute throws CException "Attribute empty for node <nodeName>".
bool AttributeToBool(const Attribute* attribute, std::string_view nodeName);

// Reads the "version" attribute "major.minor.patch". Throws CException when it is missing or lacks a ".";
// a part that is not a number throws std::invalid_argument, one out of int range std::out_of_range.
void ReadVersionAttribute(const Node* element, int& major, int& minor, int& patch);

// "title" of a "predefined-style" element, else the element's "predefined-style" attribute; empty when absent.
std::string GetPredefinedStyleName(const Node* element);

// UTF-16 (and, for wchar_t, UTF-32 on this platform) to UTF-8; invalid input throws utfcpp's exception.
std::string WideToUtf8(std::u16string_view text);
std::string WideToUtf8(std::wstring_view text);

// Name and value of a node or attribute as views (rapidxml stores pointer and length).
inline std::string_view NameOf(const rapidxml::xml_base<char>& item)
{
    return {item.name(), item.name_size()};
}
inline std::string_view ValueOf(const rapidxml::xml_base<char>& item)
{
    return {item.value(), item.value_size()};
}
} // namespace xml_tools
