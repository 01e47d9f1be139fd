#include "jucevelmoralib/src/Preset/PortableBinaryArchive.h"

namespace JuceVelmoraLib
{
namespace
{
constexpr std::string_view kSignature = "serialization::archive";
constexpr uint8_t kEndianBig = 0x40;    // flag 0x4000 shifted right by 8
constexpr uint8_t kEndianLittle = 0x80; // flag 0x8000 shifted right by 8

using boost::archive::archive_exception;
} // namespace

const char* PortableArchiveException::what() const noexcept
{
    switch (mPortableCode)
    {
    case incompatible_integer_size: return "integer cannot be represented";
    case invalid_flags: return "invalid flags";
    }
    return "unknown portable archive error";
}

PortableBinaryWriter::PortableBinaryWriter()
{
    WriteUnsigned(kSignature.size());
    WriteBytes(kSignature.data(), kSignature.size());
    WriteUnsigned(kLibraryVersion);
    WriteByte(0);
}

void PortableBinaryWriter::WriteInteger(int64_t value)
{
    if (value >= 0)
    {
        WriteUnsigned(static_cast<uint64_t>(value));
        return;
    }
    uint64_t magnitude = 0 - static_cast<uint64_t>(value);
    int count = 0;
    char bytes[8];
    for (; magnitude != 0; magnitude >>= 8)
        bytes[count++] = static_cast<char>(magnitude & 0xFF);
    WriteByte(static_cast<uint8_t>(static_cast<int8_t>(-count)));
    WriteBytes(bytes, static_cast<std::size_t>(count));
}

void PortableBinaryWriter::WriteUnsigned(uint64_t value)
{
    int count = 0;
    char bytes[8];
    for (; value != 0; value >>= 8)
        bytes[count++] = static_cast<char>(value & 0xFF);
    WriteByte(static_cast<uint8_t>(count));
    WriteBytes(bytes, static_cast<std::size_t>(count));
}

void PortableBinaryWriter::WriteByte(uint8_t value)
{
    mBytes.push_back(static_cast<char>(value));
}

void PortableBinaryWriter::WriteBytes(const char* data, std::size_t size)
{
    mBytes.append(data, size);
}

PortableBinaryReader::PortableBinaryReader(std::string_view bytes) : mBytes(bytes)
{
    const uint64_t signatureLength = ReadUnsigned(8);
    if (signatureLength > Remaining())
        throw archive_exception(archive_exception::input_stream_error);
    if (mBytes.substr(mPosition, static_cast<std::size_t>(signatureLength)) != kSignature)
        throw archive_exception(archive_exception::invalid_signature);
    mPosition += static_cast<std::size_t>(signatureLength);

    const int64_t version = ReadInteger(2);
    if (version < 0 || version > static_cast<int64_t>(kLibraryVersion))
        throw archive_exception(archive_exception::unsupported_version);
    mLibraryVersion = static_cast<unsigned int>(version);

    const uint8_t flags = ReadByte();
    if ((flags & ~(kEndianBig | kEndianLittle)) != 0 || flags == (kEndianBig | kEndianLittle))
        throw PortableArchiveException(PortableArchiveException::invalid_flags);
    mBigEndian = (flags & kEndianBig) != 0;
}

uint64_t PortableBinaryReader::ReadMagnitude(unsigned int maxBytes, bool& negative)
{
    const int8_t count = static_cast<int8_t>(ReadByte());
    negative = count < 0;
    const unsigned int size = negative ? static_cast<unsigned int>(-count) : static_cast<unsigned int>(count);
    if (size > maxBytes)
        throw PortableArchiveException(PortableArchiveException::incompatible_integer_size);
    if (size > Remaining())
        throw archive_exception(archive_exception::input_stream_error);
    uint64_t magnitude = 0;
    for (unsigned int i = 0; i < size; ++i)
    {
        const unsigned int index = mBigEndian ? size - 1 - i : i;
        magnitude |= static_cast<uint64_t>(static_cast<uint8_t>(mBytes[mPosition + index])) << (8 * i);
    }
    mPosition += size;
    return magnitude;
}

int64_t PortableBinaryReader::ReadInteger(unsigned int maxBytes)
{
    bool negative = false;
    const uint64_t magnitude = ReadMagnitude(maxBytes, negative);
    return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

uint64_t PortableBinaryReader::ReadUnsigned(unsigned int maxBytes)
{
    bool negative = false;
    const uint64_t magnitude = ReadMagnitude(maxBytes, negative);
    return negative ? 0 - magnitude : magnitude;
}

uint8_t PortableBinaryReader::ReadByte()
{
    if (Remaining() < 1)
        throw archive_exception(archive_exception::input_stream_error);
    return static_cast<uint8_t>(mBytes[mPosition++]);
}

void PortableBinaryReader::ReadBytes(char* out, std::size_t size)
{
    if (size > Remaining())
        throw archive_exception(archive_exception::input_stream_error);
    mBytes.copy(out, size, mPosition);
    mPosition += size;
}
} // namespace JuceVelmoraLib
