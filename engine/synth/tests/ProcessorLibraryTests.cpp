/*
 * Checks the built processor library from outside, through its one exported function and the
 * interfaces reached from it. One test parses the library's ELF file from disk for its exported
 * names; the others call into the loaded copy. The fixture looks up the entry point before each
 * test, the entry point yields a factory, and the factory yields a processor. The loaded library
 * is shared by the tests, while factories and processors belong to the test that obtained them and
 * are deleted there.
 */
#include "generated/ProductInfo.h"
#include "platform/SharedLibrary.h"
#include "processorsdk/IProcessor.h"
#include "processorsdk/IProcessorFactory.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
const char* const kLibraryPath = ZORVEK_PROCESSOR_LIBRARY;

class CountingHandler : public Processor::IProcessorHandler
{
public:
    void Log(const char*, int32_t) noexcept override { ++mLogs; }
    void DumpData(const void*, std::size_t) noexcept override {}
    int mLogs = 0;
};

// The names of the symbols a shared object defines in its dynamic symbol table (global and weak).
std::vector<std::string> DefinedDynamicSymbols(const std::string& path)
{
    // Reads the whole file into memory. A file that can't be read, is shorter than an ELF header
    // or isn't 64-bit ELF gives an empty list, which the export test then reports as a mismatch.
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    auto section = [&](std::size_t index) {
        Elf64_Shdr s;
        // Copied out rather than cast in place, because a byte buffer gives no promise of
        // alignment for the ELF structs at these offsets.
        std::memcpy(&s, bytes.data() + header.e_shoff + index * header.e_shentsize, sizeof(s));
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i)
    {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM)
            continue;
        // For a symbol table, sh_link is the section index of the string table that its st_name
        // offsets point into.
        const Elf64_Shdr strings = section(symbols.sh_link);
        // Stops before a partial last entry: with 24-byte symbols, a 48-byte table is read at
        // offsets 0 and 24.
        for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= symbols.sh_size; offset += sizeof(Elf64_Sym))
        {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + symbols.sh_offset + offset, sizeof(symbol));
            const unsigned binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined entries are imports from other libraries, and local ones can't be linked
            // against, so neither counts as an export.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
                continue;
            names.emplace_back(bytes.data() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

// The library is loaded once for the whole test program and stays loaded, as in the plug-in.
platform::SharedLibrary& Library()
{
    // The object is held by pointer and never deleted, so no destructor unloads the library at
    // exit while code from it may still be needed.
    static platform::SharedLibrary* library = [] {
        auto* opened = new platform::SharedLibrary();
        opened->Open(kLibraryPath);
        return opened;
    }();
    return *library;
}

class ProcessorLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so the tests can call
        // mGetFactory without checking it.
        ASSERT_TRUE(Library().IsOpen()) << Library().ErrorText();
        mGetFactory = reinterpret_cast<Processor::GetProcessorFactoryFunction>(
            Library().FindSymbol("GetProcessorFactory"));
        ASSERT_NE(mGetFactory, nullptr);
    }

    Processor::GetProcessorFactoryFunction mGetFactory = nullptr;
};

TEST_F(ProcessorLibrary, ExportsOnlyTheFactoryEntryPoint)
{
    const std::vector<std::string> symbols = DefinedDynamicSymbols(kLibraryPath);
    // Compares the whole list, so an extra export, a repeated name or an empty result fails too.
    EXPECT_EQ(symbols, std::vector<std::string> {"GetProcessorFactory"});
    EXPECT_EQ(Library().FindSymbol("GetPreProcessorFactory"), nullptr);
}

TEST_F(ProcessorLibrary, FactoryAnswersVersionNineWithItsTexts)
{
    Processor::IProcessorFactory* factory = mGetFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->GetInterfaceVersion(), 9u);
    EXPECT_STREQ(factory->GetVersionText(), ProductInfo::kVersion);
    EXPECT_STREQ(factory->GetVendorText(), ProductInfo::kVendor);
    EXPECT_STREQ(factory->GetProductNameText(), ProductInfo::kProductName);

    // Taken while the first factory is still alive, so differing addresses prove that each call
    // makes a new object, which the caller must delete.
    Processor::IProcessorFactory* second = mGetFactory();
    EXPECT_NE(second, factory);
    delete second;
    delete factory;
}

TEST_F(ProcessorLibrary, ProcessorFollowsThePluginCallingOrder)
{
    Processor::IProcessorFactory* factory = mGetFactory();
    ASSERT_NE(factory, nullptr);
    Processor::IProcessor_V9* processor = factory->CreateProcessor();
    ASSERT_NE(processor, nullptr);

    // Declared before Init receives its address and still in scope when the processor is deleted
    // below.
    CountingHandler handler;
    ASSERT_TRUE(processor->Init(&handler));
    const uint32_t count = processor->GetInfo()->mParameterNumber;
    ASSERT_GE(count, 2u);
    std::set<std::string> names;
    for (uint32_t index = 0; index < count; ++index)
    {
        Processor::ParameterInfo info = Processor::MakePresetParameterInfo();
        // Starts at a value no index in this loop can reach, so a call that leaves the id
        // unwritten fails the comparison.
        Processor::EngineParameterId id = UINT32_MAX;
        ASSERT_TRUE(processor->GetParameterInfo(index, &id, &info)) << index;
        EXPECT_EQ(id, index);
        EXPECT_TRUE(names.insert(info.mName).second) << "duplicate name " << info.mName;
    }
    EXPECT_TRUE(names.count("ToolTipUpdate") == 1 && names.count("ToolTipText") == 1);
    EXPECT_EQ(handler.mLogs, 0);

    Processor::Info_V6* record = processor->GetInfoRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mVersion, 9u);

    const float rate = 48000.0f;
    const uint32_t blockSize = processor->GetBufferSizeForSampleRate(rate);
    EXPECT_EQ(blockSize, 48u);
    // The block size goes into the record before set-up: 48 frames at 48000 Hz, or 1 ms, which is
    // also the latency expected afterwards.
    record->mBufferSize = blockSize;
    ASSERT_TRUE(processor->SetUpProcessing(&rate));
    EXPECT_EQ(processor->GetLatency(), 48u);

    std::vector<float> left(blockSize, 1.0f), right(blockSize, 1.0f);
    float* outputs[2] = {left.data(), right.data()};
    Processor::ProcessData data {};
    data.mOutputs = outputs;
    data.mOutputCount = 2;
    data.mNumSamples = blockSize;
    data.mTempo = 120.0f;
    data.mSampleRate = rate;
    // A note-on for key 60 at velocity 100, pushed again in each of the three blocks with no
    // note-off between.
    const Processor::MIDIPacket note {0x90, 60, 100, 0, 0, 3};
    for (int block = 0; block < 3; ++block)
    {
        // The events of the previous block are cleared before the new note is pushed, and output
        // changes are read only after Process.
        EXPECT_TRUE(processor->ClearInputEvents());
        EXPECT_TRUE(processor->EndParameterChanges());
        EXPECT_TRUE(processor->PushMidiEvent(&note));
        EXPECT_TRUE(processor->Process(&data));
        const Processor::ParameterChange* changes = nullptr;
        int32_t changeCount = 0;
        processor->GetOutputParameterChanges(&changes, &changeCount);
        EXPECT_GE(changeCount, 0);
    }
    const Processor::DataParameterChange* dataList = nullptr;
    int32_t dataCount = 0;
    processor->GetOutputParameterData(&dataList, &dataCount);
    EXPECT_GE(dataCount, 0);

    // Terminate comes before the delete, and the processor goes before the factory that created
    // it.
    EXPECT_TRUE(processor->Terminate());
    delete processor;
    delete factory;
}
} // namespace
