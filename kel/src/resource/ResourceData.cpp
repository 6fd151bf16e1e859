// Resource streams: positioned reads over a descriptor or an owned NUL-terminated block, and the cached XML.
#include "resource/ResourceData.h"
#include "resource/XmlText.h"

#include "core/Log.h"
#include "win32/files.h"

#include <tinyxml.h>
#include <unzip.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace kel {

namespace {

// Pairs an extension, written without its dot, with the resource code that ResourceTypeFromName
// returns for it.
struct ExtensionCode {
    const char* extension;
    int code;
};

const ExtensionCode kExtensions[] = {
    {"mob", RESOURCE_MOB},     {"mox", RESOURCE_MOX},     {"cloud", RESOURCE_CLOUD}, {"mobsa", RESOURCE_MOBSA},
    {"moxsa", RESOURCE_MOXSA}, {"vobva", RESOURCE_VOBVA}, {"mobva", RESOURCE_MOBVA}, {"moxva", RESOURCE_MOXVA},
    {"png", RESOURCE_PNG},     {"jpg", RESOURCE_JPG},     {"tga", RESOURCE_TGA},     {"dds", RESOURCE_DDS},
    {"vsh", RESOURCE_VSH},     {"fsh", RESOURCE_FSH},     {"gsh", RESOURCE_GSH},     {"tsh", RESOURCE_TSH},
    {"wav", RESOURCE_WAV},     {"mp3", RESOURCE_MP3},     {"ogg", RESOURCE_OGG},     {"flac", RESOURCE_FLAC},
    {"ttf", RESOURCE_TTF},     {"otf", RESOURCE_OTF},
};

// Content larger than this cannot be described by the stream's signed 32-bit size plus its NUL.
constexpr long long kMaxContentSize = INT_MAX - 1;

// A 64-bit position as the stream's signed 32-bit one, or -1 when it does not fit.
int ToPosition(long long value) { return value < INT_MIN || value > INT_MAX ? -1 : static_cast<int>(value); }

} // namespace

// Looks at the text after the last dot only, and case matters: "a.b.png" is RESOURCE_PNG, but
// "a.PNG" is RESOURCE_UNKNOWN.
int ResourceTypeFromName(const char* name)
{
    if (!name)
        return RESOURCE_UNKNOWN;
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return RESOURCE_UNKNOWN;
    for (const ExtensionCode& entry : kExtensions)
        if (std::strcmp(dot + 1, entry.extension) == 0)
            return entry.code;
    return RESOURCE_UNKNOWN;
}

ResourceData::ResourceData() = default;

// Gives a resource with a name and type but no content; OpenFile returns this form when it cannot
// open the file.
ResourceData::ResourceData(const char* text) { SetName(text); }

// Takes over the descriptor. Each failing path closes it if it is valid, so the caller must not
// close it afterwards; on success it stays open until data() or the destructor closes it.
ResourceData::ResourceData(const char* text, int fileDescriptor)
{
    if (!text) {
        SetName(text);
        if (fileDescriptor >= 0)
            _close(fileDescriptor);
        return;
    }
    SetName(text);
    if (fileDescriptor < 0) {
        Log::instance().error("ResourceData::ResourceData() Invalid file descriptor for '%s'\n", name.c_str());
        return;
    }
    // Measures the size by seeking to the end, then returns to where the caller left the
    // descriptor, so reading goes on from there. A descriptor that cannot seek is refused here.
    LONGLONG current = _lseeki64(fileDescriptor, 0, 1);
    LONGLONG end = current < 0 ? -1 : _lseeki64(fileDescriptor, 0, 2);
    if (current < 0 || end < 0 || _lseeki64(fileDescriptor, current, 0) != current) {
        Log::instance().error("ResourceData::ResourceData() Can't take the size of '%s'\n", name.c_str());
        _close(fileDescriptor);
        return;
    }
    if (end > kMaxContentSize) {
        Log::instance().error("ResourceData::ResourceData() Resource '%s' is too large (%lld bytes)\n", name.c_str(),
                              static_cast<long long>(end));
        _close(fileDescriptor);
        return;
    }
    kind_ = SOURCE_FILE;
    fd_ = fileDescriptor;
    size_ = static_cast<int>(end);
}

// The caller must have made the wanted entry the current one in the package: the name serves for
// messages and the type, not for finding the entry.
ResourceData::ResourceData(const char* text, ZipHandle zip)
{
    SetName(text);
    if (!text)
        return;
    if (!zip) {
        Log::instance().error("ResourceData::ResourceData() No package for entry '%s'\n", name.c_str());
        return;
    }
    LoadZipEntry(zip);
}

// Takes over the block, also when it rejects the arguments. The block must come from malloc, as it
// is released with free, and must have room for size + 1 bytes because a NUL is written after the
// content.
ResourceData::ResourceData(const char* text, char* block, int size, int typeCode)
{
    if (!text || size < 0) {
        SetName(text);
        if (text)
            Log::instance().error("ResourceData::ResourceData() Negative size %d for '%s'\n", size, text);
        std::free(block);
        return;
    }
    // Set before SetName, which derives the type from the extension only while it is
    // RESOURCE_UNKNOWN. An explicit code thus wins over the name.
    type = typeCode;
    SetName(text);
    kind_ = SOURCE_MEMORY;
    block_ = block;
    size_ = size;
    if (block_)
        block_[size_] = '\0';
}

// Releases the descriptor, block and XML document. The package handle is left open, since it
// belongs to the caller.
ResourceData::~ResourceData()
{
    if (fd_ >= 0)
        _close(fd_);
    std::free(block_);
    delete document_;
}

void ResourceData::SetName(const char* text)
{
    if (!text) {
        Log::instance().error("ResourceData::ResourceData() Resource name can not be NULL\n");
        return;
    }
    name = text;
    if (type == RESOURCE_UNKNOWN)
        type = ResourceTypeFromName(text);
}

// Unpacks the whole current entry into memory, so later reads never touch the package. The stream
// fields are set only at the end; on failure the resource stays without content.
bool ResourceData::LoadZipEntry(ZipHandle zip)
{
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        Log::instance().error("ResourceData::ResourceData() Can't read the package entry of '%s'\n", name.c_str());
        return false;
    }
    if (info.uncompressed_size > static_cast<ZPOS64_T>(kMaxContentSize)) {
        Log::instance().error("ResourceData::ResourceData() Package entry '%s' is too large (%llu bytes)\n",
                              name.c_str(), static_cast<unsigned long long>(info.uncompressed_size));
        return false;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        Log::instance().error("ResourceData::ResourceData() Can't open the package entry of '%s'\n", name.c_str());
        return false;
    }
    const int declared = static_cast<int>(info.uncompressed_size);
    char* block = static_cast<char*>(std::malloc(static_cast<size_t>(declared) + 1));
    if (!block) {
        unzCloseCurrentFile(zip);
        Log::instance().error("ResourceData::ResourceData() Out of memory for '%s'\n", name.c_str());
        return false;
    }
    // The declared size bounds the block; an entry whose bytes disagree with its header fails the CRC at close.
    int got = 0;
    bool failed = false;
    // One call may deliver fewer bytes than asked for, so reading goes on until the declared size
    // is reached. Zero means the entry ended early and a negative value is an error; both leave
    // the loop.
    while (got < declared) {
        int n = unzReadCurrentFile(zip, block + got, static_cast<unsigned>(declared - got));
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        got += n;
    }
    // The close stands first in the condition so that it runs on every path, including after a
    // failed read. It is also what reports a CRC mismatch once all bytes were read.
    if (unzCloseCurrentFile(zip) != UNZ_OK || failed || got != declared) {
        Log::instance().error("ResourceData::ResourceData() Package entry '%s' is damaged\n", name.c_str());
        std::free(block);
        return false;
    }
    block[declared] = '\0';
    kind_ = SOURCE_ZIP;
    zip_ = zip;
    block_ = block;
    size_ = declared;
    position_ = 0;
    return true;
}

// Never returns null. On failure the caller gets a named resource without content and has to ask
// IsOpen; the object is the caller's to delete in either case.
ResourceData* ResourceData::OpenFile(const char* fileName)
{
    if (!fileName)
        return new ResourceData(nullptr);
    size_t length = std::strlen(fileName);
    if (length > platform::kMaxPathLength) {
        Log::instance().error("ResourceData::OpenFile() Resource name of %zu bytes is too long: '%.64s...'\n", length,
                              fileName);
        return new ResourceData(fileName);
    }
    // Only regular files: a folder opens on this platform but cannot be read.
    if (platform::FileSize(fileName) < 0)
        return new ResourceData(fileName);
    // Binary mode matters: line-end translation in text mode would make the bytes read disagree
    // with the measured size and with seek positions.
    int fd = _open(fileName, _O_RDONLY | _O_BINARY);
    if (fd < 0)
        return new ResourceData(fileName);
    return new ResourceData(fileName, fd);
}

// Tests the handle or block that belongs to the source kind. A memory resource of size 0 counts as
// open as long as it has a block.
bool ResourceData::IsOpen() const
{
    switch (kind_) {
    case SOURCE_FILE: return fd_ >= 0;
    case SOURCE_ZIP: return zip_ != nullptr;
    case SOURCE_MEMORY: return block_ != nullptr;
    default: return false;
    }
}

// Origins 0, 1 and 2 are the start, the current position and the end. With 100 bytes, an offset of
// -4 from origin 2 gives 96. Returns the new position, or -1 on failure.
int ResourceData::Seek(int offset, int origin)
{
    if (origin < 0 || origin > 2)
        return -1;
    if (kind_ == SOURCE_FILE) {
        // A file keeps its position in the descriptor; position_ is used only once the content is
        // in memory.
        LONGLONG result = _lseeki64(fd_, offset, origin);
        return result < 0 ? -1 : ToPosition(result);
    }
    if (kind_ != SOURCE_MEMORY && kind_ != SOURCE_ZIP)
        return -1;
    long long base = origin == 0 ? 0 : origin == 1 ? position_ : size_;
    // Memory positions are not bounded here; a read from outside the block is refused.
    long long target = base + offset;
    // The sum is made in 64 bits, so a large offset added to a large position is caught here and
    // does not wrap around.
    if (target < INT_MIN || target > INT_MAX)
        return -1;
    position_ = static_cast<int>(target);
    return position_;
}

int ResourceData::Tell()
{
    switch (kind_) {
    case SOURCE_FILE: {
        LONGLONG result = _lseeki64(fd_, 0, 1);
        return result < 0 ? -1 : ToPosition(result);
    }
    case SOURCE_ZIP:
    case SOURCE_MEMORY: return position_;
    default: return -1;
    }
}

// Serves both in-memory kinds. At position 8 of 10 bytes, a request for 4 fails and stays at 8
// when wholeOnly is set; without it, 2 bytes are copied and the position becomes 10.
int ResourceData::ReadFromBlock(void* buffer, int count, bool wholeOnly)
{
    if (!buffer || !block_) {
        Log::instance().error("ResourceData::Read() Destination or source buffer is NULL in '%s'\n", name.c_str());
        return -1;
    }
    // Bytes after the position: 0 to size inside the block, negative past its end.
    const long long left = static_cast<long long>(size_) - position_;
    // A count of -1 asks for all that is left. If the position lies outside the block, the count
    // stays -1 and the next check rejects it.
    if (count == -1)
        count = left < 0 || position_ < 0 ? -1 : static_cast<int>(left);
    if (count < 0 || position_ < 0 || (wholeOnly && count > left)) {
        Log::instance().error("ResourceData::Read() Buffer overflow in '%s'\n", name.c_str());
        return -1;
    }
    // Reached with too large a count only when wholeOnly is off. A position past the end then
    // gives 0, as at the end of a file.
    if (count > left)
        count = left > 0 ? static_cast<int>(left) : 0;
    if (count == 0)
        return 0;
    std::memcpy(buffer, block_ + position_, static_cast<size_t>(count));
    position_ += count;
    return count;
}

// Returns the number of bytes delivered, or -1. A count of -1 means the rest of the content; lower
// values are errors. File and package reads may come up short, so callers compare the result with
// what they asked for.
int ResourceData::Read(void* buffer, int count)
{
    if (count < -1) {
        Log::instance().error("ResourceData::Read() Invalid byte count %d in '%s'\n", count, name.c_str());
        return -1;
    }
    switch (kind_) {
    case SOURCE_FILE:
        if (!buffer) {
            Log::instance().error("ResourceData::Read() Destination or source buffer is NULL in '%s'\n", name.c_str());
            return -1;
        }
        // For -1 the full size is requested even from a later position, and the system returns
        // what remains. The buffer should therefore have room for the whole size.
        return _read(fd_, buffer, static_cast<unsigned>(count == -1 ? size_ : count));
    case SOURCE_MEMORY: return ReadFromBlock(buffer, count, true);
    // An entry reads like a file: a read at the end gives the bytes that are left.
    case SOURCE_ZIP: return ReadFromBlock(buffer, count, false);
    default: return -1;
    }
}

// Like its wider siblings, sets the value to 0 on failure, so no caller sees an uninitialized or
// half-filled number.
bool ResourceData::ReadUInt8(uint8_t& value)
{
    if (Read(&value, 1) == 1)
        return true;
    value = 0;
    return false;
}

// The bytes go into the value in stream order without swapping: 34 12 reads as 0x1234 on a
// little-endian machine.
bool ResourceData::ReadUInt16(uint16_t& value)
{
    if (Read(&value, 2) == 2)
        return true;
    value = 0;
    return false;
}

bool ResourceData::ReadUInt32(uint32_t& value)
{
    if (Read(&value, 4) == 4)
        return true;
    value = 0;
    return false;
}

// Succeeds only when all bytes arrive. On failure just the first byte is cleared, enough to make
// the buffer an empty C string; the bytes after it may hold part of the data.
bool ResourceData::ReadBytes(void* buffer, int count)
{
    if (count < 0 || !buffer)
        return false;
    if (Read(buffer, count) == count)
        return true;
    if (count > 0)
        static_cast<char*>(buffer)[0] = 0;
    return false;
}

// Expects a 32-bit length followed by that many bytes without a terminator. A zero or negative
// length succeeds and leaves the target as it was, so callers wanting an empty string must clear
// it first.
bool ResourceData::ReadString(std::string& target)
{
    uint32_t raw;
    if (!ReadUInt32(raw))
        return false;
    int32_t length = static_cast<int32_t>(raw);
    if (length <= 0)
        return true;
    // The length is compared with what is left before any memory is taken for it. An unknown
    // position counts as nothing left, so the string is refused.
    int position = Tell();
    long long left = position < 0 ? 0 : static_cast<long long>(size_) - position;
    if (length > left) {
        Log::instance().error("ResourceData::ReadString() String of %d bytes passes the end of '%s'\n", length,
                              name.c_str());
        return false;
    }
    // Read into a separate string and swapped in at the end, so a failed read keeps the target's
    // old text.
    std::string body(static_cast<size_t>(length), '\0');
    if (!ReadBytes(&body[0], length))
        return false;
    target.swap(body);
    return true;
}

// Returns the whole content, NUL-terminated, whatever the read position. A file resource is turned
// into a memory one for good: its descriptor is closed, and later reads past the end fail instead
// of coming up short. The block stays owned by this object, so callers must not free it.
char* ResourceData::data()
{
    switch (kind_) {
    case SOURCE_FILE: {
        char* block = static_cast<char*>(std::malloc(static_cast<size_t>(size_) + 1));
        if (!block) {
            Log::instance().error("ResourceData::data() Out of memory for '%s'\n", name.c_str());
            return nullptr;
        }
        // Saved before the seek to the start, so that reading can continue at the same place after
        // the switch to memory.
        LONGLONG remembered = _lseeki64(fd_, 0, 1);
        int got = 0;
        if (_lseeki64(fd_, 0, 0) == 0) {
            while (got < size_) {
                int n = _read(fd_, block + got, static_cast<unsigned>(size_ - got));
                if (n <= 0)
                    break;
                got += n;
            }
        }
        // A file that shrank since it was opened: the content is what could be read, never stale bytes.
        if (got != size_)
            Log::instance().error(
                "ResourceData::data() Resource reading errror. '%s' is shorter than when it was opened\n",
                name.c_str());
        block[got] = '\0';
        _close(fd_);
        fd_ = -1;
        kind_ = SOURCE_MEMORY;
        block_ = block;
        size_ = got;
        position_ = remembered < 0 ? 0 : ToPosition(remembered);
        return block_;
    }
    case SOURCE_MEMORY:
    case SOURCE_ZIP:
        // Puts the terminator back in case a caller wrote over it through the pointer from an
        // earlier call.
        if (block_)
            block_[size_] = '\0';
        return block_;
    default: return nullptr;
    }
}

// Copies a range into a new resource that does not depend on this one; the caller deletes it. A
// length of -1 runs to the end: offset 40 of 100 bytes gives 60. On failure the result has a name
// but no content, and is never null.
ResourceData* ResourceData::CreateSubData(int offset, int length, int typeCode)
{
    // Has to come before the range check: loading a file that has shrunk lowers size_, and the
    // limits must match the bytes really held.
    const char* content = data();
    long long start = offset;
    long long count = length == -1 ? static_cast<long long>(size_) - start : length;
    if (!content || start < 0 || count < 0 || start + count > size_) {
        if (content)
            Log::instance().error("ResourceData::CreateSubData() Range %d, %d lies outside the %d bytes of '%s'\n",
                                  offset, length, size_, name.c_str());
        return new ResourceData(name.c_str());
    }
    char* block = static_cast<char*>(std::malloc(static_cast<size_t>(count) + 1));
    if (!block) {
        Log::instance().error("ResourceData::CreateSubData() Out of memory for '%s'\n", name.c_str());
        return new ResourceData(name.c_str());
    }
    std::memcpy(block, content + start, static_cast<size_t>(count));
    // The copy keeps this resource's name, so passing RESOURCE_UNKNOWN as the type lets the name's
    // extension decide.
    return new ResourceData(name.c_str(), block, static_cast<int>(count), typeCode);
}

// Parses on the first call and then returns the top of the element stack: the root, or the element
// pushed last. The elements belong to document_ and die with this resource. A failure is
// remembered, so later calls return null without parsing or logging again.
TiXmlElement* ResourceData::GetXML()
{
    if (!document_ && !xmlFailed_) {
        // This is a TinyXML setting for the whole process, not for one document, and it has to be
        // in place before parsing.
        TiXmlBase::SetCondenseWhiteSpace(true);
        const char* text = data();
        document_ = new TiXmlDocument();
        if (!ParseXmlText(*document_, text, TIXML_ENCODING_UNKNOWN)) {
            Log::instance().error("ResourceData::GetXML() XML of '%s' is nested deeper than %d elements\n",
                                  name.c_str(), kMaxXmlDepth);
            delete document_;
            document_ = nullptr;
            xmlFailed_ = true;
            return nullptr;
        }
        if (document_->Error()) {
            Log::instance().error("%s:%i %s\n", name.c_str(), document_->ErrorRow(), document_->ErrorDesc());
            xmlFailed_ = true;
            return nullptr;
        }
        // A document without a root element leaves the stack empty. Calls then return null, and
        // since document_ is set, the text is not parsed again.
        if (TiXmlElement* root = document_->FirstChildElement())
            elements_.push_back(root);
    }
    if (xmlFailed_ || elements_.empty())
        return nullptr;
    return elements_.back();
}

// Parses first if needed, so that the root lies at the bottom of the stack and the pushed element
// above it. Only the pointer is kept; the element must outlive its time on the stack. Null is
// ignored.
void ResourceData::PushXMLElement(TiXmlElement* element)
{
    if (!document_)
        GetXML();
    if (element && !xmlFailed_)
        elements_.push_back(element);
}

// The bottom element is never removed, so one pop too many still leaves GetXML with the root to
// return.
void ResourceData::PopXMLElement()
{
    if (elements_.size() > 1)
        elements_.pop_back();
}

// A range test that depends on the numeric order of the codes: one inserted between RESOURCE_MOBSA
// and RESOURCE_MOXVA counts as an animation too.
bool ResourceData::isAnimation() const { return type >= RESOURCE_MOBSA && type <= RESOURCE_MOXVA; }

} // namespace kel
