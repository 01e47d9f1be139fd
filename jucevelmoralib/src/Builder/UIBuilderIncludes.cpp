/*
 * Loads the XML files that a GUI description pulls in and reads component templates from them. A
 * name is resolved to a full path through the resources, covered by a nesting scope, opened with a
 * check of its syntax version, and its root node is then handed to a callback. Style and template
 * files stay in the builder's document lists, while a file read through ParseIncludedFile is kept
 * only when its callback deferred work. Template files can pull in further ones, because
 * ReadComponentTemplates and BuildTemplateXmlFileNode call each other.
 */
#include "basictools/CException.h"
#include "basictools/Resources.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"

#include <algorithm>
#include <climits>
#include <filesystem>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
// Restores the current description file name when the include ends normally; an error that escapes the
// include leaves the included file's name for the error report.
class CurrentFileSwap
{
public:
    CurrentFileSwap(std::string& current, const std::string& name) : mCurrent(current), mSaved(current)
    {
        // The initializer list has already copied the old name into mSaved, so overwriting the
        // builder's string here loses nothing.
        mCurrent = name;
    }
    void Restore() { mCurrent = mSaved; }

private:
    std::string& mCurrent;
    std::string mSaved;
};

std::string WithSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}
} // namespace

// Templates are read in document order, so a base must already be registered, from earlier in this
// node or from a file read before, when a template that inherits from it is reached.
void ReadComponentTemplates(const rapidxml::xml_node<char>* templates, UIBuilder& builder)
{
    SShared& context = builder.GetContext();
    for (const rapidxml::xml_node<char>* child = templates->first_node(); child != nullptr;
         child = child->next_sibling())
    {
        // Text and comment nodes are passed over, so only a wrongly named element reaches the
        // error at the end of the chain.
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view name = xml_tools::NameOf(*child);
        if (name == "template")
        {
            const std::string id = XMLUtils::GetRequiredStringAttribute(context, "id", child, nullptr, "");
            // A colon marks inheritance: "Knob:Base" registers "Knob" built on "Base". Only the
            // first colon splits, so "a:b:c" looks for a base named "b:c".
            const size_t colon = id.find(':');
            // Read in full even when the id is taken, so its errors surface; the first definition stays.
            if (colon == std::string::npos)
            {
                context.mComponentTemplates.try_emplace(id, ComponentTemplateDefinition(child, context, templates));
                continue;
            }
            const std::string ownId = id.substr(0, colon);
            const std::string baseId = id.substr(colon + 1);
            const auto base = context.mComponentTemplates.find(baseId);
            if (base == context.mComponentTemplates.end())
                THROW_CEXCEPTION("template: trying to inherit from undefined template \"" + baseId + "\"");
            context.mComponentTemplates.try_emplace(
                ownId, ComponentTemplateDefinition(base->second, child, context, templates));
        }
        else if (name == "template-xml-file")
            builder.BuildTemplateXmlFileNode(child);
        else
            THROW_CEXCEPTION("templates can only have template children");
    }
}

// syntaxVersion is written last, so the caller's value is unchanged when one of the checks throws.
std::unique_ptr<UIBuilder::Document> UIBuilder::ReadGUIFile(const std::string& fullPath, std::int32_t& syntaxVersion)
{
    // With the case check on, a path written in another letter case than on disk fails here.
    VelmoraImageManager::GetInstance()->CheckPath(fullPath);
    std::unique_ptr<Document> reader;
    std::string text = xml_tools::ReadWholeFile(std::filesystem::path(fullPath));
    // An empty text leaves reader null, so a file without content ends in the same error as one
    // that gave no document.
    if (!text.empty())
        reader = std::make_unique<Document>(std::move(text), false, WithSlashes(fullPath));
    if (reader == nullptr)
        THROW_CEXCEPTION("Failed to read file " + fullPath);
    if (reader->mRoot == nullptr || reader->mRoot->type() != rapidxml::node_element)
        THROW_CEXCEPTION("File " + fullPath + " has no root node.");
    syntaxVersion = XMLUtils::GetOptionalAttributeWithMax<int>("syntax_version", reader->mRoot, nullptr, 1, INT_MAX);
    return reader;
}

std::unique_ptr<UIBuilder::Document> UIBuilder::OpenFileWithSyntaxCheck(const std::string& fullPath)
{
    std::int32_t version = 1;
    std::unique_ptr<Document> reader = ReadGUIFile(fullPath, version);
    // The versions must be equal: with the context at 3, a file at 2 is refused just like one at
    // 4.
    if (version == mContext.mSyntaxVersion)
        return reader;
    THROW_CEXCEPTION("The file has an incompatible syntax version.\n  " + RelativeToResources(mMainFile) +
                     " uses version " + std::to_string(mContext.mSyntaxVersion) + ".\n  " +
                     RelativeToResources(fullPath) + " uses version " + std::to_string(version) + ".\n");
}

std::string UIBuilder::FindIncludedFile(const std::string& name)
{
    std::string folder;
    if (!Velmora::Resources::GetInstance()->FindFile(name, folder, true))
        THROW_CEXCEPTION("template-xml-file: File " + name + " not found");
    // The two parts are joined without a separator, so the folder has to end with one already.
    return folder + name;
}

std::unique_ptr<UIBuilder::Document> UIBuilder::OpenIncludedFile(const std::string& name)
{
    return OpenFileWithSyntaxCheck(FindIncludedFile(name));
}

void UIBuilder::ParseIncludedFile(const std::string& name, const std::function<void(const Node*)>& callback)
{
    const std::string fullPath = FindIncludedFile(name);
    // The scope lasts until this function returns, so it also covers files that the callback
    // includes in turn.
    ScopedNesting nesting(mContext, fullPath, true);
    std::unique_ptr<Document> reader = OpenFileWithSyntaxCheck(fullPath);
    CurrentFileSwap current(mCurrentFile, fullPath);
    // Compared after the callback to see whether it deferred anything: 5 before and 7 after keeps
    // the document, 5 and 5 lets it be destroyed on return.
    const std::size_t deferredBefore = mDeferredCount;
    callback(reader->mRoot);
    current.Restore();
    // Parts that wait to be shown read it later.
    if (mDeferredCount != deferredBefore)
        mWaitingDocuments.push_back(std::move(reader));
}

void UIBuilder::IncludeKeptFile(const Node* node, std::vector<std::unique_ptr<Document>>& documents,
                                const std::function<void(const Node*)>& read)
{
    const std::string name = XMLUtils::GetRequiredStringAttribute(mContext, "filename", node, nullptr, "");
    // Swapped before the lookup, so a file that can't be found or opened is already the current
    // one when the error escapes.
    CurrentFileSwap current(mCurrentFile, name);
    const std::string fullPath = FindIncludedFile(name);
    ScopedNesting nesting(mContext, fullPath, true);
    documents.push_back(OpenFileWithSyntaxCheck(fullPath));
    // The plain node pointer stays valid even if a nested include appends to the same list:
    // growing the vector moves the owning pointers, not the documents.
    const Node* root = documents.back()->mRoot;
    // Runs before read, so the file's constants are handled ahead of the styles or templates that
    // follow. A file without a constants node passes null on.
    BuildConstantsAndMacrosNode(root->first_node("constants"), true);
    read(root);
    current.Restore();
}

void UIBuilder::BuildPredefXmlFileNode(const Node* node)
{
    IncludeKeptFile(node, mStyleDocuments, [this](const Node* root) {
        // Styles are optional: a file without them is still kept and its constants node still
        // handled.
        if (const Node* styles = root->first_node("predefined-styles"))
            BuildPredefinedStylesNode(styles);
    });
}

void UIBuilder::BuildTemplateXmlFileNode(const Node* node)
{
    IncludeKeptFile(node, mTemplateDocuments, [this](const Node* root) {
        const Node* templates = root->first_node("templates");
        // Unlike missing styles in a style file, a missing templates node is an error here.
        if (templates == nullptr)
            THROW_CEXCEPTION("template-xml-file: No node templates found");
        ReadComponentTemplates(templates, *this);
    });
}
} // namespace JuceVelmoraLib::DeclarativeUI
