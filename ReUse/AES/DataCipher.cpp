/*
 * Derives a 16-byte mask from a key and XORs it onto each block of a buffer, so a second pass
 * undoes the first. The substitution tables behind the mask are computed at compile time from
 * field arithmetic. The constructor fixes the mask and the transform only reads it, so one cipher
 * object can serve many buffers.
 */
#include "ReUse/AES/DataCipher.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr BYTE GfMultiply(BYTE a, BYTE b)
{
    BYTE product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        // Doubles a and folds an overflow back into the field: 0x80 shifts to 0x100, the XOR gives
        // 0x11B and the cast keeps 0x1B.
        a = static_cast<BYTE>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
        b >>= 1;
    }
    return product;
}

constexpr BYTE RotateLeft(BYTE value, int bits)
{
    return static_cast<BYTE>((value << bits) | (value >> (8 - bits)));
}

struct SubstitutionTables {
    std::array<BYTE, 256> forward{};
    std::array<BYTE, 256> inverse{};
};

// Builds both tables from their definition: the multiplicative inverse in
// GF(2^8) (0 for 0, found through powers of the generator 3) followed by the
// affine map with the constant 0x63.
constexpr SubstitutionTables BuildTables()
{
    std::array<BYTE, 255> power{};
    std::array<int, 256> logarithm{};
    BYTE p = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = p;
        logarithm[p] = i;
        p = GfMultiply(p, 3);
    }
    SubstitutionTables tables;
    for (int x = 0; x < 256; ++x) {
        // The logarithm of 1 is 0, so without the modulo x = 1 would index power[255], one past
        // the end; with it the inverse is power[0] = 1.
        const BYTE inverse = x == 0 ? 0 : power[(255 - logarithm[x]) % 255];
        const BYTE s = static_cast<BYTE>(inverse ^ RotateLeft(inverse, 1) ^ RotateLeft(inverse, 2) ^
                                         RotateLeft(inverse, 3) ^ RotateLeft(inverse, 4) ^ 0x63);
        tables.forward[x] = s;
        tables.inverse[s] = static_cast<BYTE>(x);
    }
    return tables;
}

constexpr SubstitutionTables kTables = BuildTables();
static_assert(kTables.forward[0x00] == 0x63 && kTables.forward[0x53] == 0xED);
static_assert(kTables.inverse[0x00] == 0x52 && kTables.inverse[0x63] == 0x00);

} // namespace

BYTE AesSubstitute(BYTE value)
{
    return kTables.forward[value];
}

BYTE AesInverseSubstitute(BYTE value)
{
    return kTables.inverse[value];
}

CDataCipher::CDataCipher(int mode, const BYTE* key)
{
    const size_t length = mode == 0 ? 16 : mode == 1 ? 24 : 32;
    m_key.assign(length, 0);
    // A non-null key must hold as many bytes as the mode asks for, because all of them are read
    // here.
    if (key)
        std::memcpy(m_key.data(), key, length);
    for (unsigned i = 0; i < kCipherBlockSize; ++i) {
        const BYTE k = m_key[i];
        m_mask[i] = static_cast<BYTE>(k ^ (i % 3 == 0 ? AesSubstitute(k) : AesInverseSubstitute(k)));
    }
}

void CDataCipher::EncryptBlocks(const void* input, unsigned n, void* output) const
{
    uint64_t maskLow;
    uint64_t maskHigh;
    std::memcpy(&maskLow, m_mask, 8);
    std::memcpy(&maskHigh, m_mask + 8, 8);
    const BYTE* in = static_cast<const BYTE*>(input);
    BYTE* out = static_cast<BYTE*>(output);
    const size_t blocks = CipherBlocksSize(n) / kCipherBlockSize;
    for (size_t b = 0; b < blocks; ++b, in += kCipherBlockSize, out += kCipherBlockSize) {
        uint64_t low;
        uint64_t high;
        // Both halves are loaded before either is stored, which lets input and output be the same
        // buffer; memcpy removes any alignment requirement.
        std::memcpy(&low, in, 8);
        std::memcpy(&high, in + 8, 8);
        low ^= maskLow;
        high ^= maskHigh;
        std::memcpy(out, &low, 8);
        std::memcpy(out + 8, &high, 8);
    }
}

void CDataCipher::DecryptBlocks(const void* input, unsigned n, void* output) const
{
    EncryptBlocks(input, n, output);
}
