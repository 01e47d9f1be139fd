#pragma once
// The product's editor over the real controller in the test process: the product's resources and factory
// presets laid out as in the bundle in a folder of the test's own, the engine library taken from the build.
#include "zorvek3/src/controller/Zorvek3Controller.h"

#include "basictools/Resources.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <filesystem>
#include <string>

namespace producttest
{
// Below root/"product": the resources (without the presets) in "resources", the factory presets in "preset",
// and, given a SQLite library, a copy of it in "Shared/x64", where the preset database looks for it.
inline void LayOutProduct(const std::filesystem::path& root, const std::string& sqliteLibrary = {})
{
    namespace fs = std::filesystem;
    const fs::path source(ZORVEK_RESOURCES_DIR);
    const fs::path resources = root / "product" / "resources";
    fs::create_directories(resources);
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.path().filename() != "presets")
            fs::copy(entry.path(), resources / entry.path().filename(), fs::copy_options::recursive);
    fs::copy(source / "presets", root / "product" / "preset", fs::copy_options::recursive);
    if (sqliteLibrary.empty())
        return;
    const fs::path shared = root / "product" / "Shared" / "x64";
    fs::create_directories(shared);
    fs::copy_file(sqliteLibrary, shared / "libsqlite.so");
}

// The product folder LayOutProduct made once for the test process, with the SQLite library: the instrument
// description is read once per process, so every product controller of a process uses the same folder.
inline const std::filesystem::path& ProductFolder()
{
    static const testkit::TempDir folder;
    static const std::filesystem::path product = [] {
        LayOutProduct(folder.Path(), ZORVEK_SQLITE_SHIM);
        return folder.Path() / "product";
    }();
    return product;
}

class ProductController : public Zorvek3::Zorvek3Controller
{
public:
    // A product folder LayOutProduct made.
    explicit ProductController(const std::filesystem::path& product)
    {
        Velmora::Resources::GetInstance()->SetResourcesFolder((product / "resources").string() + "/");
        InitResourcePaths("zorvek3_vst3.so");
    }
    std::string FindEngineLibrary() override { return ZORVEK_PROCESSOR_LIBRARY; }

    WrapperLib::ParamId IdOf(const std::string& name)
    {
        const auto index = WrapperLib::InstrumentParamDescArray::GetInstance()->FindParamIndexByName(
            WrapperLib::kProductInstrumentId, name);
        return index ? *index : WrapperLib::kNoParamId;
    }
};
} // namespace producttest
