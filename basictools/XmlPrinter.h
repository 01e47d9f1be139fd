#pragma once

// Building rapidxml documents in memory and the one printer of every XML file the system writes: tab
// indentation, one node per line, attribute values in double quotes (single quotes when the value holds a double
// quote), line feeds as "&#10;" and every non-ASCII character as a hexadecimal character reference.

#include "basictools/xml_tools.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace xml_tools
{
// Appends the declaration (version "1.0", encoding "utf-8") and an empty "rootnode" element to the document;
// returns that element, null for a null document.
Node* CreateRootNode(Document* document);

// A new element named with a copy of name, appended as parent's last child when parent is given.
Node* AppendNode(Document& document, std::string_view name, Node* parent);

// Copies both texts into the document and appends the attribute as the element's last one.
void AppendAttribute(Document& document, Node* element, std::string_view name, std::string_view value);

// A deep copy of source as a new element called name under parent: attributes, value and every child (elements
// recursively, data, CDATA and the other kinds as they are), all texts copied into the document. Null when
// source is null.
Node* CopyNode(Document& document, std::string_view name, Node* parent, const Node* source);

// Prints the node and everything below it, each node followed by "\n". A value that is not valid UTF-8 throws
// utfcpp's exception (utf8::invalid_utf8, utf8::not_enough_room or utf8::invalid_code_point); what was written
// so far stays.
std::string& PrintNode(std::string& output, const Node& node, int indent);
std::ostream& PrintNode(std::ostream& output, const Node& node, int indent);

// The printed node at level 0; empty for a null node.
std::string PrintNodeToString(const Node* node);

// Prints the whole document and replaces the file atomically. False for a null document or when the file
// cannot be written (the old file then stays as it was). A printing exception propagates and leaves the file
// untouched.
bool SaveXmlFile(const std::string& path, const Document* document);

// Raw-text helpers of the style editor, which rewrites one element of a file and leaves the rest alone.

// Where name="..." first occurs (tried as name=", name =", name= " and name = " in this order), counting only a
// name that starts the text or follows a blank, tab or line break.
std::optional<size_t> FindAttributeAssignment(std::string_view text, std::string_view name);

// The double-quoted value of that assignment; with stopAtColon only the part before its first ":". Empty when
// there is none.
std::string GetAttributeValueFromText(std::string_view text, std::string_view name, bool stopAtColon);

// Finds the element's text from its "<" to just after its closing ">", by its title attribute (and those of
// its last descendants), searching from start. True and both positions written when found; false (nothing
// written) when the element or a nested one has no title or the text does not hold it.
bool FindElementTextRange(std::string_view text, const Node& element, size_t start, size_t& begin, size_t& end);

// Replaces the element's text in the file by the printed element (with its line break, replacing the one that
// followed, if any) and writes the file back atomically. False when the file is empty or missing, the element is
// not found or the file cannot be written.
bool ReplaceElementInFile(const std::string& path, const Node* element);
} // namespace xml_tools
