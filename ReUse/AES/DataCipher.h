// The data cipher: the reversible byte transform of the program's own data
// files and recording side blocks. It is obfuscation of shipped data, not
// protection: every 16-byte block is combined with one and the same mask
// derived from the first 16 key bytes through the AES substitution tables,
// so enciphering and deciphering are the same operation.
#pragma once

#include "Platform/Kernel/WinTypes.h"

#include <vector>

// Size of one transformed block.
constexpr unsigned kCipherBlockSize = 16;

// Bytes that n plain bytes take as whole blocks: 16 * ceil(n / 16).
constexpr unsigned long long CipherBlocksSize(unsigned long long n)
{
    return (n + kCipherBlockSize - 1) / kCipherBlockSize * kCipherBlockSize;
}

// The AES substitution table and its inverse (FIPS-197).
BYTE AesSubstitute(BYTE value);
BYTE AesInverseSubstitute(BYTE value);

class CDataCipher {
public:
    // Mode 0 copies 16 key bytes, mode 1 copies 24, any other mode 32. Only
    // the first 16 bytes shape the transform. A null key counts as zeros.
    CDataCipher(int mode, const BYTE* key);

    // Transforms ceil(n / 16) blocks: reads and writes 16 * ceil(n / 16)
    // bytes, so both buffers must hold that many. Input and output may be
    // the same buffer.
    void EncryptBlocks(const void* input, unsigned n, void* output) const;
    // The same transform as EncryptBlocks.
    void DecryptBlocks(const void* input, unsigned n, void* output) const;

private:
    std::vector<BYTE> m_key;
    BYTE m_mask[kCipherBlockSize];
};
