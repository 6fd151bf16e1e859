// Profile buffer, file layout, cipher and checksum: bounded reads, known answers, damage and failed writes.
#include "ProfileTestSupport.h"

#include "core/MurmurHash3.h"
#include "profile/BuildSerial.h"
#include "profile/ProfileFile.h"

#include <nettle/aes.h>
#include <nettle/sha2.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace profile_test;
using vdr::ProfileBuffer;
using vdr::ProfileFile;

// Writes the high half of each byte first and in lower case, so results compare directly with the
// digests quoted below: the byte 0xba gives "ba".
std::string Hex(const uint8_t* bytes, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Takes two digits at a time, so an odd last digit is dropped. std::stoi throws if a pair does not
// start with a hex digit.
std::vector<uint8_t> Unhex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The position equals the number of bytes written only while writing. After a rewind or a
// decryption it is 0 and this returns an empty string.
std::string Written(ProfileBuffer& b) { return std::string(reinterpret_cast<char*>(b.data), b.position); }

// Overwrites four bytes in place, lowest first: 0x01020304 becomes 04 03 02 01. The string must
// already reach at + 3.
void PutU32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

// Gives a file a valid checksum again after an edit.
void Reseal(std::string& file)
{
    // The checksum covers everything except the last four bytes, which hold the checksum itself,
    // so the file must have at least those four.
    uint32_t sum = 0;
    MurmurHash3_x86_32(file.data(), static_cast<int>(file.size() - 4), 0, &sum);
    PutU32(file, file.size() - 4, sum);
}

TEST(ProfileBufferTest, GrowthAndBoundedReads)
{
    ProfileBuffer b;
    EXPECT_EQ(b.capacity, 1024);
    for (int i = 0; i < 1023; ++i)
        b.writeU8(1);
    EXPECT_EQ(b.capacity, 1024);
    b.writeU8(1); // reaching the capacity grows it
    EXPECT_EQ(b.capacity, 2048);
    EXPECT_EQ(b.position, 1024);

    uint32_t value = 0xAABBCCDD;
    // Position 2045 leaves three bytes for a four-byte read. The read is refused as a whole:
    // neither the target nor the position changes.
    b.position = b.capacity - 3;
    EXPECT_EQ(b.readU32(value), -1);
    EXPECT_EQ(value, 0xAABBCCDDu);
    EXPECT_EQ(b.position, b.capacity - 3);
    // Position 2044 leaves exactly four bytes; a read may end at the capacity but not pass it.
    b.position = b.capacity - 4;
    EXPECT_EQ(b.read(&value, 4), 4);
    EXPECT_EQ(b.position, b.capacity);
}

TEST(ProfileBufferTest, TextEncodings)
{
    ProfileBuffer b;
    b.writeString("");
    b.writeWString(u"abc");
    b.writeString("xy");
    // The length words count characters, not bytes: 2 + (2 + 6) + (2 + 2) = 14 bytes. The literal
    // is split before a, b and c because they are hex digits and would be drawn into the escape in
    // front of them.
    EXPECT_EQ(Written(b), std::string("\x00\x00\x03\x00" "a\x00" "b\x00" "c\x00" "\x02\x00xy", 14));

    b.position = 0;
    std::string narrow = "before";
    std::u16string wide;
    b.readString(narrow);
    b.readWString(wide);
    EXPECT_EQ(narrow, "");
    EXPECT_EQ(wide, u"abc");
    b.readString(narrow);
    EXPECT_EQ(narrow, "xy");

    // A length of 32768 or more reads as negative: only the length word is written.
    ProfileBuffer big;
    // As a signed 16-bit number 40000 is 40000 - 65536 = -25536, so no characters follow the
    // length word, and reading it back gives an empty text.
    big.writeString(std::string(40000, 'z'));
    EXPECT_EQ(big.position, 2);
    big.position = 0;
    narrow = "kept?";
    big.readString(narrow);
    EXPECT_EQ(narrow, "");
}

TEST(ProfileBufferTest, TextsPromisingMoreThanRemains)
{
    ProfileBuffer b;
    uint8_t promise[] = {5, 0, 'a', 0};
    b.assign(promise, sizeof(promise));
    std::u16string wide;
    b.readWString(wide);
    // Five characters need ten bytes and two remain. The text keeps its promised length but is
    // filled with U+00FF; not even the 'a' that is present comes through.
    EXPECT_EQ(wide, std::u16string(5, u'\u00FF'));

    b.position = 0;
    std::string narrow = "old";
    b.readString(narrow);
    // The narrow reader treats the same bytes differently: five are promised, two remain, and the
    // result is empty.
    EXPECT_EQ(narrow, "");

    // Nothing left at all: the length reads as 0.
    ProfileBuffer empty;
    empty.assign(nullptr, 0);
    wide = std::u16string(1, u'x');
    empty.readWString(wide);
    EXPECT_EQ(wide, u"");
}

TEST(ProfileCipherTest, KnownAnswersThroughNettle)
{
    // Checks the library itself against published answers, so that a failure in the tests after
    // this one points at the profile code.
    uint8_t digest[32];
    sha256_ctx sha;
    sha256_init(&sha);
    sha256_update(&sha, 3, reinterpret_cast<const uint8_t*>("abc"));
    sha256_digest(&sha, 32, digest);
    EXPECT_EQ(Hex(digest, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // FIPS-197 appendix C.3.
    std::vector<uint8_t> key = Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    std::vector<uint8_t> plain = Unhex("00112233445566778899aabbccddeeff");
    uint8_t out[16];
    aes256_ctx aes;
    aes256_set_encrypt_key(&aes, key.data());
    aes256_encrypt(&aes, 16, out, plain.data());
    EXPECT_EQ(Hex(out, 16), "8ea2b7ca516745bfeafc49904b496089");
}

TEST(ProfileCipherTest, KeyDerivationAndEqualBlocks)
{
    // Twelve rounds over K ‖ key string, computed here step by step.
    uint8_t expected[32] = {};
    for (int i = 0; i < 12; ++i) {
        sha256_ctx sha;
        sha256_init(&sha);
        // Each round hashes the digest of the round before, 32 zero bytes at first, followed by
        // the key string. The digest is written back into the same array and so feeds the next
        // round.
        sha256_update(&sha, 32, expected);
        sha256_update(&sha, kKey.size(), reinterpret_cast<const uint8_t*>(kKey.data()));
        sha256_digest(&sha, 32, expected);
    }
    uint8_t key[32];
    vdr::ProfileCipher::deriveKey(kKey, key);
    EXPECT_EQ(Hex(key, 32), Hex(expected, 32));

    ProfileBuffer b;
    std::string block(16, 'q');
    b.write(block.data(), 16);
    b.write(block.data(), 16);
    vdr::ProfileCipher::encrypt(b, kKey);
    ASSERT_EQ(b.position, 8 + 32);
    // Encryption puts eight bytes, the length and the block count, in front, so the two blocks
    // start at 8 and 24. They come out equal because each block is enciphered on its own, without
    // chaining.
    EXPECT_EQ(std::memcmp(b.data + 8, b.data + 24, 16), 0);
    ASSERT_TRUE(vdr::ProfileCipher::decrypt(b, kKey));
    EXPECT_EQ(Written(b).size(), 0u);
    // After decryption the capacity is the end of the readable bytes, and the position is back at
    // 0 for reading.
    EXPECT_EQ(b.capacity, 32);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), 32), block + block);
}

class ProfileFileTest : public ProfileFolder {};

TEST_F(ProfileFileTest, SizesByBodyLength)
{
    // A file takes 32 header bytes, 16 for each started block and 4 for the checksum. A length of
    // 17 needs two blocks, so 32 + 32 + 4 = 68; 1500 needs 94.
    struct Case {
        int length;
        size_t fileSize;
    } cases[] = {{0, 36}, {1, 52}, {16, 52}, {17, 68}, {1500, 36 + 16 * 94}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string path = user + "/sized.sav";
        ProfileFile out(kKey);
        std::string body(static_cast<size_t>(c.length), '\x5a');
        out.body.write(body.data(), c.length);
        ASSERT_TRUE(out.write(path));
        EXPECT_EQ(out.body.position, 0); // a fresh buffer after writing
        std::string file = Read(path);
        ASSERT_EQ(file.size(), c.fileSize);
        uint32_t length = 0, blocks = 0;
        std::memcpy(&length, &file[24], 4);
        std::memcpy(&blocks, &file[28], 4);
        EXPECT_EQ(length, static_cast<uint32_t>(c.length));
        EXPECT_EQ(blocks, (static_cast<uint32_t>(c.length) + 15) / 16);

        ProfileFile in(kKey);
        ASSERT_TRUE(in.read(path));
        EXPECT_EQ(in.body.capacity, c.length);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(in.body.data), in.body.capacity), body);
        uint8_t past = 7;
        in.body.position = c.length;
        EXPECT_EQ(in.body.readU8(past), -1); // reads end at L, before the pad bytes
        EXPECT_EQ(past, 7);
    }
}

TEST_F(ProfileFileTest, EqualsAFileBuiltIndependently)
{
    std::string path = user + "/same.sav";
    ProfileFile out(kKey);
    out.body.writeWString(u"Anna");
    out.body.writeU32(0x01020304);
    ASSERT_TRUE(out.write(path));

    // Two bytes of length, eight of text and four of number make 14, the value of the length word
    // below.
    std::string body = std::string("\x04\x00" "A\x00n\x00n\x00" "a\x00", 10) + std::string("\x04\x03\x02\x01", 4);
    // Two zero bytes fill the body up to one block of 16.
    std::string plain = body + std::string(2, '\0');
    uint8_t key[32] = {};
    for (int i = 0; i < 12; ++i) {
        sha256_ctx sha;
        sha256_init(&sha);
        sha256_update(&sha, 32, key);
        sha256_update(&sha, kKey.size(), reinterpret_cast<const uint8_t*>(kKey.data()));
        sha256_digest(&sha, 32, key);
    }
    aes256_ctx aes;
    aes256_set_encrypt_key(&aes, key);
    uint8_t block[16];
    aes256_encrypt(&aes, 16, block, reinterpret_cast<const uint8_t*>(plain.data()));
    std::string expected("vdr\0", 4);
    // The header words in file order, from offset 4 on; the last two are the body length and the
    // block count.
    for (uint32_t word : {1u, 0u, 2u, vdr::GetBuildSerial(), 2u, 14u, 1u}) {
        expected.append(4, '\0');
        PutU32(expected, expected.size() - 4, word);
    }
    expected.append(reinterpret_cast<char*>(block), 16);
    // Room for the checksum, which Reseal() then computes over all that stands before it.
    expected.append(4, '\0');
    Reseal(expected);
    EXPECT_EQ(Read(path), expected);
}

TEST_F(ProfileFileTest, DamagedFilesAreRefused)
{
    std::string path = user + "/damaged.sav";
    ProfileFile out(kKey);
    out.body.writeWString(u"Damaged profile");
    ASSERT_TRUE(out.write(path));
    const std::string good = Read(path);

    // Any single changed byte, header and checksum included.
    for (size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0x10);
        Write(path, bad);
        testing_support::LogCapture log;
        ProfileFile in(kKey);
        ASSERT_FALSE(in.read(path)) << i;
        // A changed magic byte is reported as corrupted too, so the checksum is tested before the
        // magic.
        EXPECT_EQ(log.count("Profile '" + path + "' is corrupted"), 1) << i;
    }

    struct Case {
        const char* what;
        std::string bytes;
        const char* message; // null: refused silently
    };
    // Only a resealed file gets past the checksum and reaches the check of the magic.
    std::string magic = good;
    magic[2] = 'x';
    Reseal(magic);
    std::string blocks = good;
    PutU32(blocks, 28, 3); // three blocks promised, two present
    Reseal(blocks);
    std::string hugeCount = good;
    // 0x80000000 blocks of 16 bytes are 2^35 bytes, which wraps to 0 in 32 bits; a bounds check on
    // such a product would let the count through.
    PutU32(hugeCount, 28, 0x80000000u);
    Reseal(hugeCount);
    std::string otherWords = good;
    PutU32(otherWords, 4, 7);
    PutU32(otherWords, 16, 12345);
    Reseal(otherWords);
    // The smallest possible file has 36 bytes, so 35 is the longest that is too short. An empty
    // file is the one case refused without a message.
    Case cases[] = {
        {"empty", "", nullptr},
        {"one byte", "v", "is corrupted"},
        {"35 bytes", good.substr(0, 35), "is corrupted"},
        {"wrong magic", magic, "is incorrect"},
        {"blocks past the data", blocks, "is corrupted"},
        {"huge block count", hugeCount, "is corrupted"},
        {"over 1 MiB", std::string(1024 * 1024 + 1, '\0'), "larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(path, c.bytes);
        testing_support::LogCapture log;
        ProfileFile in(kKey);
        EXPECT_FALSE(in.read(path));
        if (c.message)
            EXPECT_EQ(log.count(c.message), 1) << log.text();
        else
            EXPECT_EQ(log.entries().size(), 0u) << log.text();
    }

    // Other fixed words, another build's serial and a length field past the blocks read normally: the blocks
    // hold the whole body.
    std::u16string name;
    // The body is 2 + 15 * 2 = 32 bytes, exactly two blocks. 32 is thus the true length, and the
    // two larger values are cut down to what the blocks hold.
    for (uint32_t lengthField : {32u, 33u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(lengthField);
        std::string any = otherWords;
        PutU32(any, 24, lengthField);
        Reseal(any);
        Write(path, any);
        ProfileFile in(kKey);
        ASSERT_TRUE(in.read(path));
        in.readWString(name);
        EXPECT_EQ(name, u"Damaged profile");
        EXPECT_EQ(in.header.serial, 12345u);
        EXPECT_EQ(in.body.capacity, 32);
    }

    // The header is plain: another key reads the file but deciphers noise.
    Write(path, good);
    ProfileFile other("ffffffffffffffffffffffffffffffff");
    // A successful read says nothing about the key, since the checksum covers the enciphered
    // bytes. Whoever reads the body has to check its contents.
    ASSERT_TRUE(other.read(path));
    other.readWString(name);
    EXPECT_NE(name, u"Damaged profile");
}

TEST_F(ProfileFileTest, AFailedWriteKeepsTheOldFile)
{
    std::string path = user + "/kept.sav";
    ProfileFile first(kKey);
    first.body.writeWString(u"first");
    ASSERT_TRUE(first.write(path));
    const std::string old = Read(path);

    // A folder where the temporary would go: the write cannot start.
    platform::CreateFolders(user + "/kept.sav.tmp");
    testing_support::LogCapture log;
    ProfileFile second(kKey);
    second.body.writeWString(u"second");
    EXPECT_FALSE(second.write(path));
    EXPECT_EQ(log.count("Profile '" + path + "' could not be written"), 1);
    EXPECT_EQ(Read(path), old);
    // The failed write leaves what it found at the temporary's path alone, as well as the profile.
    EXPECT_TRUE(Exists(user + "/kept.sav.tmp"));
}

} // namespace
