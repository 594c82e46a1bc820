#pragma once
// Resizes one plane of 8-bit samples (a picture's luma or one of its chroma planes) by linear
// interpolation in both directions, the centres of the two sample grids aligned, for a result at
// least half the source's size in each direction (a further reduction would skip samples, and
// there other filters serve).
//
// Each output line is first blended from the two source lines about it (one of them alone where it
// falls on a line), then each run of eight output samples is read from one 16-byte window of that
// line: one shuffle puts every sample's two neighbours side by side and one multiply-add weighs
// them (7-bit weights, the vector code on processors with SSSE3 or AVX2, the same arithmetic in
// plain code elsewhere, so every processor gives the same samples). That is about a quarter of the
// work of resizing the 32-bit pixels the planes turn into.
//
// The maps from output to source positions are kept while the sizes stay the same. Not
// thread-safe: one resizer per thread.

#include <QSize>
#include <cstdint>
#include <vector>

namespace orvane::platform {

class PlaneResizer {
public:
    // Bytes the source must have readable past the last sample of each line (for its last line,
    // after the plane's end): the windows and the blending read that far.
    static constexpr int sourceSlack = 32;

    // Whether a plane of `from` samples resizes to `to` here: both non-empty, and `to` at least half
    // of `from` in each direction.
    static bool resizes(QSize from, QSize to);

    // `to.width()` rounded up to whole runs of eight: what each output line must have room for
    // (the samples past the width are written, and mean nothing).
    static int writtenWidth(int width) { return (width + 7) / 8 * 8; }

    // Resizes the plane at `source` (`from` samples, lines `sourceStride` bytes apart) into
    // `target` (`to` samples, lines `targetStride` bytes apart, each with room for `writtenWidth`).
    // False, with nothing written, when it does not `resizes` them.
    bool resize(const std::uint8_t* source, int sourceStride, QSize from, std::uint8_t* target,
                int targetStride, QSize to);

    // Line by line, for a plane that arrives a band at a time: after `prepare(from, to)` (false when
    // it does not `resizes` them), output line `line` is made from source line `upperLine(line)`
    // and, when `blends(line)`, the one below it; `resizeLine` writes it into `target` (room for
    // `writtenWidth` samples). Both source lines need `sourceSlack` readable bytes past the width.
    bool prepare(QSize from, QSize to);
    int upperLine(int line) const { return lineFirst_[std::size_t(line)]; }
    bool blends(int line) const { return lineWeight_[std::size_t(line)] != 0; }
    void resizeLine(int line, const std::uint8_t* upper, const std::uint8_t* lower, std::uint8_t* target);

    // Which code runs: the best the processor has (AVX2, else SSSE3, else the plain code), or, for
    // tests that compare them, one named path. False, with the code as it was, when the processor
    // cannot run the one named.
    enum class Code { best, avx2, ssse3, plain };
    bool setCode(Code code);

private:
    // The code that runs (never `best`): chosen once, so a line costs no look-up.
    Code code_ = bestCode();
    static Code bestCode();
    QSize from_;
    QSize to_;
    // For each run of eight output samples: the first source sample of its window, the shuffle that
    // lays each output's two neighbours side by side, and their (negated) weights.
    std::vector<int> runStart_;
    std::vector<std::uint8_t> runShuffle_; // 16 a run
    std::vector<std::int8_t> runWeights_;  // 16 a run
    // For each output line: the upper source line and the lower one's weight out of 128.
    std::vector<int> lineFirst_;
    std::vector<std::uint8_t> lineWeight_;
    std::vector<std::uint8_t> blended_;
};

} // namespace orvane::platform
