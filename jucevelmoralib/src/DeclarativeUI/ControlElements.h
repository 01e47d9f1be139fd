#pragma once

// The control elements of the GUI description: copies with aliases ("replace", "item", "group" children of a
// container) and "for" loops. Aliases and loop variables are published through the context's string
// constants (numeric ones also as double constants when the caller asks for it).

#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace JuceVelmoraLib
{
// One copy of a container's children: alias name -> value, and the element whose children the copy builds
// (the container itself or one of its "group" children).
struct AliasMapEntry
{
    std::map<std::string, std::string> mAliases;
    const rapidxml::xml_node<char>* mElement = nullptr;
};

// The copies a container describes, in build order. Throws CException on a malformed "replace", "item" or
// "group".
std::vector<AliasMapEntry> ReplaceNodeGetListOfAliasMap(const rapidxml::xml_node<char>* container,
                                                        BasicShared& context);
} // namespace JuceVelmoraLib

namespace xml_tools
{
struct XmlDocument;
}

namespace XMLUtils
{
using Node = rapidxml::xml_node<char>;
using JuceVelmoraLib::BasicShared;

// Each alias's string constant (which must exist) set to the alias value with the constants applied.
void ResolveStringConstants(const JuceVelmoraLib::AliasMapEntry& entry, JuceVelmoraLib::StringConstants& constants,
                            bool dollarSyntax);

// Runs the callback for every child named childName (every child when empty), except "replace" children, of
// every copy the container describes. With setDoubleConstants, an alias whose value is wholly a number also
// sets the double constant of that name.
void ForEachExpandedChild(const Node* container, BasicShared& context, std::string_view childName,
                          const std::function<void(const Node*)>& callback, bool setDoubleConstants);

// One loop variable of a "for" element.
struct ForLoopVariable
{
    std::string mName;
    std::string mFrom;
    std::string mTo;
    std::string mCurrent;
    bool mDescending = false;
    bool mInclusive = true;
    int mStep = 1;
    bool mNumeric = false;
    std::vector<std::string> mValues;
    size_t mIndex = 0;

    // Moves to the next value and publishes it; answers false (and removes the variable's constants) when
    // the variable has ended. A range ends before a value that would pass its end.
    bool Advance(BasicShared& context, bool setDoubleConstants);

    bool IsList() const { return mListVariable; }
    // Set for an "in" list, also one that holds no value (it runs no round).
    bool mListVariable = false;
    // The number of values; a range of none (the index of an empty list) ends at once.
    size_t mCount = 0;
    bool mStarted = false;
    bool mEnded = false;
};

// The loop variables of a "for" element in declaration order, the "index" variable last. Throws CException
// for a malformed element, a step below 1 or sources of different lengths.
std::vector<ForLoopVariable> ExpandForNode(const Node* forElement, BasicShared& context);

// Runs body once per round of the loop: every variable advances in each round (also after one has ended) and
// the loop stops at the first round in which any has ended.
void RunForLoop(std::vector<ForLoopVariable>& variables, BasicShared& context, bool setDoubleConstants,
                const std::function<void()>& body);

// The first element of the subtree, the element itself first, whose "title" (constants applied, the part
// before the first ':') equals title; null when none. A title naming an unknown constant throws CException,
// or, with unresolvedNeverMatch, matches nothing (a loop's title outside its loop).
const Node* FindNodeByTitle(const Node* element, const std::string& title, const BasicShared& context,
                            bool unresolvedNeverMatch = false);
// Every element of the subtree, the element itself included, named exactly name, in document order.
std::vector<const Node*> FindNodesNamed(const Node* element, std::string_view name);

// Where a component of a title is written in the GUI files: its element (null when nothing matched), the
// file that holds it, and for a match inside a "for" the loop variables' values at the match.
struct ComponentDefinitionLocation
{
    const Node* mNode = nullptr;
    std::string mFileName;
    std::map<std::string, std::string> mAliases;
};

// Looks for the element titled title in folder + "/" + file, under the "rootnode" child named section (the
// first child when section is empty), also inside "for" loops, then (searchIncludes) in the files its
// "xmlfile_component" elements include. The holder keeps the document of the match. A file that cannot be
// read or parsed matches nothing; a parse error is logged.
ComponentDefinitionLocation FindComponentDefinition(const std::string& folder, const std::string& file,
                                                    const std::string& title, const std::string& section,
                                                    std::unique_ptr<xml_tools::XmlDocument>& holder,
                                                    BasicShared& context, bool skipThisFile, bool searchIncludes);
} // namespace XMLUtils
