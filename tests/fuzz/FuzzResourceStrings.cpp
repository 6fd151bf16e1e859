// libFuzzer target: string, number and range reads of a memory stream, steered by the content itself.
#include "FuzzSupport.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

namespace {

void ReadStrings(kel::ResourceData& stream)
{
    std::string text;
    for (int i = 0; i < 1000 && stream.ReadString(text); ++i)
        fuzz::Require(stream.Tell() <= stream.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto stream = fuzz::MemoryStream("fuzz.bin", data, size);
    ReadStrings(*stream);

    // The first two numbers as a sub-range: inside the content or an empty stream, never outside.
    stream->Seek(0, 0);
    uint32_t offset = 0, length = 0;
    if (stream->ReadUInt32(offset) && stream->ReadUInt32(length)) {
        std::unique_ptr<kel::ResourceData> sub(
            stream->CreateSubData(static_cast<int>(offset), static_cast<int>(length), 0));
        fuzz::Require(!sub->IsOpen() || static_cast<size_t>(sub->GetSize()) <= size);
        ReadStrings(*sub);
    }

    // A walk of reads and seeks chosen by the bytes read.
    std::vector<char> buffer(size + 1);
    stream->Seek(0, 0);
    for (int step = 0; step < 2000; ++step) {
        uint8_t op = 0, count = 0;
        uint16_t u16 = 0;
        uint32_t u32 = 0;
        std::string text;
        if (!stream->ReadUInt8(op))
            break;
        switch (op % 7) {
        case 0: stream->ReadUInt16(u16); break;
        case 1: stream->ReadUInt32(u32); break;
        case 2:
            if (stream->ReadUInt8(count))
                stream->ReadBytes(buffer.data(), count < buffer.size() ? count : 0);
            break;
        case 3:
            if (stream->ReadUInt32(u32))
                stream->Seek(static_cast<int>(u32), op & 0x80 ? 1 : 0);
            break;
        case 4: stream->Read(buffer.data(), -1); break;
        case 5: stream->ReadString(text); break;
        default: stream->Read(buffer.data(), static_cast<int>(op) - 200); break;
        }
    }
    fuzz::Require(std::string(stream->data(), stream->GetSize()) == std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
