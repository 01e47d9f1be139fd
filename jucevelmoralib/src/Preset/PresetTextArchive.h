#pragma once

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/collection_size_type.hpp>

#include <cstddef>
#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <typeindex>

namespace JuceVelmoraLib
{
// The text archive that preset files and the plug-in state are written with: the library header always
// carries library version 10, and 32-bit floats are written with 8 significant digits.
class PresetOArchive : public boost::archive::text_oarchive_impl<PresetOArchive>
{
public:
    static constexpr unsigned int kLibraryVersion = 10;

    // Writes the header at once; the stream should use the classic locale.
    explicit PresetOArchive(std::ostream& stream);
    ~PresetOArchive() override;

    using boost::archive::text_oarchive_impl<PresetOArchive>::save;
    void save(const float& value);

    // True the first time in this archive that a class's header (tracking level and version) is due: a writer
    // that saves a class's objects itself, without the library, writes that header then.
    bool HeaderDue(std::type_index type) { return mHeadersWritten.insert(type).second; }

    friend class boost::archive::save_access;

private:
    std::set<std::type_index> mHeadersWritten;
};

// The reader of preset archives: the stock text archive reader, with every text length and element count
// checked against the bytes left in the stream before anything is allocated, and truncated texts refused.
class PresetIArchive : public boost::archive::text_iarchive_impl<PresetIArchive>
{
public:
    // Reads the header at once; throws the archive library's exceptions when it is not valid.
    explicit PresetIArchive(std::istream& stream);
    ~PresetIArchive() override;

    using boost::archive::text_iarchive_impl<PresetIArchive>::load;
    void load(std::string& text);
    void load(boost::serialization::collection_size_type& count);
    // A number in the form the writer gives it, read without the stream's locale machinery; what the stock
    // reader refuses is refused.
    void load(float& value);

    // True the first time in this archive that a class's header (tracking level and version) is due: a reader
    // that loads a class's objects itself, without the library, reads that header then.
    bool HeaderDue(std::type_index type) { return mHeadersRead.insert(type).second; }

    friend class boost::archive::load_access;

private:
    std::size_t Remaining();
    // An unsigned count or length, read as the stock stream reading reads it.
    void ReadSize(std::size_t& value);

    std::set<std::type_index> mHeadersRead;
};
} // namespace JuceVelmoraLib
