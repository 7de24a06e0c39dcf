#include "core/pixels/ChannelOrder.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LUMIVRA_SWAP_SSSE3 1
#else
#define LUMIVRA_SWAP_SSSE3 0
#endif

namespace lumivra {

namespace {

void SwapPlain(const std::uint8_t* src, std::uint8_t* dst, int n) {
    for (int i = 0; i < n; ++i, src += 3, dst += 3) {
        const std::uint8_t a = src[0], b = src[1], c = src[2];
        dst[0] = c, dst[1] = b, dst[2] = a;
    }
}

#if LUMIVRA_SWAP_SSSE3
// Four pixels a step through one 16-byte shuffle. Each step reads and writes 16 bytes of
// which 12 are its pixels; steps stop while 16 bytes still remain, so nothing outside the rows
// is touched, and the 4 extra bytes written are the next step's, which it writes again.
__attribute__((target("ssse3"))) void SwapSsse3(const std::uint8_t* src, std::uint8_t* dst, int n) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
    int i = 0;
    for (; i + 6 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * i), _mm_shuffle_epi8(v, order));
    }
    SwapPlain(src + 3 * i, dst + 3 * i, n - i);
}
#endif

} // namespace

void SwapRedBlue(const std::uint8_t* src, std::uint8_t* dst, int n) {
#if LUMIVRA_SWAP_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return SwapSsse3(src, dst, n);
#endif
    SwapPlain(src, dst, n);
}

} // namespace lumivra
