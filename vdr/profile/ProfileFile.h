// The profile byte buffer, the enciphered and checksummed profile file image, and its cipher.
#pragma once

#include <cstdint>
#include <string>

namespace vdr {

// The configured profile key string (32 hexadecimal characters, a build setting).
const std::string& ProfileKeyString();

// Growing little-endian byte buffer: writes append, reads consume and never pass the capacity.
class ProfileBuffer {
public:
    enum { kStep = 1024 };

    ProfileBuffer();
    ~ProfileBuffer();
    ProfileBuffer(const ProfileBuffer&) = delete;
    ProfileBuffer& operator=(const ProfileBuffer&) = delete;

    // Appends n bytes, growing by whole steps while position + n reaches the capacity.
    void write(const void* source, int n);
    // n on success; -1 (nothing copied, position kept) when fewer than n bytes remain.
    int read(void* destination, int n);

    void writeU8(uint8_t v) { write(&v, 1); }
    void writeU16(uint16_t v);
    void writeU32(uint32_t v);
    void writeI32(int32_t v) { writeU32(static_cast<uint32_t>(v)); }
    void writeF32(float v);
    int readU8(uint8_t& v) { return read(&v, 1); }
    int readU16(uint16_t& v);
    int readU32(uint32_t& v);
    int readI32(int32_t& v);
    int readF32(float& v);

    // Texts: a u16 length, then the bytes (narrow) or UTF-16LE units (wide), no terminator.
    void writeString(const std::string& text);
    void writeWString(const std::u16string& text);
    void readString(std::string& text);
    void readWString(std::u16string& text);

    // A fresh 1024-byte buffer at position 0.
    void reset();
    // Takes the bytes as the whole content: position 0, capacity size.
    void assign(const uint8_t* bytes, int size);
    int remaining() const { return capacity - position; }

    uint8_t* data;
    int32_t position;
    int32_t capacity;
};

// The 24 plain bytes in front of the body.
struct ProfileHeader {
    uint8_t magic[4];
    uint32_t one;
    uint32_t zero;
    uint32_t two;
    uint32_t serial;
    uint32_t twoAgain;

    // Magic "vdr\0", the fixed words 1, 0, 2 and 2, and this build's serial.
    void init();
    void toBytes(uint8_t out[24]) const;
    void fromBytes(const uint8_t in[24]);
};

// Block cipher and key derivation of profile bodies.
namespace ProfileCipher {

// K = 32 zero bytes, then twelve times K = SHA-256(K ‖ key string).
void deriveKey(const std::string& keyString, uint8_t key[32]);
// Replaces the plain body (its written bytes) by L, n and the n AES-256-ECB blocks.
void encrypt(ProfileBuffer& buffer, const std::string& keyString);
// Replaces L, n and the blocks by the plain body, readable up to L or the blocks' end, whichever comes
// first. False when the block count does not fit in the buffer; the buffer is then unchanged.
bool decrypt(ProfileBuffer& buffer, const std::string& keyString);

} // namespace ProfileCipher

// One profile file in memory: header and body. Short-lived: made, used once, freed.
class ProfileFile {
public:
    enum : uint32_t { kMaxFileSize = 1024 * 1024 };

    explicit ProfileFile(const std::string& keyString = ProfileKeyString());

    void initBuffer();
    void resetBuffer();

    // Enciphers the body and writes header, body and checksum atomically: a temporary beside the
    // target, flushed and renamed over it. False (logged with the cause, old file kept) when any step fails;
    // the system's error code then goes to *error.
    bool write(const std::string& path, int* error = nullptr);
    // Reads, checks and deciphers a file into the body, read position 0. False for an empty file
    // (silently), a damaged or oversized one, or a wrong magic (logged).
    bool read(const std::string& path);

    static bool checkMagic(const ProfileHeader& header);

    void writeString(const std::string& text) { body.writeString(text); }
    void writeWString(const std::u16string& text) { body.writeWString(text); }
    void readString(std::string& text) { body.readString(text); }
    void readWString(std::u16string& text) { body.readWString(text); }

    ProfileHeader header;
    ProfileBuffer body;
    std::string keyString;
};

} // namespace vdr
