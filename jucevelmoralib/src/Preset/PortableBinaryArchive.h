#pragma once

#include <boost/archive/archive_exception.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace JuceVelmoraLib
{
// Errors of the portable binary archive that the stock archive errors do not cover.
class PortableArchiveException : public boost::archive::archive_exception
{
public:
    enum PortableCode
    {
        incompatible_integer_size, // a count byte wider than the integer being read
        invalid_flags,             // the flags byte holds bits the format does not define
    };

    explicit PortableArchiveException(PortableCode code) noexcept : mPortableCode(code) {}
    const char* what() const noexcept override;

    PortableCode mPortableCode;
};

// The writer of the portable binary archive format: integers as a signed count byte followed by the
// low bytes of the absolute value (least significant first), 0 as the single byte 0.
class PortableBinaryWriter
{
public:
    static constexpr unsigned int kLibraryVersion = 10;

    // Writes the header: signature, library version 10 and the flags byte (flags 0).
    PortableBinaryWriter();

    void WriteInteger(int64_t value);
    void WriteUnsigned(uint64_t value);
    void WriteByte(uint8_t value);
    void WriteBytes(const char* data, std::size_t size);

    const std::string& Bytes() const { return mBytes; }

private:
    std::string mBytes;
};

// The reader of the same format over a byte string it does not own. Every failure throws
// boost::archive::archive_exception (or PortableArchiveException); nothing is allocated from a count
// read from the input.
class PortableBinaryReader
{
public:
    static constexpr unsigned int kLibraryVersion = 10;

    // Reads and checks the header (signature, library version at most 10, flags byte).
    explicit PortableBinaryReader(std::string_view bytes);
    // The reader keeps a view of the bytes: a temporary would leave it dangling.
    explicit PortableBinaryReader(std::string&&) = delete;

    // An integer of at most maxBytes value bytes.
    int64_t ReadInteger(unsigned int maxBytes);
    // An unsigned integer of at most maxBytes value bytes; a negative count wraps as a cast would.
    uint64_t ReadUnsigned(unsigned int maxBytes);
    uint8_t ReadByte();
    void ReadBytes(char* out, std::size_t size);

    std::size_t Remaining() const { return mBytes.size() - mPosition; }

private:
    uint64_t ReadMagnitude(unsigned int maxBytes, bool& negative);

    std::string_view mBytes;
    std::size_t mPosition = 0;
    unsigned int mLibraryVersion = 0;
    bool mBigEndian = false;
};
} // namespace JuceVelmoraLib
