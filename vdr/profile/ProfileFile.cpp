// Profile buffer, file image and cipher: AES-256 and SHA-256 from nettle, MurmurHash3 checksum.
#include "profile/ProfileFile.h"

#include "core/Log.h"
#include "core/MurmurHash3.h"
#include "profile/BuildSerial.h"
#include "win32/durable.h"
#include "win32/files.h"

#include <nettle/aes.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#ifndef VDR_PROFILE_KEY
#error "VDR_PROFILE_KEY is set by the build"
#endif

namespace vdr {

// The string is built on the first call and lives until the program ends, so the returned
// reference may be kept. ProfileFile's constructor takes it as its default key.
const std::string& ProfileKeyString()
{
    static const std::string key = VDR_PROFILE_KEY;
    return key;
}

namespace {

// Shifts fix the byte order whatever the host's is: 0x01020304 is stored as 04 03 02 01.
void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Each byte is widened to uint32_t before its shift. A plain uint8_t would be promoted to signed
// int, where a top byte of 0x80 or more shifted by 24 does not fit.
uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The block comes zeroed from calloc and has to stay in the C allocator's family, because write()
// grows it with realloc and the destructor releases it with free.
uint8_t* Reserve(int size)
{
    // A zero-sized area still gets a byte, so data is never null.
    auto* bytes = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size > 0 ? size : 1), 1));
    if (!bytes)
        throw std::bad_alloc();
    return bytes;
}

} // namespace

// ---- ProfileBuffer ----

ProfileBuffer::ProfileBuffer() : data(Reserve(kStep)), position(0), capacity(kStep) {}

ProfileBuffer::~ProfileBuffer() { std::free(data); }

void ProfileBuffer::reset()
{
    std::free(data);
    data = Reserve(kStep);
    position = 0;
    capacity = kStep;
}

// The new block is filled before the old one is freed, so bytes may point into this buffer's own
// data, and a failed allocation leaves the old content in place.
void ProfileBuffer::assign(const uint8_t* bytes, int size)
{
    uint8_t* fresh = Reserve(size);
    if (size > 0)
        std::memcpy(fresh, bytes, static_cast<size_t>(size));
    std::free(data);
    data = fresh;
    position = 0;
    // With the capacity set to the exact size, read() stops at the end of the content. After
    // assigning 100 bytes, a u32 read at position 98 fails instead of returning padding.
    capacity = size;
}

void ProfileBuffer::write(const void* source, int n)
{
    if (n <= 0)
        return;
    // Growth starts when the data would exactly fill the buffer, not only when it would overflow:
    // at position 1020 of 1024, four bytes give 1024 >= 1024 and the capacity becomes 2048. The
    // sums are made in 64 bits so that a large position cannot overflow them.
    if (static_cast<int64_t>(position) + n >= capacity) {
        int64_t grown = capacity;
        while (static_cast<int64_t>(position) + n >= grown)
            grown += kStep;
        // The capacity is an int32_t, so a larger size is refused before anything is reallocated;
        // position and content are then unchanged.
        if (grown > INT32_MAX)
            throw std::bad_alloc();
        auto* bigger = static_cast<uint8_t*>(std::realloc(data, static_cast<size_t>(grown)));
        if (!bigger)
            throw std::bad_alloc();
        // The pointer is replaced only after the null test, since a failed realloc leaves the old
        // block valid and still owned by data.
        data = bigger;
        capacity = static_cast<int32_t>(grown);
    }
    std::memcpy(data + position, source, static_cast<size_t>(n));
    position += n;
}

int ProfileBuffer::read(void* destination, int n)
{
    // The limit is the capacity, not the number of bytes written. On a buffer filled by write() a
    // read can therefore reach unused space; the exact end is known only after assign().
    if (n < 0 || static_cast<int64_t>(position) + n > capacity)
        return -1;
    if (n > 0)
        std::memcpy(destination, data + position, static_cast<size_t>(n));
    position += n;
    return n;
}

void ProfileBuffer::writeU16(uint16_t v)
{
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    write(b, 2);
}

void ProfileBuffer::writeU32(uint32_t v)
{
    uint8_t b[4];
    PutU32(b, v);
    write(b, 4);
}

void ProfileBuffer::writeF32(float v)
{
    // Copying the bit pattern keeps the value exact, including NaNs and negative zero; readF32
    // does the reverse.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    writeU32(bits);
}

// On failure v keeps its value, as in the other number readers. Callers rely on this by setting a
// default before the call.
int ProfileBuffer::readU16(uint16_t& v)
{
    uint8_t b[2];
    if (read(b, 2) < 0)
        return -1;
    v = static_cast<uint16_t>(b[0] | b[1] << 8);
    return 2;
}

int ProfileBuffer::readU32(uint32_t& v)
{
    uint8_t b[4];
    if (read(b, 4) < 0)
        return -1;
    v = GetU32(b);
    return 4;
}

int ProfileBuffer::readI32(int32_t& v)
{
    uint32_t u;
    if (readU32(u) < 0)
        return -1;
    v = static_cast<int32_t>(u);
    return 4;
}

int ProfileBuffer::readF32(float& v)
{
    uint32_t u;
    if (readU32(u) < 0)
        return -1;
    std::memcpy(&v, &u, 4);
    return 4;
}

void ProfileBuffer::writeString(const std::string& text)
{
    uint16_t length = static_cast<uint16_t>(text.size());
    writeU16(length);
    // The length word is taken as signed here and in readString. A size of 40000 becomes -25536,
    // so no bytes follow the word, and the reader takes such a length as an empty text.
    int16_t count = static_cast<int16_t>(length);
    if (count > 0)
        write(text.data(), count);
}

// The length word counts UTF-16 units, not bytes, so three characters of one unit each are stored
// as the word 3 and six bytes. Each unit is split by hand to get its low byte first on any host.
void ProfileBuffer::writeWString(const std::u16string& text)
{
    uint16_t length = static_cast<uint16_t>(text.size());
    writeU16(length);
    int16_t count = static_cast<int16_t>(length);
    if (count <= 0)
        return;
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(text[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    write(bytes.data(), static_cast<int>(bytes.size()));
}

void ProfileBuffer::readString(std::string& text)
{
    uint16_t raw = 0;
    // A failed read leaves raw at 0, which ends in an empty text below.
    readU16(raw);
    int16_t length = static_cast<int16_t>(raw);
    if (length <= 0) {
        text.clear();
        return;
    }
    std::string bytes(static_cast<size_t>(length), '\0');
    // Bytes that run past the end leave an empty text rather than a made-up one.
    if (read(&bytes[0], length) < 0)
        text.clear();
    else
        text = std::move(bytes);
}

void ProfileBuffer::readWString(std::u16string& text)
{
    uint16_t raw = 0;
    readU16(raw);
    int16_t count = static_cast<int16_t>(raw);
    if (count <= 0) {
        text.clear();
        return;
    }
    // Unlike readString, a text whose bytes run past the end keeps its promised length, filled
    // with U+00FF. The read position then stays just behind the length word.
    std::u16string units(static_cast<size_t>(count), u'\u00FF');
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
    if (read(bytes.data(), static_cast<int>(bytes.size())) >= 0) {
        for (int i = 0; i < count; ++i)
            units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    text = std::move(units);
}

// ---- ProfileHeader ----

void ProfileHeader::init()
{
    magic[0] = 'v';
    magic[1] = 'd';
    magic[2] = 'r';
    magic[3] = 0;
    one = 1;
    zero = 0;
    two = 2;
    // The serial is stored with the file but does not decide whether it loads: checkMagic looks at
    // the four magic bytes alone.
    serial = GetBuildSerial();
    twoAgain = 2;
}

// Fields go out one by one at fixed offsets, so the file layout depends neither on the struct's
// padding nor on the host's byte order. fromBytes must use the same offsets.
void ProfileHeader::toBytes(uint8_t out[24]) const
{
    std::memcpy(out, magic, 4);
    PutU32(out + 4, one);
    PutU32(out + 8, zero);
    PutU32(out + 12, two);
    PutU32(out + 16, serial);
    PutU32(out + 20, twoAgain);
}

void ProfileHeader::fromBytes(const uint8_t in[24])
{
    std::memcpy(magic, in, 4);
    one = GetU32(in + 4);
    zero = GetU32(in + 8);
    two = GetU32(in + 12);
    serial = GetU32(in + 16);
    twoAgain = GetU32(in + 20);
}

// ---- ProfileCipher ----

namespace ProfileCipher {

void deriveKey(const std::string& keyString, uint8_t key[32])
{
    std::memset(key, 0, 32);
    for (int round = 0; round < 12; ++round) {
        sha256_ctx context;
        sha256_init(&context);
        // The previous digest goes in before the key string, and key is overwritten only once both
        // have been hashed, so one array can serve as input and output. Changing this order or the
        // number of rounds makes existing files undecipherable.
        sha256_update(&context, 32, key);
        sha256_update(&context, keyString.size(), reinterpret_cast<const uint8_t*>(keyString.data()));
        sha256_digest(&context, 32, key);
    }
}

void encrypt(ProfileBuffer& buffer, const std::string& keyString)
{
    uint8_t key[32];
    deriveKey(keyString, key);
    aes256_ctx context;
    aes256_set_encrypt_key(&context, key);

    // Only the bytes up to position belong to the body. A body of 20 bytes gives 2 blocks, 32
    // padded bytes and an area of 40 bytes with the two leading words.
    uint32_t length = static_cast<uint32_t>(buffer.position);
    uint32_t blocks = (length + 15) / 16;
    size_t padded = static_cast<size_t>(blocks) * 16;
    // The capacity always lies beyond position, but the pad bytes are zeroed here, not taken from it.
    std::vector<uint8_t> plain(padded, 0);
    if (length > 0)
        std::memcpy(plain.data(), buffer.data, length);
    std::vector<uint8_t> area(8 + padded);
    PutU32(area.data(), length);
    PutU32(area.data() + 4, blocks);
    if (padded > 0)
        aes256_encrypt(&context, padded, area.data() + 8, plain.data());
    buffer.assign(area.data(), static_cast<int>(area.size()));
    // assign() rewinds to 0, but ProfileFile::write takes the position as the number of enciphered
    // bytes, so it is moved to the end.
    buffer.position = buffer.capacity;
}

bool decrypt(ProfileBuffer& buffer, const std::string& keyString)
{
    if (buffer.capacity < 8)
        return false;
    uint32_t length = GetU32(buffer.data);
    uint32_t blocks = GetU32(buffer.data + 4);
    // The product needs 64 bits: 0x10000000 blocks times 16 would wrap to 0 in 32 bits and pass
    // the size test below.
    uint64_t padded = static_cast<uint64_t>(blocks) * 16;
    if (8 + padded > static_cast<uint64_t>(buffer.capacity))
        return false;

    uint8_t key[32];
    deriveKey(keyString, key);
    aes256_ctx context;
    aes256_set_decrypt_key(&context, key);
    std::vector<uint8_t> plain(static_cast<size_t>(padded));
    if (padded > 0)
        aes256_decrypt(&context, static_cast<size_t>(padded), plain.data(), buffer.data + 8);
    // Reads end at L: the pad bytes of the last block were never written as body, and a body that ends inside a
    // field must not have the field read from them. An L past the blocks only claims more than there is.
    buffer.assign(plain.data(), static_cast<int>(std::min<uint64_t>(length, padded)));
    return true;
}

} // namespace ProfileCipher

// ---- ProfileFile ----

ProfileFile::ProfileFile(const std::string& key) : keyString(key) { header.init(); }

void ProfileFile::initBuffer() { body.reset(); }

void ProfileFile::resetBuffer() { body.reset(); }

bool ProfileFile::checkMagic(const ProfileHeader& h)
{
    return h.magic[0] == 'v' && h.magic[1] == 'd' && h.magic[2] == 'r' && h.magic[3] == 0;
}

// The call uses up the body: it is enciphered in place and then reset whether or not the file gets
// written. Another write needs the body filled again.
bool ProfileFile::write(const std::string& path, int* error)
{
    ProfileCipher::encrypt(body, keyString);
    std::vector<uint8_t> file(24 + static_cast<size_t>(body.position) + 4);
    header.toBytes(file.data());
    std::memcpy(file.data() + 24, body.data, static_cast<size_t>(body.position));
    // The checksum covers the header and the enciphered body, and its own four bytes at the end
    // are left out. read() has to hash the same range.
    uint32_t checksum = 0;
    MurmurHash3_x86_32(file.data(), static_cast<int>(file.size() - 4), 0, &checksum);
    PutU32(file.data() + file.size() - 4, checksum);
    resetBuffer();

    int cause = 0;
    if (!platform::WriteFileAtomically(path.c_str(), file.data(), file.size(), &cause)) {
        kel::Log::instance().error("Profile '%s' could not be written: %s\n", path.c_str(),
                                   platform::ErrorText(cause).c_str());
        if (error)
            *error = cause;
        return false;
    }
    // The file is complete either way; a folder that cannot be flushed only weakens the power-cut case.
    if (!platform::SyncFolderOf(path.c_str()))
        kel::Log::instance().warning("Profile '%s' folder could not be flushed\n", path.c_str());
    return true;
}

// The tests run from cheap to costly: size, checksum, block count, then magic. Header and body are
// assigned only after all have passed, so a failed read leaves both as they were.
bool ProfileFile::read(const std::string& path)
{
    kel::Log& log = kel::Log::instance();
    long long size = platform::FileSize(path.c_str());
    if (size < 0) {
        log.warning("Profile '%s' could not be opened\n", path.c_str());
        return false;
    }
    if (size == 0)
        return false;
    // The limit is tested before the vector is allocated, and it also keeps the later casts of the
    // size to int in range.
    if (size > kMaxFileSize) {
        log.error("Profile '%s' is larger than 1 MiB\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> file(static_cast<size_t>(size));
    FILE* stream = platform::OpenFile(path.c_str(), "rb");
    if (!stream) {
        log.warning("Profile '%s' could not be opened\n", path.c_str());
        return false;
    }
    size_t got = std::fread(file.data(), 1, file.size(), stream);
    std::fclose(stream);
    if (got != file.size()) {
        log.error("Profile '%s' could not be read\n", path.c_str());
        return false;
    }
    // The smallest file has the header, L, n and the checksum: 36 bytes.
    if (file.size() < 36) {
        log.error("Profile '%s' is corrupted\n", path.c_str());
        return false;
    }
    uint32_t checksum = 0;
    MurmurHash3_x86_32(file.data(), static_cast<int>(file.size() - 4), 0, &checksum);
    if (checksum != GetU32(file.data() + file.size() - 4)) {
        log.error("Profile '%s' is corrupted\n", path.c_str());
        return false;
    }
    ProfileHeader read{};
    read.fromBytes(file.data());
    ProfileBuffer enciphered;
    // The 28 bytes left out are the 24 of the header and the 4 of the checksum. A 36-byte file
    // leaves 8, the least that decrypt accepts.
    enciphered.assign(file.data() + 24, static_cast<int>(file.size() - 28));
    if (!ProfileCipher::decrypt(enciphered, keyString)) {
        log.error("Profile '%s' is corrupted\n", path.c_str());
        return false;
    }
    if (!checkMagic(read)) {
        log.error("Profile version '%s' is incorrect\n", path.c_str());
        return false;
    }
    header = read;
    // The capacity is the deciphered length, so the body's readers end where the stored body ends.
    body.assign(enciphered.data, enciphered.capacity);
    return true;
}

} // namespace vdr
