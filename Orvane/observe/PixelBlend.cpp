/*
 * Lays premultiplied pixels over a line of others, in eights with AVX2 where the processor has it
 * and one by one elsewhere. `over` and `colourOver` pick the path through `wide`, and the wide
 * loops leave the last pixels, fewer than eight, to the plain ones. Both paths round alike, so the
 * result does not depend on the processor. Each channel of a source pixel must be at most its
 * alpha, or the sums would carry into the next channel.
 */
#include "observe/PixelBlend.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVANE_PIXEL_BLEND_X86 1
#endif

namespace orvane::observe::PixelBlend {

namespace {

// Each 8-bit channel of `x` times `a` (0 to 255), divided by 255 with the painter's rounding.
inline QRgb times(QRgb x, QRgb a) {
    // Two channels are multiplied at once, each in its own 16 bits: the largest sum, 65025 + 254 +
    // 128 = 65407, still fits. A channel of 200 with `a` at 128 gives 25600 + 100 + 128 = 25828,
    // which shifted by 8 is 100.
    QRgb low = (x & 0xff00ff) * a;
    low = ((low + ((low >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    QRgb high = ((x >> 8) & 0xff00ff) * a;
    // Not shifted back: the result already stands in the upper byte of each half, where these two
    // channels belong.
    high = (high + ((high >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return high | low;
}

inline QRgb blend(QRgb beneath, QRgb source) {
    return source + times(beneath, 255 - qAlpha(source));
}

void overPlain(QRgb* line, const QRgb* source, int count) {
    for (int i = 0; i < count; ++i) {
        if (source[i] != 0) {
            line[i] = blend(line[i], source[i]);
        }
    }
}

void colourOverPlain(QRgb* line, QRgb colour, int count) {
    for (int i = 0; i < count; ++i) {
        line[i] = blend(line[i], colour);
    }
}

#if defined(ORVANE_PIXEL_BLEND_X86)
// Eight pixels of `beneath` times the eight weights of `weights` (each 0 to 255 in both 16-bit
// halves of its pixel), divided by 255 as `times` divides.
__attribute__((target("avx2"))) inline __m256i times8(__m256i beneath, __m256i weights) {
    const __m256i lowBytes = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    __m256i blueRed = _mm256_mullo_epi16(_mm256_and_si256(beneath, lowBytes), weights);
    __m256i greenAlpha = _mm256_mullo_epi16(_mm256_srli_epi16(beneath, 8), weights);
    blueRed = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(blueRed, _mm256_srli_epi16(blueRed, 8)), half), 8);
    greenAlpha = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(greenAlpha, _mm256_srli_epi16(greenAlpha, 8)), half), 8);
    return _mm256_or_si256(blueRed, _mm256_slli_epi16(greenAlpha, 8));
}

// What each of eight source pixels leaves of the pixel beneath, in both 16-bit halves.
__attribute__((target("avx2"))) inline __m256i leftBy(__m256i source) {
    // An alpha of 115 leaves 140, written as 0x008c008c so that one multiplication weighs two
    // channels.
    const __m256i left = _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(source, 24));
    return _mm256_or_si256(left, _mm256_slli_epi32(left, 16));
}

__attribute__((target("avx2"))) void overWide(QRgb* line, const QRgb* source, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        // Skipping changes nothing: an empty source pixel weighs the one beneath by 255, which
        // gives that pixel back as it was.
        if (_mm256_testz_si256(s, s)) {
            continue; // nothing to lay over
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + i), _mm256_add_epi32(s, times8(d, leftBy(s))));
    }
    overPlain(line + i, source + i, count - i);
}

__attribute__((target("avx2"))) void colourOverWide(QRgb* line, QRgb colour, int count) {
    int i = 0;
    const __m256i s = _mm256_set1_epi32(int(colour));
    const __m256i weights = leftBy(s);
    for (; i + 8 <= count; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + i), _mm256_add_epi32(s, times8(d, weights)));
    }
    colourOverPlain(line + i, colour, count - i);
}

bool wide() {
    // Asked once and kept; the AVX2 functions may run only after this has answered true.
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif

} // namespace

void over(QRgb* line, const QRgb* source, int count) {
#if defined(ORVANE_PIXEL_BLEND_X86)
    if (wide()) {
        overWide(line, source, count);
        return;
    }
#endif
    overPlain(line, source, count);
}

void colourOver(QRgb* line, QRgb colour, int count) {
#if defined(ORVANE_PIXEL_BLEND_X86)
    if (wide()) {
        colourOverWide(line, colour, count);
        return;
    }
#endif
    colourOverPlain(line, colour, count);
}

} // namespace orvane::observe::PixelBlend
