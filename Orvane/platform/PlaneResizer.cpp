/*
 * Resizes one plane of 8-bit samples linearly in two passes per output line: two source lines are
 * blended into one, and that line is then filtered across in runs of eight output samples.
 * `prepare` works out tables of window starts, sample offsets and weights for a pair of sizes, and
 * `resizeLine` only follows them, so it must come after a successful `prepare`; `resize` does both
 * for a whole plane. The plain, SSSE3 and AVX2 routines share the same tables and rounding, so the
 * chosen `code_` changes the speed and how far past a line's end memory is touched, not the
 * samples within the width.
 */
#include "platform/PlaneResizer.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVANE_PLANE_RESIZER_X86 1
#endif

namespace orvane::platform {

namespace {

// The source position of output sample `at` of `to` (from `from` samples), in 128ths of a sample,
// rounded, clamped to the first and last sample; the centres of both grids aligned.
int sourcePosition(int at, int from, int to) {
    // 2 * to * position = (2 * at + 1) * from * 128 - 128 * to
    const std::int64_t twice = (2 * std::int64_t(at) + 1) * from * 128 - std::int64_t(128) * to;
    // Output centres that fall before the first source centre take the first sample unblended.
    // Going from 4 samples to 8, output 0 gives 512 - 1024, hence 0, while output 1 gives 1536 -
    // 1024 = 512 and position (512 + 8) / 16 = 32, a quarter of the way from sample 0 to sample 1.
    if (twice <= 0) {
        return 0;
    }
    const std::int64_t position = (twice + to) / (2 * std::int64_t(to));
    // The upper clamp lands exactly on the last sample, with no fraction, so whatever lies after
    // it gets weight 0.
    return int(std::min<std::int64_t>(position, std::int64_t(from - 1) * 128));
}

// One output line blended from the source lines `upper` and `lower`: `weight` 128ths of the lower.
void blendPlain(const std::uint8_t* upper, const std::uint8_t* lower, int weight, std::uint8_t* out,
                int count) {
    // The 64 rounds to nearest before the division by 128: samples 100 and 200 at weight 32 give
    // (9600 + 6400 + 64) >> 7 = 125.
    for (int i = 0; i < count; ++i) {
        out[i] = std::uint8_t((upper[i] * (128 - weight) + lower[i] * weight + 64) >> 7);
    }
}

// The scalar reading of the vector tables: each run of eight outputs has one window start and 16
// table bytes, two per output. It writes exactly `width` samples, but at the last source sample
// the second offset points one byte past the line, which is read even though its weight is 0.
void runsPlain(const std::uint8_t* line, const int* starts, const std::uint8_t* shuffles,
               const std::int8_t* weights, std::uint8_t* out, int width) {
    for (int x = 0; x < width; ++x) {
        const int run = x / 8;
        const int slot = 2 * (x % 8);
        const std::uint8_t* window = line + starts[run];
        const std::uint8_t* pair = shuffles + 16 * run + slot;
        const std::int8_t* weight = weights + 16 * run + slot;
        // Both weights are stored negated, so `sum` is zero or negative and subtracting it from 64
        // gives the rounded positive total.
        const int sum = window[pair[0]] * weight[0] + window[pair[1]] * weight[1];
        out[x] = std::uint8_t((64 - sum) >> 7);
    }
}

#ifdef ORVANE_PLANE_RESIZER_X86

// The weights of a blend, as the multiply-add takes them: (-(128 - w), -w) for each byte pair.
__attribute__((target("ssse3"))) __m128i blendWeights128(int weight) {
    // For weight 32 the bytes are -96 and -32. Weight 0 would still fit, as -128.
    const auto upper = std::uint8_t(std::int8_t(-(128 - weight)));
    const auto lower = std::uint8_t(std::int8_t(-weight));
    // The upper line's weight goes in the low byte because the unpacking puts the upper line's
    // sample first in each pair.
    return _mm_set1_epi16(std::int16_t(std::uint16_t(upper) | std::uint16_t(lower) << 8));
}

// Works in whole steps of 16, so both sources are read and `out` is written up to `count` rounded
// up to 16: a count of 20 touches 32 bytes.
__attribute__((target("ssse3"))) void blendSsse3(const std::uint8_t* upper, const std::uint8_t* lower,
                                                 int weight, std::uint8_t* out, int count) {
    const __m128i weights = blendWeights128(weight);
    const __m128i half = _mm_set1_epi16(64);
    for (int i = 0; i < count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
        const __m128i low =
            _mm_srli_epi16(_mm_sub_epi16(half, _mm_maddubs_epi16(_mm_unpacklo_epi8(a, b), weights)), 7);
        const __m128i high =
            _mm_srli_epi16(_mm_sub_epi16(half, _mm_maddubs_epi16(_mm_unpackhi_epi8(a, b), weights)), 7);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
}

// Each run loads 16 source bytes from its start, picks eight neighbouring pairs out of them and
// writes 8 bytes, so `out` needs room for 8 * `runs` samples even when the picture's width ends
// inside the last run.
__attribute__((target("ssse3"))) void runsSsse3(const std::uint8_t* line, const int* starts,
                                                const std::uint8_t* shuffles, const std::int8_t* weights,
                                                std::uint8_t* out, int runs) {
    // The sums lie between -32640 (255 * -128) and 0, so 64 minus a sum stays within a signed
    // 16-bit lane and the logical shift is right for it.
    const __m128i half = _mm_set1_epi16(64);
    for (int run = 0; run < runs; ++run) {
        const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + starts[run]));
        const __m128i pairs =
            _mm_shuffle_epi8(window, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles + 16 * run)));
        const __m128i sums =
            _mm_maddubs_epi16(pairs, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 16 * run)));
        const __m128i samples = _mm_srli_epi16(_mm_sub_epi16(half, sums), 7);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * run), _mm_packus_epi16(samples, samples));
    }
}

// As `blendSsse3`, in steps of 32. Unpacking and packing both work within 128-bit lanes, so the
// samples come out in order without a permute.
__attribute__((target("avx2"))) void blendAvx2(const std::uint8_t* upper, const std::uint8_t* lower,
                                               int weight, std::uint8_t* out, int count) {
    const auto up = std::uint8_t(std::int8_t(-(128 - weight)));
    const auto down = std::uint8_t(std::int8_t(-weight));
    const __m256i weights = _mm256_set1_epi16(std::int16_t(std::uint16_t(up) | std::uint16_t(down) << 8));
    const __m256i half = _mm256_set1_epi16(64);
    for (int i = 0; i < count; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + i));
        const __m256i low = _mm256_srli_epi16(
            _mm256_sub_epi16(half, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), weights)), 7);
        const __m256i high = _mm256_srli_epi16(
            _mm256_sub_epi16(half, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), weights)), 7);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(low, high));
    }
}

__attribute__((target("avx2"))) void runsAvx2(const std::uint8_t* line, const int* starts,
                                              const std::uint8_t* shuffles, const std::int8_t* weights,
                                              std::uint8_t* out, int runs) {
    const __m256i half = _mm256_set1_epi16(64);
    int run = 0;
    // Two runs at a time, each with its own window in its own lane, because the byte shuffle
    // cannot reach across lanes.
    for (; run + 2 <= runs; run += 2) {
        const __m256i window = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + starts[run]))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + starts[run + 1])), 1);
        const __m256i pairs = _mm256_shuffle_epi8(
            window, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffles + 16 * run)));
        const __m256i sums = _mm256_maddubs_epi16(
            pairs, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 16 * run)));
        const __m256i samples = _mm256_srli_epi16(_mm256_sub_epi16(half, sums), 7);
        // Each lane packs its run into its low half: the two halves side by side.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(samples, samples), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * run), _mm256_castsi256_si128(packed));
    }
    // An odd count leaves one run, which the 128-bit routine finishes with every table pointer
    // moved on to it.
    if (run < runs) {
        runsSsse3(line, starts + run, shuffles + 16 * run, weights + 16 * run, out + 8 * run, runs - run);
    }
}

#endif

// `Code::best` is not a routine of its own and gives false here, so `setCode` resolves it first.
// Builds for other processors accept only `plain`.
bool processorRuns(PlaneResizer::Code code) {
    switch (code) {
#ifdef ORVANE_PLANE_RESIZER_X86
    case PlaneResizer::Code::avx2:
        return __builtin_cpu_supports("avx2");
    case PlaneResizer::Code::ssse3:
        return __builtin_cpu_supports("ssse3");
#endif
    case PlaneResizer::Code::plain:
        return true;
    default:
        return false;
    }
}

} // namespace

// The processor is asked once, on the first call, and the answer kept for the life of the process.
PlaneResizer::Code PlaneResizer::bestCode() {
    static const Code found = processorRuns(Code::avx2)    ? Code::avx2
                              : processorRuns(Code::ssse3) ? Code::ssse3
                                                           : Code::plain;
    return found;
}

bool PlaneResizer::setCode(Code code) {
    if (code == Code::best) {
        code = bestCode();
    }
    // A refused code leaves the current one in place. An accepted one needs no new `prepare`,
    // since the tables do not depend on it.
    if (!processorRuns(code)) {
        return false;
    }
    code_ = code;
    return true;
}

// Each side may shrink to half at most: a width of 1280 can become 640 but not 639. Beyond that,
// two samples per output would skip source samples and a run of eight could outgrow its 16-byte
// window. The products are 64-bit so that doubling a large size cannot overflow.
bool PlaneResizer::resizes(QSize from, QSize to) {
    return !from.isEmpty() && !to.isEmpty() && std::int64_t(to.width()) * 2 >= from.width() &&
           std::int64_t(to.height()) * 2 >= from.height();
}

bool PlaneResizer::prepare(QSize from, QSize to) {
    if (!resizes(from, to)) {
        return false;
    }
    // Repeated calls with the same sizes keep the tables, so calling this for every picture of a
    // stream costs little.
    if (from == from_ && to == to_) {
        return true;
    }
    from_ = from;
    to_ = to;
    const int runs = writtenWidth(to.width()) / 8;
    runStart_.assign(std::size_t(runs), 0);
    runShuffle_.assign(std::size_t(runs) * 16, 0);
    runWeights_.assign(std::size_t(runs) * 16, 0);
    for (int run = 0; run < runs; ++run) {
        // The window begins at the whole source sample under the run's first output. From 1280 to
        // 1102, output 8 is at position 1200, which is sample 9 and weight 48, so run 1 starts at
        // 9 and its first pair is weighted -80 and -48.
        const int start = sourcePosition(8 * run, from.width(), to.width()) >> 7;
        runStart_[std::size_t(run)] = start;
        for (int slot = 0; slot < 8; ++slot) {
            // A run lying wholly past the width may start beyond the sample repeated here; the
            // offset is then held at 0 instead of going negative.
            const int at = std::min(8 * run + slot, to.width() - 1); // past the width: the last again
            const int position = sourcePosition(at, from.width(), to.width());
            // Within the window: at most half the source's width a step, 14 samples over the run.
            const int offset = std::clamp((position >> 7) - start, 0, 14);
            const int weight = position & 127;
            const std::size_t i = std::size_t(run) * 16 + std::size_t(slot) * 2;
            // Offsets stay at 15 or below, so the shuffle never sees the high bit that would make
            // it write a zero. At exactly half size slot 7 reaches offsets 14 and 15, the end of
            // the window.
            runShuffle_[i] = std::uint8_t(offset);
            runShuffle_[i + 1] = std::uint8_t(offset + 1);
            // Negated because a full weight of 128 does not fit a signed byte, while -128 does;
            // every routine turns the sign back with its 64 - sum.
            runWeights_[i] = std::int8_t(-(128 - weight));
            runWeights_[i + 1] = std::int8_t(-weight);
        }
    }
    lineFirst_.assign(std::size_t(to.height()), 0);
    lineWeight_.assign(std::size_t(to.height()), 0);
    for (int line = 0; line < to.height(); ++line) {
        const int position = sourcePosition(line, from.height(), to.height());
        lineFirst_[std::size_t(line)] = position >> 7;
        lineWeight_[std::size_t(line)] = std::uint8_t(position & 127);
    }
    // The blended line, with room for the last window and the vector code's whole steps.
    blended_.assign(std::size_t((from.width() + 31) / 32 * 32 + sourceSlack), 0);
    return true;
}

// Gives false, with nothing written, for a null pointer or sizes `resizes` refuses. The vector
// routines read past the end of source lines and fill whole runs in the target, so both planes
// need room after their last line.
bool PlaneResizer::resize(const std::uint8_t* source, int sourceStride, QSize from, std::uint8_t* target,
                          int targetStride, QSize to) {
    if (source == nullptr || target == nullptr || !prepare(from, to)) {
        return false;
    }
    for (int y = 0; y < to.height(); ++y) {
        const std::uint8_t* line = source + std::ptrdiff_t(upperLine(y)) * sourceStride;
        // The lower line exists: a weight is left only between two lines.
        resizeLine(y, line, blends(y) ? line + sourceStride : nullptr,
                   target + std::ptrdiff_t(y) * targetStride);
    }
    return true;
}

// The two source lines come as separate pointers and need not be adjacent in memory. `lower` is
// read only when the line's weight is not 0, so it may be null otherwise.
void PlaneResizer::resizeLine(int y, const std::uint8_t* upper, const std::uint8_t* lower,
                              std::uint8_t* out) {
    const int runs = writtenWidth(to_.width()) / 8;
    const int weight = lineWeight_[std::size_t(y)];
    const std::uint8_t* line = upper;
    // Without a weight the filter across reads the caller's line directly, up to 15 bytes past its
    // last sample. With one, the blend itself may read up to 31 bytes past in its last step, and
    // its result goes to `blended_`, which the next blended line overwrites.
    if (weight != 0) {
        switch (code_) {
#ifdef ORVANE_PLANE_RESIZER_X86
        case Code::avx2:
            blendAvx2(upper, lower, weight, blended_.data(), from_.width());
            break;
        case Code::ssse3:
            blendSsse3(upper, lower, weight, blended_.data(), from_.width());
            break;
#endif
        default:
            blendPlain(upper, lower, weight, blended_.data(), from_.width());
            break;
        }
        line = blended_.data();
    }
    // The vector routines take a count of runs and also fill the padding after the width; the
    // plain one takes the width and leaves that padding untouched.
    switch (code_) {
#ifdef ORVANE_PLANE_RESIZER_X86
    case Code::avx2:
        runsAvx2(line, runStart_.data(), runShuffle_.data(), runWeights_.data(), out, runs);
        break;
    case Code::ssse3:
        runsSsse3(line, runStart_.data(), runShuffle_.data(), runWeights_.data(), out, runs);
        break;
#endif
    default:
        runsPlain(line, runStart_.data(), runShuffle_.data(), runWeights_.data(), out, to_.width());
        break;
    }
}

} // namespace orvane::platform
