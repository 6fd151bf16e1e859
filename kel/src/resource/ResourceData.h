// The one readable stream every loader reads content through: a file, a zip package entry or a memory block.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace kel {

// Type code of content, taken from the name's extension (exact, case-sensitive); 0 when unknown.
enum ResourceType {
    RESOURCE_UNKNOWN = 0,
    RESOURCE_MOB = 1,
    RESOURCE_MOX = 2,
    RESOURCE_CLOUD = 3,
    RESOURCE_MOBSA = 10,
    RESOURCE_MOXSA = 11,
    RESOURCE_VOBVA = 12,
    RESOURCE_MOBVA = 13,
    RESOURCE_MOXVA = 14,
    RESOURCE_PNG = 20,
    RESOURCE_JPG = 21,
    RESOURCE_TGA = 22,
    RESOURCE_DDS = 23,
    RESOURCE_VSH = 30,
    RESOURCE_FSH = 31,
    RESOURCE_GSH = 32,
    RESOURCE_TSH = 33,
    RESOURCE_WAV = 40,
    RESOURCE_MP3 = 41,
    RESOURCE_OGG = 42,
    RESOURCE_FLAC = 43,
    RESOURCE_TTF = 50,
    RESOURCE_OTF = 51,
};

enum ResourceSourceKind {
    SOURCE_NONE = 0,
    SOURCE_FILE = 1,
    SOURCE_ZIP = 2,
    SOURCE_MEMORY = 3,
};

// minizip's unzFile, positioned on the entry to read.
typedef void* ZipHandle;

// Type code of a name by the text after its last '.'.
int ResourceTypeFromName(const char* name);

class ResourceData {
public:
    ResourceData();
    // An empty stream (kind none) that only carries a name.
    explicit ResourceData(const char* name);
    // Takes an open descriptor (read-only, binary); the stream closes it.
    ResourceData(const char* name, int fileDescriptor);
    // Reads the entry the handle is positioned on into memory at once and closes the entry again, so
    // streams of one package never fight over its single current entry. The handle stays the caller's.
    ResourceData(const char* name, ZipHandle zip);
    // Takes ownership of a malloc'ed block of size + 1 bytes (the last one is set to NUL); type 0 means
    // "from the extension".
    ResourceData(const char* name, char* block, int size, int type);
    ~ResourceData();

    ResourceData(const ResourceData&) = delete;
    ResourceData& operator=(const ResourceData&) = delete;

    // Opens a file by name (either slash, any letter case) as a file stream. Never null: a missing or
    // refused file gives an empty stream; an over-long name is refused with a log entry.
    static ResourceData* OpenFile(const char* name);

    bool IsOpen() const;
    // origin 0 from the start, 1 from the current position, 2 from the end; the new position or -1.
    int Seek(int offset, int origin);
    int Tell();
    // count -1 reads the rest. Memory streams refuse a read that would pass the end, whole.
    int Read(void* buffer, int count);
    bool ReadUInt8(uint8_t& value);
    bool ReadUInt16(uint16_t& value);
    bool ReadUInt32(uint32_t& value);
    bool ReadBytes(void* buffer, int count);
    // A signed 32-bit length, then that many bytes; a length of 0 or less leaves target unchanged.
    bool ReadString(std::string& target);

    // The whole content followed by a NUL byte; null for a stream without a source.
    char* data();

    // A memory copy of [offset, offset + length) (length -1: to the end); an empty stream with the same
    // name when the range does not lie inside the content. The caller owns the result.
    ResourceData* CreateSubData(int offset, int length, int type);

    // The current XML element, parsing the content on the first call; null after a parse error.
    TiXmlElement* GetXML();
    void PushXMLElement(TiXmlElement* element);
    void PopXMLElement();

    bool isAnimation() const;

    int GetSize() const { return size_; }
    int GetSourceKind() const { return kind_; }
    const char* GetName() const { return name.c_str(); }

    // Read directly by callers: the content manager keys entries by name, loaders switch on type.
    int type = 0;
    std::string name;

private:
    void SetName(const char* text);
    bool LoadZipEntry(ZipHandle zip);
    int ReadFromBlock(void* buffer, int count, bool wholeOnly);

    int kind_ = SOURCE_NONE;
    ZipHandle zip_ = nullptr;
    int fd_ = -1;
    int size_ = 0;
    char* block_ = nullptr;
    int position_ = 0;
    TiXmlDocument* document_ = nullptr;
    bool xmlFailed_ = false;
    std::deque<TiXmlElement*> elements_;
};

// Closes and frees a resource opened by ContentManager::FindResource; null is ignored.
inline void ReleaseResourceData(ResourceData* data) { delete data; }

} // namespace kel
