/*
 * Tests global memory blocks and the COM streams built on them. The first test sizes, grows and
 * frees a block directly. The stream tests then move data through an IStream, checking position,
 * size and reference counts as the block underneath changes size.
 */
#include "Platform/Kernel/WinStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

LARGE_INTEGER At(long long offset)
{
    LARGE_INTEGER value;
    value.QuadPart = offset;
    return value;
}

TEST(GlobalMemory, BlocksKeepTheirSizeAndGrowWithTheirBytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 10);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(10u, GlobalSize(block));
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    EXPECT_EQ(0, bytes[9]);
    std::memcpy(bytes, "0123456789", 10);
    // The block may move, so only the returned handle is used from here on. The first 10 bytes are
    // kept and the added ones are zeroed, of which byte 15 is a sample.
    HGLOBAL grown = GlobalReAlloc(block, 20, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(20u, GlobalSize(grown));
    EXPECT_EQ(0, std::memcmp(GlobalLock(grown), "0123456789", 10));
    EXPECT_EQ(0, static_cast<BYTE*>(GlobalLock(grown))[15]);
    EXPECT_EQ(nullptr, GlobalFree(grown));
    int notABlock[8] = {};
    EXPECT_EQ(0u, GlobalSize(&notABlock[4]));
}

TEST(StreamOnHGlobal, ReadsSeeksWritesAndGrowsItsBlock)
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 4);
    std::memcpy(GlobalLock(block), "abcd", 4);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, so the test does not free it itself.
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(block, TRUE, &stream));
    char buffer[8] = {};
    ULONG read = 0;
    EXPECT_EQ(S_FALSE, stream->Read(buffer, 8, &read)); // short read
    EXPECT_EQ(4u, read);
    EXPECT_STREQ("abcd", buffer);
    ULARGE_INTEGER position;
    // Two back from the end of 4 bytes is position 2, so the write replaces "cd" and extends the
    // block to 6 bytes.
    ASSERT_EQ(S_OK, stream->Seek(At(-2), STREAM_SEEK_END, &position));
    EXPECT_EQ(2u, position.QuadPart);
    ULONG written = 0;
    ASSERT_EQ(S_OK, stream->Write("XYZ!", 4, &written));
    EXPECT_EQ(4u, written);
    STATSTG stat;
    stream->Stat(&stat, STATFLAG_NONAME);
    EXPECT_EQ(6u, stat.cbSize.QuadPart);
    // A seek before the start fails and leaves the position at 6, where the clone then begins.
    EXPECT_EQ(STG_E_INVALIDFUNCTION, stream->Seek(At(-1), STREAM_SEEK_SET, nullptr));

    // A clone shares the block and keeps its own position.
    IStream* clone = nullptr;
    ASSERT_EQ(S_OK, stream->Clone(&clone));
    stream->Seek(At(0), STREAM_SEEK_SET, nullptr);
    std::memset(buffer, 0, sizeof(buffer));
    stream->Read(buffer, 6, &read);
    EXPECT_STREQ("abXYZ!", buffer);
    EXPECT_EQ(S_FALSE, clone->Read(buffer, 1, &read)); // at the end
    // Growing may have moved the block, so its current handle is fetched from the stream instead
    // of reusing the first one.
    HGLOBAL under = nullptr;
    ASSERT_EQ(S_OK, GetHGlobalFromStream(clone, &under));
    EXPECT_EQ(0, std::memcmp(GlobalLock(under), "abXYZ!", 6));
    clone->Release();
    EXPECT_EQ(0u, stream->Release()); // frees the block
}

TEST(StreamOnHGlobal, NullBlockMakesAnEmptyGrowingStream)
{
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    std::string big(100000, 'q');
    ULONG written = 0;
    ASSERT_EQ(S_OK, stream->Write(big.data(), ULONG(big.size()), &written));
    ULARGE_INTEGER size;
    size.QuadPart = 10;
    // Shrinking cuts the block to 10 bytes although the position is still at 100000.
    ASSERT_EQ(S_OK, stream->SetSize(size));
    STATSTG stat;
    stream->Stat(&stat, STATFLAG_NONAME);
    EXPECT_EQ(10u, stat.cbSize.QuadPart);
    void* unknown = nullptr;
    EXPECT_EQ(S_OK, stream->QueryInterface(IID_IStream, &unknown));
    EXPECT_EQ(stream, unknown);
    // Drops the reference that the successful QueryInterface added. The failed one below adds
    // none, so one more Release ends the stream.
    stream->Release();
    EXPECT_EQ(E_NOINTERFACE, stream->QueryInterface(IID{1, 2, 3, {}}, &unknown));
    stream->Release();
}

} // namespace
