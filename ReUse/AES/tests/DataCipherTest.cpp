/*
 * Checks the cipher from the inside out: first the substitution tables and the mask, then the
 * buffer functions, then the file functions on real files. The buffer transform, once pinned to
 * known mask bytes, serves as the reference for what the file functions must write. The file tests
 * share a fixture that gives each test its own folder and wraps deciphering so that every failure
 * is also checked for cleared results. Rejected input and failed writes are tested for what they
 * leave behind as well as for their return value.
 */
#include "ReUse/AES/AesManager.h"
#include "ReUse/AES/DataCipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes RandomBytes(size_t n, unsigned seed)
{
    // A fixed seed makes the bytes the same on every run, so a failing case can be repeated.
    std::mt19937 generator(seed);
    Bytes bytes(n);
    for (BYTE& b : bytes)
        b = static_cast<BYTE>(generator());
    return bytes;
}

// DecryptBuffer into a vector of the whole blocks it hands back.
Bytes TransformWithKeyText(const CString& key, const Bytes& input)
{
    // The data pointer of an empty vector may be null, which DecryptBuffer refuses, so the empty
    // case is answered here.
    if (input.empty())
        return {};
    void* output = nullptr;
    EXPECT_TRUE(DecryptBuffer(key, input.data(), static_cast<int>(input.size()), &output));
    const BYTE* bytes = static_cast<const BYTE*>(output);
    // The result covers whole blocks and can be longer than the input: 40 bytes in give 48 bytes
    // out.
    Bytes result(bytes, bytes + CipherBlocksSize(input.size()));
    delete[] bytes;
    return result;
}

TEST(DataCipher, SubstitutionTablesMatchTheStandard)
{
    EXPECT_EQ(0x63, AesSubstitute(0x00));
    EXPECT_EQ(0x7C, AesSubstitute(0x01));
    EXPECT_EQ(0xED, AesSubstitute(0x53));
    EXPECT_EQ(0x16, AesSubstitute(0xFF));
    EXPECT_EQ(0x52, AesInverseSubstitute(0x00));
    EXPECT_EQ(0x50, AesInverseSubstitute(0x53));
    EXPECT_EQ(0x7D, AesInverseSubstitute(0xFF));
    // The round trip over all 256 values also proves that no two bytes share a substitute, which
    // the few spot values above cannot show.
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(x, AesInverseSubstitute(AesSubstitute(static_cast<BYTE>(x))));
}

TEST(DataCipher, MaskUsesSubstitutionEveryThirdByteAndInverseOtherwise)
{
    // An empty key text: every key byte is zero.
    const Bytes expectedZero = {0x63, 0x52, 0x52, 0x63, 0x52, 0x52, 0x63, 0x52,
                                0x52, 0x63, 0x52, 0x52, 0x63, 0x52, 0x52, 0x63};
    // XOR with zero input leaves the mask itself, so the expected bytes are the mask for an
    // all-zero key.
    EXPECT_EQ(expectedZero, TransformWithKeyText("", Bytes(16, 0)));

    // Key bytes 0x53: S(0x53) = 0xED, InvS(0x53) = 0x50.
    BYTE key[32];
    std::fill(std::begin(key), std::end(key), BYTE{0x53});
    Bytes block(16, 0);
    CDataCipher(2, key).EncryptBlocks(block.data(), 16, block.data());
    // Each mask byte is the key byte XORed with its substitute: 0x53 ^ 0xED = 0xBE at every third
    // position and 0x53 ^ 0x50 = 0x03 elsewhere.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 3 == 0 ? 0xBE : 0x03, block[i]) << "byte " << i;
}

TEST(DataCipher, EncipheringTwiceGivesTheInput)
{
    for (const char* key : {"", "a", "Vidmeld.Data1", "0123456789abcdefXYZ"}) {
        for (size_t n : {0u, 1u, 15u, 16u, 17u, 1000u, 4099u}) {
            // The buffer is sized to whole blocks because the transform touches all of the last
            // one: n = 17 reads and writes 32 bytes.
            const Bytes plain = RandomBytes(CipherBlocksSize(n), static_cast<unsigned>(n));
            Bytes data = plain;
            BYTE keyBytes[32] = {};
            std::memcpy(keyBytes, key, std::strlen(key));
            const CDataCipher cipher(2, keyBytes);
            cipher.EncryptBlocks(data.data(), static_cast<unsigned>(n), data.data());
            // With n = 0 no block is transformed and both vectors are empty, so they can differ
            // only for larger n.
            if (n > 0) {
                EXPECT_NE(plain, data);
            }
            cipher.DecryptBlocks(data.data(), static_cast<unsigned>(n), data.data());
            EXPECT_EQ(plain, data) << "key \"" << key << "\", " << n << " bytes";
        }
    }
}

TEST(DataCipher, OnlyTheFirstSixteenKeyBytesCount)
{
    const Bytes plain = RandomBytes(64, 7);
    // The texts agree in their first 16 characters and differ after them; the second is also
    // longer than 32, so it is cut as well.
    EXPECT_EQ(TransformWithKeyText("0123456789abcdefONE", plain),
              TransformWithKeyText("0123456789abcdefTWO-and-longer-than-32-characters", plain));
    // Here the sixteenth character differs, the last one that still reaches the mask, so byte 15
    // of each block changes.
    EXPECT_NE(TransformWithKeyText("0123456789abcdeX", plain), TransformWithKeyText("0123456789abcdef", plain));

    // The three key modes differ only in how much they copy.
    const auto key16 = std::make_unique<BYTE[]>(16);
    // make_unique zeroes the array, so bytes 16 to 31 stay zero while the first 16 match key16.
    // Mode 1 reads 24 bytes and mode 2 reads 32, which is why both take this larger key.
    const auto key32 = std::make_unique<BYTE[]>(32);
    for (int i = 0; i < 16; ++i)
        key16[i] = key32[i] = static_cast<BYTE>(i * 37);
    Bytes a = plain, b = plain, c = plain;
    CDataCipher(0, key16.get()).EncryptBlocks(a.data(), 64, a.data());
    CDataCipher(1, key32.get()).EncryptBlocks(b.data(), 64, b.data());
    CDataCipher(2, key32.get()).EncryptBlocks(c.data(), 64, c.data());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
}

// One mask serves every block, with no chaining and no block counter. The range form relies on
// this: a stretch can be deciphered without the blocks before it.
TEST(DataCipher, EqualBlocksGiveEqualResultsAtAnyPosition)
{
    const Bytes block = RandomBytes(16, 3);
    Bytes plain;
    for (int i = 0; i < 5; ++i)
        plain.insert(plain.end(), block.begin(), block.end());
    const Bytes result = TransformWithKeyText("key", plain);
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(std::equal(result.begin(), result.begin() + 16, result.begin() + 16 * i));
}

TEST(DataCipher, BufferFunctions)
{
    // Only the n input bytes are read; the rest of the last block counts as
    // zeros and so holds the mask (the heap buffer lets the sanitizer check).
    const auto input = std::make_unique<BYTE[]>(17);
    std::fill(input.get(), input.get() + 17, BYTE{0x41});
    void* output = nullptr;
    ASSERT_TRUE(DecryptBuffer("", input.get(), 17, &output));
    const BYTE* bytes = static_cast<const BYTE*>(output);
    // Bytes 0 and 16 both sit at position 0 of a block and meet mask byte 0x63. Bytes 17 and 31
    // are padding at positions 1 and 15, so they show the mask bytes 0x52 and 0x63 unchanged.
    EXPECT_EQ(0x41 ^ 0x63, bytes[0]);
    EXPECT_EQ(0x41 ^ 0x63, bytes[16]);
    EXPECT_EQ(0x52, bytes[17]);
    EXPECT_EQ(0x63, bytes[31]);
    delete[] bytes;

    // Raw key bytes are used as they are, zero bytes included.
    const BYTE rawKey[32] = {'k', 0, 'y'};
    const Bytes plain = RandomBytes(40, 9);
    ASSERT_TRUE(EncryptBuffer(rawKey, plain.data(), 40, &output));
    Bytes raw(static_cast<BYTE*>(output), static_cast<BYTE*>(output) + 48);
    delete[] static_cast<BYTE*>(output);
    // The second pass takes all 48 bytes, since the padding now holds mask bytes; only the first
    // 40 are compared with the plain input.
    ASSERT_TRUE(EncryptBuffer(rawKey, raw.data(), 48, &output));
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), static_cast<BYTE*>(output)));
    delete[] static_cast<BYTE*>(output);
    // The text "k" is completed with zeros, so it differs from the raw key at the 'y' in byte 2.
    // Equal results would mean that the raw key had been cut at its zero byte.
    EXPECT_NE(TransformWithKeyText("k", plain), raw);

    // Bad arguments.
    output = nullptr;
    // The pointer was reset because its last buffer is already deleted; it must still be null
    // after the three refusals, which shows that they never write to output.
    EXPECT_FALSE(DecryptBuffer("key", nullptr, 16, &output));
    EXPECT_FALSE(EncryptBuffer(rawKey, nullptr, 16, &output));
    EXPECT_FALSE(DecryptBuffer("key", plain.data(), -1, &output));
    EXPECT_EQ(nullptr, output);
}

// Files in a temporary folder of this process, removed afterwards.
class DataCipherFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        folder = std::filesystem::temp_directory_path() /
                 ("vidmeld-cipher-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    CString PathOf(const std::string& name) const { return CString((folder / name).string()); }

    void Write(const std::string& name, const Bytes& bytes) const
    {
        // The stream is a temporary, so the file is closed and flushed by the end of this
        // statement and can be read at once. Opening it this way also empties an existing file.
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes Read(const std::string& name) const
    {
        // A file that cannot be opened also reads as an empty vector, so tests that care whether a
        // file is there use Exists.
        std::ifstream in(folder / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(folder / name); }
    bool NoTemporaryFiles() const
    {
        // Only direct entries of the folder are looked at, and only the extension .tmp counts as a
        // leftover.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".tmp")
                return false;
        }
        return true;
    }

    // DecryptFileData into a vector of the plain bytes and the spare zero.
    bool Decipher(const std::string& name, int from, int to, Bytes& plain) const
    {
        // Both results start with values that no success or failure would give, so the checks
        // below prove that a failing call really cleared them.
        void* buffer = reinterpret_cast<void*>(1);
        int length = -1;
        if (!DecryptFileData(PathOf(name), kKey, from, to, &buffer, &length)) {
            EXPECT_EQ(nullptr, buffer);
            EXPECT_EQ(0, length);
            return false;
        }
        const BYTE* bytes = static_cast<const BYTE*>(buffer);
        plain.assign(bytes, bytes + length);
        // Reading at index length is allowed because the buffer always has at least one byte
        // beyond the plain bytes.
        EXPECT_EQ(0, bytes[length]) << "deciphered bytes end in a zero byte";
        delete[] bytes;
        return true;
    }

    static constexpr const char* kKey = "Vidmeld.Data1";
    std::filesystem::path folder;
};

TEST_F(DataCipherFiles, WholeFileFormHasPaddedBlocksAndTrailer)
{
    struct Case {
        size_t plainLength;
        size_t fileLength;
    };
    // Each file length is the padded length plus 8: 17 bytes take two blocks, 32 + 8 = 40, and
    // 1000 bytes take 63 blocks, 1008 + 8 = 1016. An empty source leaves the trailer alone.
    for (const Case& c : {Case{0, 8}, Case{1, 24}, Case{16, 24}, Case{17, 40}, Case{32, 40}, Case{1000, 1016}}) {
        SCOPED_TRACE(c.plainLength);
        const Bytes plain = RandomBytes(c.plainLength, static_cast<unsigned>(c.plainLength));
        Write("plain", plain);
        // Writing does not truncate, so the file from the previous case has to go first for the
        // size below to come from this call alone.
        std::filesystem::remove(folder / "ciphered");
        ASSERT_TRUE(EncryptFileData(PathOf("plain"), PathOf("ciphered"), kKey, 0, 0, 0));
        const Bytes ciphered = Read("ciphered");
        ASSERT_EQ(c.fileLength, ciphered.size());
        const uint32_t n = static_cast<uint32_t>(c.plainLength);
        const Bytes trailer = {BYTE(n), BYTE(n >> 8), BYTE(n >> 16), BYTE(n >> 24), 0, 0, 0, 0};
        EXPECT_TRUE(std::equal(trailer.begin(), trailer.end(), ciphered.end() - 8));
        // The blocks are the buffer transform of the zero-padded plain text.
        Bytes padded = plain;
        padded.resize(CipherBlocksSize(plain.size()), 0);
        // For the empty case both sides are empty vectors, as the file then holds nothing before
        // its trailer.
        EXPECT_EQ(TransformWithKeyText(kKey, padded), Bytes(ciphered.begin(), ciphered.end() - 8));

        Bytes back;
        ASSERT_TRUE(Decipher("ciphered", 0, 0, back));
        EXPECT_EQ(plain, back);
    }
    // The 17-byte example: 40 bytes ending in 11 00 00 00 00 00 00 00.
    Write("plain", Bytes(17, 'x'));
    // A negative end selects the whole-file form just as 0 does in the loop above.
    ASSERT_TRUE(EncryptFileData(PathOf("plain"), PathOf("seventeen"), kKey, 0, -1, 0));
    const Bytes seventeen = Read("seventeen");
    ASSERT_EQ(40u, seventeen.size());
    EXPECT_EQ((Bytes{0x11, 0, 0, 0, 0, 0, 0, 0}), Bytes(seventeen.end() - 8, seventeen.end()));
}

TEST_F(DataCipherFiles, WritesGoAtTheOffsetWithoutTruncating)
{
    Write("plain", Bytes(17, 'p'));
    Write("longer", Bytes(100, 0xAA));
    ASSERT_TRUE(EncryptFileData(PathOf("plain"), PathOf("longer"), kKey, 0, 0, 0));
    Bytes longer = Read("longer");
    ASSERT_EQ(100u, longer.size());
    // The 17 bytes become 32 + 8 = 40, which replace the start of the file; the other 60 bytes
    // must survive.
    EXPECT_TRUE(std::all_of(longer.begin() + 40, longer.end(), [](BYTE b) { return b == 0xAA; }));

    // Deciphering to a file writes the plain bytes only, at the write offset.
    Write("text", Bytes{'a', 'b', 'c'});
    ASSERT_TRUE(EncryptFileData(PathOf("text"), PathOf("text.dat"), kKey, 0, 0, 0));
    Write("out", Bytes(4, '-'));
    // The ciphered file has 24 bytes, but only the 3 plain ones are appended, so the output grows
    // from 4 to 7 bytes.
    ASSERT_TRUE(DecryptFileToFile(PathOf("text.dat"), PathOf("out"), kKey, 0, 0, -1));
    EXPECT_EQ((Bytes{'-', '-', '-', '-', 'a', 'b', 'c'}), Read("out"));

    // An empty plain text deciphers to nothing, and nothing is written.
    Write("empty", {});
    ASSERT_TRUE(EncryptFileData(PathOf("empty"), PathOf("empty.dat"), kKey, 0, 0, 0));
    EXPECT_EQ(Bytes(8, 0), Read("empty.dat"));
    // The deciphering itself succeeds with length 0; DecryptFileToFile still returns FALSE and
    // leaves the destination uncreated. A caller cannot tell this result from a failure.
    EXPECT_FALSE(DecryptFileToFile(PathOf("empty.dat"), PathOf("none"), kKey, 0, 0, 0));
    EXPECT_FALSE(Exists("none"));
    EXPECT_TRUE(NoTemporaryFiles());
}

TEST_F(DataCipherFiles, RangeFormTransformsAStretchInPlace)
{
    const Bytes original = RandomBytes(1000, 5);
    Write("picture", original);
    // The end is inclusive, so 0 to 287 is 288 bytes or 18 whole blocks. Nothing is padded and no
    // trailer is added, which keeps the file at 1000 bytes. Source and destination can be one file
    // because the stretch is read and the file closed before the write begins.
    ASSERT_TRUE(EncryptFileData(PathOf("picture"), PathOf("picture"), kKey, 0, 287, 0));
    const Bytes ciphered = Read("picture");
    ASSERT_EQ(1000u, ciphered.size());
    EXPECT_TRUE(std::equal(original.begin() + 288, original.end(), ciphered.begin() + 288));
    for (size_t i = 0; i < 288; i += 16)
        EXPECT_FALSE(std::equal(original.begin() + i, original.begin() + i + 16, ciphered.begin() + i)) << i;
    EXPECT_EQ(TransformWithKeyText(kKey, Bytes(original.begin(), original.begin() + 288)),
              Bytes(ciphered.begin(), ciphered.begin() + 288));

    // Reading the stretch back deciphers exactly its bytes.
    Bytes stretch;
    // The stretch begins at a multiple of 16 from where the ciphering began, so the mask lines up
    // again. A start at 17 would meet the wrong mask bytes.
    ASSERT_TRUE(Decipher("picture", 16, 47, stretch));
    EXPECT_EQ(Bytes(original.begin() + 16, original.begin() + 48), stretch);

    ASSERT_TRUE(DecryptFileToFile(PathOf("picture"), PathOf("picture"), kKey, 0, 287, 0));
    EXPECT_EQ(original, Read("picture"));

    // A stretch from an offset, written to another file at an offset.
    Write("target", Bytes(64, 0));
    ASSERT_TRUE(EncryptFileData(PathOf("picture"), PathOf("target"), kKey, 100, 131, 16));
    const Bytes target = Read("target");
    // The mask is counted from the start of the stretch, not of the file, so the 32 bytes from
    // offset 100 match a buffer transform of those bytes alone. They land at 16 to 47 in the
    // target.
    EXPECT_EQ(TransformWithKeyText(kKey, Bytes(original.begin() + 100, original.begin() + 132)),
              Bytes(target.begin() + 16, target.begin() + 48));
    EXPECT_EQ(Bytes(16, 0), Bytes(target.begin() + 48, target.end()));
}

TEST_F(DataCipherFiles, TruncatedOrCorruptSourcesFailCleanly)
{
    Write("plain", Bytes(17, 'q'));
    ASSERT_TRUE(EncryptFileData(PathOf("plain"), PathOf("good"), kKey, 0, 0, 0));
    const Bytes good = Read("good");

    // The good file is 32 block bytes followed by the trailer, so the stored length begins at byte
    // 32. Replacing only those four bytes keeps the file size valid and leaves the length as the
    // sole fault.
    auto withTrailer = [&](int32_t length) {
        Bytes bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[32 + i] = static_cast<BYTE>(static_cast<uint32_t>(length) >> (8 * i));
        return bytes;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Two blocks can only come from 17 to 32 plain bytes, so 16 and 33 are the nearest lengths
    // that must be refused. The two cut files fail earlier, on size: 7 bytes cannot hold a
    // trailer, and 39 - 8 = 31 is not a multiple of 16.
    const Case cases[] = {
        {"shorter than the trailer", Bytes(good.begin(), good.begin() + 7)},
        {"cut inside a block", Bytes(good.begin(), good.end() - 1)},
        {"stored length beyond the blocks", withTrailer(33)},
        {"stored length too short for the blocks", withTrailer(16)},
        {"negative stored length", withTrailer(-1)},
        {"huge stored length", withTrailer(0x7FFFFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("bad", c.bytes);
        Bytes plain;
        EXPECT_FALSE(Decipher("bad", 0, 0, plain));
        EXPECT_FALSE(DecryptFileToFile(PathOf("bad"), PathOf("out"), kKey, 0, 0, 0));
        EXPECT_FALSE(Exists("out"));
    }

    // Missing sources and ranges outside the source.
    Bytes plain;
    EXPECT_FALSE(Decipher("missing", 0, 0, plain));
    EXPECT_FALSE(EncryptFileData(PathOf("missing"), PathOf("out"), kKey, 0, 0, 0));
    EXPECT_FALSE(EncryptFileData(PathOf("good"), PathOf("out"), kKey, 10, 5, 0));
    // The file has 40 bytes, so 39 is the last valid end and 40 is the first one outside it.
    EXPECT_FALSE(EncryptFileData(PathOf("good"), PathOf("out"), kKey, 0, 40, 0));
    EXPECT_FALSE(EncryptFileData(PathOf("good"), PathOf("out"), kKey, -16, 15, 0));
    EXPECT_FALSE(Decipher("good", 32, 1000000, plain));
    EXPECT_FALSE(Exists("out"));
    void* buffer = nullptr;
    // Without a place for the length the call is refused before the file is opened, and buffer is
    // not touched.
    EXPECT_FALSE(DecryptFileData(PathOf("good"), kKey, 0, 0, &buffer, nullptr));
}

TEST_F(DataCipherFiles, FailedWriteLeavesTheDestinationWhole)
{
    Write("plain", Bytes(40, 'r'));
    // Ciphering 40 bytes gives 48 + 8 = 56, more than these 50, so a write that got through even
    // partly would show in the content or the size.
    const Bytes old(50, 0x55);
    Write("locked", old);
    chmod((folder / "locked").c_str(), 0444);
    EXPECT_FALSE(EncryptFileData(PathOf("plain"), PathOf("locked"), kKey, 0, 0, 0));
    EXPECT_EQ(old, Read("locked"));
    // The folder of the destination does not exist, so neither the destination nor a temporary
    // file beside it can be created.
    EXPECT_FALSE(EncryptFileData(PathOf("plain"), PathOf("no-folder/out"), kKey, 0, 0, 0));
    EXPECT_TRUE(NoTemporaryFiles());
}

// Only the presence of a key is checked, not its value, so a build may set another key without
// breaking this test.
TEST(DataCipherKey, TheDataFileKeyIsASettingOfTheBuild)
{
    EXPECT_FALSE(GetDataFileKey().IsEmpty());
}

} // namespace
