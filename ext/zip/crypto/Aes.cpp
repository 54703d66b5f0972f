// Key expansion and the portable (table) cipher. The tables are derived from the field arithmetic
// at first use rather than typed in, so a mistyped constant cannot hide in them.
#include "crypto/Aes.h"
#include "crypto/CpuFeatures.h"

#include <windows.h>

namespace zip {

void AesEncryptBlocksHardware(const uint8_t* roundKeys, int rounds, const uint8_t* in, uint8_t* out,
                              size_t blocks);

namespace {

// Doubles x in the AES field: the shift drops the top bit, and 0x1B reduces it again. For example,
// Times2(0x80) gives 0x00 from the shift, then 0x1B.
inline uint8_t Times2(uint8_t x) {
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}
inline uint8_t Rotl8(uint8_t x, int n) {
    return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}
// Called only with 8, 16 and 24, which keeps the left shift below 32.
inline uint32_t Ror32(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

struct Tables {
    uint8_t sbox[256];
    uint32_t te[4][256];

    Tables() {
        // Walk the multiplicative group with generator 3 and its inverse together: q = 1/p.
        uint8_t p = 1, q = 1;
        // 3 generates every non-zero element, so the loop visits all 255 of them once before p
        // returns to 1. Zero has no inverse, so its entry is set on its own after the loop.
        do {
            p = static_cast<uint8_t>(p ^ Times2(p));
            q ^= static_cast<uint8_t>(q << 1);
            q ^= static_cast<uint8_t>(q << 2);
            q ^= static_cast<uint8_t>(q << 4);
            if (q & 0x80) q ^= 0x09;
            const uint8_t affine = q ^ Rotl8(q, 1) ^ Rotl8(q, 2) ^ Rotl8(q, 3) ^ Rotl8(q, 4);
            sbox[p] = affine ^ 0x63;
        } while (p != 1);
        sbox[0] = 0x63;
        for (int x = 0; x < 256; ++x) {
            const uint8_t s = sbox[x];
            const uint8_t s2 = Times2(s);
            // Packs {2s, s, s, 3s} big-endian, with s2 ^ s being 3·s. Each te[k] is that word
            // rotated right by 8·k bits, so one lookup per byte does SubBytes and MixColumns, and
            // the caller's choice of source words does ShiftRows.
            const uint32_t word =
                (uint32_t(s2) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) | uint8_t(s2 ^ s);
            te[0][x] = word;
            te[1][x] = Ror32(word, 8);
            te[2][x] = Ror32(word, 16);
            te[3][x] = Ror32(word, 24);
        }
    }
};

const Tables& TheTables() {
    static const Tables tables;
    return tables;
}

// Set once when the module's statics are built; UseHardware can change it later, but only to true
// where the CPU has the instructions.
bool g_useHardware = CpuHasAesInstructions();

inline uint32_t LoadBigEndian(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline void StoreBigEndian(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint32_t SubWord(const uint8_t* sbox, uint32_t w) {
    return (uint32_t(sbox[w >> 24]) << 24) | (uint32_t(sbox[(w >> 16) & 0xFF]) << 16) |
           (uint32_t(sbox[(w >> 8) & 0xFF]) << 8) | sbox[w & 0xFF];
}

// Does rounds − 1 full table rounds, moving rk four words on for each round, then a last round
// from rk's final four words.
void EncryptBlockPortable(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
    const Tables& t = TheTables();
    uint32_t s0 = LoadBigEndian(in) ^ rk[0];
    uint32_t s1 = LoadBigEndian(in + 4) ^ rk[1];
    uint32_t s2 = LoadBigEndian(in + 8) ^ rk[2];
    uint32_t s3 = LoadBigEndian(in + 12) ^ rk[3];
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        const uint32_t t0 = t.te[0][s0 >> 24] ^ t.te[1][(s1 >> 16) & 0xFF] ^ t.te[2][(s2 >> 8) & 0xFF] ^
                            t.te[3][s3 & 0xFF] ^ rk[0];
        const uint32_t t1 = t.te[0][s1 >> 24] ^ t.te[1][(s2 >> 16) & 0xFF] ^ t.te[2][(s3 >> 8) & 0xFF] ^
                            t.te[3][s0 & 0xFF] ^ rk[1];
        const uint32_t t2 = t.te[0][s2 >> 24] ^ t.te[1][(s3 >> 16) & 0xFF] ^ t.te[2][(s0 >> 8) & 0xFF] ^
                            t.te[3][s1 & 0xFF] ^ rk[2];
        const uint32_t t3 = t.te[0][s3 >> 24] ^ t.te[1][(s0 >> 16) & 0xFF] ^ t.te[2][(s1 >> 8) & 0xFF] ^
                            t.te[3][s2 & 0xFF] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const uint8_t* sb = t.sbox;
    // The last round has no MixColumns, so it takes plain S-box bytes, picked in ShiftRows order,
    // and xors in the round key.
    auto last = [sb](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return ((uint32_t(sb[a >> 24]) << 24) | (uint32_t(sb[(b >> 16) & 0xFF]) << 16) |
                (uint32_t(sb[(c >> 8) & 0xFF]) << 8) | sb[d & 0xFF]) ^
               k;
    };
    StoreBigEndian(out, last(s0, s1, s2, s3, rk[0]));
    StoreBigEndian(out + 4, last(s1, s2, s3, s0, rk[1]));
    StoreBigEndian(out + 8, last(s2, s3, s0, s1, rk[2]));
    StoreBigEndian(out + 12, last(s3, s0, s1, s2, rk[3]));
}

} // namespace

bool Aes::HardwareAvailable() {
    return CpuHasAesInstructions();
}

void Aes::UseHardware(bool use) {
    g_useHardware = use && CpuHasAesInstructions();
}

// Any other length returns false and leaves the key state as it was. A 16-byte key gives nk = 4,
// 10 rounds and 44 words; a 32-byte key gives nk = 8, 14 rounds and 60 words.
bool Aes::SetKey(const uint8_t* key, size_t length) {
    if (length != 16 && length != 24 && length != 32) return false;
    const uint8_t* sbox = TheTables().sbox;
    const int nk = static_cast<int>(length / 4);
    m_rounds = nk + 6;
    const int words = 4 * (m_rounds + 1);
    uint32_t* w = m_roundKeyWords;
    for (int i = 0; i < nk; ++i)
        w[i] = LoadBigEndian(key + 4 * i);
    uint8_t rcon = 1;
    for (int i = nk; i < words; ++i) {
        uint32_t temp = w[i - 1];
        // Every nk-th word is rotated, substituted and xored with rcon, which doubles each time:
        // 1, 2, 4, …, 0x80, then 0x1B. Only 32-byte keys get the extra substitution at i % 8 == 4.
        if (i % nk == 0) {
            temp = SubWord(sbox, (temp << 8) | (temp >> 24)) ^ (uint32_t(rcon) << 24);
            rcon = Times2(rcon);
        } else if (nk > 6 && i % nk == 4) {
            temp = SubWord(sbox, temp);
        }
        w[i] = w[i - nk] ^ temp;
    }
    // A big-endian byte image of the same schedule, for the hardware path; the portable path reads
    // the words. SetKey fills both, so EncryptBlocks needs it first.
    for (int i = 0; i < words; ++i)
        StoreBigEndian(m_roundKeyBytes + 4 * i, w[i]);
    return true;
}

void Aes::EncryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const {
    if (g_useHardware) {
        AesEncryptBlocksHardware(m_roundKeyBytes, m_rounds, in, out, blocks);
        return;
    }
    for (size_t i = 0; i < blocks; ++i)
        EncryptBlockPortable(m_roundKeyWords, m_rounds, in + 16 * i, out + 16 * i);
}

// Clears both copies of the schedule. Once this has run, the object needs SetKey again before it
// can encrypt.
void Aes::Wipe() {
    SecureZeroMemory(m_roundKeyBytes, sizeof(m_roundKeyBytes));
    SecureZeroMemory(m_roundKeyWords, sizeof(m_roundKeyWords));
    m_rounds = 0;
}

} // namespace zip
