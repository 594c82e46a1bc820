// What reading a page of events costs through the record coder, next to what parsing the same
// bytes with plain Boost.JSON costs, for a first page (300 events) and a very long one (10,000):
// the median time of each, alternating in one loop so that both see the same machine, their
// throughput and ratio, and the most heap each holds at once (counted by this program's own
// operator new). Run: build/tests/benchmarks/bench_records [seconds per page, default 5 | --quick (1 s)]
//
// The records below have the shape and size of the engine's events (times, 33 measured features,
// hypotheses, keyframes, clip, context, review), so the pages are the size real pages are.

#include "BenchFigures.h"
#include "records/Coding.h"

#include <algorithm>
#include <atomic>
#include <boost/json/parse.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <new>
#include <string>
#include <vector>

// Every heap allocation of the program counted, so that a step's peak can be read.
namespace {
// Sum of the usable sizes of the blocks now held. Constant initialisation makes it ready for
// allocations made while other globals are still being constructed.
std::atomic<std::size_t> heldBytes{0};
// Highest value heldBytes has reached since peakOf last lowered it to the current level.
std::atomic<std::size_t> peakBytes{0};

// Counts what malloc really set aside, not what was asked for, so uncounted can subtract the same
// figure from the pointer alone, with no size stored beside the block.
void* counted(std::size_t size) {
    // malloc(0) may return null, which the next test would take for exhaustion, while operator new
    // must give a non-null pointer even for zero bytes.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    // The atomic += yields the total including this block, so the peak is compared with a level
    // that was really reached, even with other threads allocating.
    const std::size_t now = heldBytes += malloc_usable_size(p);
    std::size_t peak = peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends either when this thread has stored its
    // total or when another has already stored one at least as high.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}

// Counterpart of counted: it may only be given pointers that came from malloc, or null, which
// delete allows.
void uncounted(void* p) noexcept {
    if (p != nullptr) {
        // The size has to be read before the free, because afterwards the pointer may no longer be
        // asked about.
        heldBytes -= malloc_usable_size(p);
        std::free(p);
    }
}

// Keeps the optimiser from dropping a result.
void escape(void* p) {
    // The empty instruction takes the pointer and claims to touch memory, so the compiler must
    // assume that the object is read here and has to build it in full.
    asm volatile("" : : "g"(p) : "memory");
}
} // namespace

// Replaces the global operator for the whole program. The array form and the deletes below have to
// be replaced along with it, since a block must be freed by the counterpart of what allocated it.
void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
// The size passed by the compiler is ignored: it is the requested size, while the count was raised
// by the usable one.
void operator delete(void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    uncounted(p);
}

namespace orvane::records {

// moment fills this by position, so the order of the members matters: two neighbouring strings
// swapped here would still compile.
struct BenchTimeRef {
    std::optional<double> mediaPtsS;
    std::optional<std::string> captureUtc;
    std::optional<double> captureUtcUncertaintyS;
    std::optional<std::string> timeOrigin;
    std::optional<std::string> receiptUtc;
    std::optional<std::int64_t> timeCalibrationVersion;
};
// Boost.Describe exposes only the members named in this list, so a member added to the struct has
// to be added here too. The empty parentheses mean no base classes.
BOOST_DESCRIBE_STRUCT(BenchTimeRef, (),
                      (mediaPtsS, captureUtc, captureUtcUncertaintyS, timeOrigin, receiptUtc,
                       timeCalibrationVersion))

struct BenchFeatures {
    std::optional<double> durationS, pathLengthPx, meanSpeedPxS, speedCv, linearityR2, headingDeg,
        headingChangeDeg, blinkRatio, blinkPeriodS, peakBrightness, brightnessCv, meanElongation;
    std::optional<std::int64_t> streakFrames;
    std::optional<std::string> colorHint, imageSpeedNote, polarity;
    std::optional<double> darkFraction, meanLocalBackground, meanSkyRatio, apparentSizePx, meanEdgeSharpness;
    std::optional<std::string> morphologyNote;
    std::optional<std::int64_t> shapeObservations, shapeResolved, shapeBlurred;
    std::optional<double> shapeResolvedFraction, shapeBlurredFraction, shapeAspectRatio, shapeVariation,
        shapeFillVariation, shapeMaxGapS;
    std::optional<std::string> shapeLabel, appearanceLabel;
};
BOOST_DESCRIBE_STRUCT(BenchFeatures, (),
                      (durationS, pathLengthPx, meanSpeedPxS, speedCv, linearityR2, headingDeg,
                       headingChangeDeg, blinkRatio, blinkPeriodS, peakBrightness, brightnessCv,
                       meanElongation, streakFrames, colorHint, imageSpeedNote, polarity, darkFraction,
                       meanLocalBackground, meanSkyRatio, apparentSizePx, meanEdgeSharpness, morphologyNote,
                       shapeObservations, shapeResolved, shapeBlurred, shapeResolvedFraction,
                       shapeBlurredFraction, shapeAspectRatio, shapeVariation, shapeFillVariation,
                       shapeMaxGapS, shapeLabel, appearanceLabel))

struct BenchHypothesis {
    // event fills these by position as well, with std::nullopt standing for a member left unset.
    std::optional<std::string> kind, strength;
    std::optional<std::vector<std::string>> reasons, notExcluded;
    std::optional<std::string> source;
};
BOOST_DESCRIBE_STRUCT(BenchHypothesis, (), (kind, strength, reasons, notExcluded, source))

struct BenchKeyframe {
    std::optional<std::string> name;
    std::optional<double> mediaPtsS;
};
BOOST_DESCRIBE_STRUCT(BenchKeyframe, (), (name, mediaPtsS))

struct BenchClip {
    std::optional<std::string> state, path;
    std::optional<double> startPtsS, endPtsS, sizeMb;
    // The trailing underscore is needed because protected is a C++ keyword.
    std::optional<bool> protected_;
};
BOOST_DESCRIBE_STRUCT(BenchClip, (), (state, path, startPtsS, endPtsS, sizeMb, protected_))

struct BenchQualification {
    std::optional<std::string> kind;
    std::optional<std::vector<std::string>> reasons;
    std::optional<std::int64_t> maskedCandidates;
};
BOOST_DESCRIBE_STRUCT(BenchQualification, (), (kind, reasons, maskedCandidates))

struct BenchReview {
    std::optional<std::int64_t> revision;
    std::optional<std::string> eventId, classification, note, createdAt;
    std::optional<bool> useAsExample;
};
BOOST_DESCRIBE_STRUCT(BenchReview, (), (revision, eventId, classification, note, createdAt, useAsExample))

struct BenchEvent {
    // The one member that is not optional, so an event has an id string even when nothing else is
    // set.
    std::string id;
    std::optional<std::string> label, sourceId, sceneId;
    std::optional<std::int64_t> calibrationVersion;
    std::optional<std::string> state;
    std::optional<bool> manual;
    std::optional<BenchTimeRef> start, end;
    std::optional<double> durationS;
    std::optional<std::vector<std::string>> trackIds;
    std::optional<std::string> primaryTrackId;
    std::optional<BenchFeatures> features;
    std::optional<std::vector<BenchHypothesis>> hypotheses;
    std::optional<std::vector<std::string>> limitations;
    std::optional<BenchClip> clip;
    std::optional<std::vector<BenchKeyframe>> keyframes;
    // Held as a generic JSON value, not as a described struct like the other nested parts.
    std::optional<JSONValue> context;
    std::optional<BenchReview> review;
    std::optional<bool> transient;
    std::optional<BenchQualification> qualification;
    std::optional<std::int64_t> regionsVersion;
    std::optional<std::string> createdAt, updatedAt;
};
BOOST_DESCRIBE_STRUCT(BenchEvent, (),
                      (id, label, sourceId, sceneId, calibrationVersion, state, manual, start, end, durationS,
                       trackIds, primaryTrackId, features, hypotheses, limitations, clip, keyframes, context,
                       review, transient, qualification, regionsVersion, createdAt, updatedAt))

struct BenchEventsPage {
    std::optional<std::vector<BenchEvent>> items;
    std::optional<std::int64_t> total;
    using Wrapper = void;
};
BOOST_DESCRIBE_STRUCT(BenchEventsPage, (), (items, total))

} // namespace orvane::records

namespace {

using namespace orvane::records;

// The minute is 10 + i % 50, so it stays between 10 and 59 and needs no padding: i = 49 gives
// 21:59, i = 50 is back at 21:10. Both stamps share it, the second 86 ms after the first.
BenchTimeRef moment(int i, double pts) {
    return {pts,
            "2024-05-01T21:" + std::to_string(10 + i % 50) + ":07.412Z",
            0.04,
            "wallclock_live",
            "2024-05-01T21:" + std::to_string(10 + i % 50) + ":07.498Z",
            3};
}

// Depends on i alone, so a page of a given length has the same content in every run.
BenchEvent event(int i) {
    BenchEvent e;
    // Starting at 100000 keeps the number at six digits for both page sizes: event 299 is
    // evt_20240501_100299.
    e.id = "evt_20240501_" + std::to_string(100000 + i);
    e.label = "Evento " + std::to_string(i);
    e.sourceId = "src_cam_norte";
    e.sceneId = "scn_norte_v2";
    e.calibrationVersion = 4;
    e.state = i == 0 ? "active" : "closed";
    e.manual = false;
    // Events begin 13.25 s apart and last 6.25 s, matching durationS: event 2 runs from 1227.0 to
    // 1233.25.
    e.start = moment(i, 1200.5 + i * 13.25);
    e.end = moment(i, 1206.75 + i * 13.25);
    e.durationS = 6.25;
    // Numbers advance by three and two are used, so no track belongs to two events: event 4 has
    // trk_12 and trk_13, event 5 starts at trk_15.
    e.trackIds = std::vector<std::string>{"trk_" + std::to_string(i * 3), "trk_" + std::to_string(i * 3 + 1)};
    e.primaryTrackId = "trk_" + std::to_string(i * 3);
    BenchFeatures f;
    f.durationS = 6.25, f.pathLengthPx = 412.7, f.meanSpeedPxS = 66.03, f.speedCv = 0.081,
    f.linearityR2 = 0.9964;
    f.headingDeg = 231.4, f.headingChangeDeg = 2.1, f.blinkRatio = 0.33, f.blinkPeriodS = 1.02;
    f.peakBrightness = 221, f.brightnessCv = 0.42, f.meanElongation = 1.7, f.streakFrames = 12;
    f.colorHint = "branco", f.imageSpeedNote = "velocidade compatível com aeronave", f.polarity = "claro";
    f.darkFraction = 0.0, f.meanLocalBackground = 18.5, f.meanSkyRatio = 0.12, f.apparentSizePx = 3.4;
    f.meanEdgeSharpness = 41.9, f.morphologyNote = "ponto com halo", f.shapeObservations = 140;
    f.shapeResolved = 38, f.shapeBlurred = 12, f.shapeResolvedFraction = 0.27, f.shapeBlurredFraction = 0.086;
    f.shapeAspectRatio = 1.3, f.shapeVariation = 0.21, f.shapeFillVariation = 0.18, f.shapeMaxGapS = 0.8;
    f.shapeLabel = "ponto", f.appearanceLabel = "ponto claro com piscar regular";
    e.features = f;
    e.hypotheses = std::vector<BenchHypothesis>{
        {"aeronave_provavel", "moderada",
         std::vector<std::string>{"piscar regular de 1,0 s", "trajetória retilínea", "velocidade constante"},
         std::vector<std::string>{"satelite_possivel"}, std::nullopt},
        {"satelite_possivel", "fraca", std::vector<std::string>{"sem piscar em parte do trajeto"},
         std::nullopt, "llm"},
    };
    e.limitations = std::vector<std::string>{"weak_signal", "no_calibration"};
    // Only the path changes with i. The clip times are the same in every event and enclose those
    // of event 0, 1200.5 to 1206.75.
    e.clip = BenchClip{"saved", "clips/" + e.id + ".mp4", 1198.5, 1210.0, 14.2, false};
    e.keyframes =
        std::vector<BenchKeyframe>{{"first", 1200.5}, {"peak", 1203.1}, {"last", 1206.75}, {"stack", 1203.0}};
    e.context = JSONValue::Object{
        {"status", "ok"},
        {"matches", JSONValue::Array{JSONValue::Object{
                        {"kind", "flight"}, {"callsign", "TAM3412"}, {"distance_km", 12.4}}}},
        {"queried_at", "2024-05-01T21:12:00Z"}};
    // Every third event, starting with the first, has a review: 100 of 300, or 3,334 of 10,000. In
    // the others the member stays unset.
    if (i % 3 == 0) {
        e.review =
            BenchReview{2, e.id, "aeronave", "luzes de navegação visíveis", "2024-05-02T10:00:00Z", true};
    }
    e.transient = false;
    e.qualification =
        BenchQualification{"moving", std::vector<std::string>{"movimento contínuo", "acima do horizonte"}, 0};
    e.regionsVersion = 7;
    e.createdAt = "2024-05-01T21:12:07.412000+00:00";
    e.updatedAt = "2024-05-01T21:12:20.100000+00:00";
    return e;
}

// Builds the text for a page length on first request and keeps it. The reference stays valid for
// the rest of the run, because the map is static and inserting into a std::map does not move its
// other elements.
const std::string& page(int events) {
    static std::map<int, std::string> pages;
    std::string& text = pages[events];
    if (text.empty()) {
        BenchEventsPage p;
        // Gives the optional an empty list, without which the push_back through it below would be
        // undefined.
        p.items.emplace();
        for (int i = 0; i < events; ++i) {
            p.items->push_back(event(i));
        }
        // A fixed number, independent of how many events the page holds.
        p.total = 1843;
        text = encode(p).value();
    }
    return text;
}

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a step cannot distort its duration.
template <class F>
double secondsOf(F&& step) {
    const auto start = Clock::now();
    step();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's list in order. The list must not be empty; for an
// even count the upper of the two middle values is returned, so 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The document is destroyed before returning, so the measured time includes releasing it.
void plainParse(const std::string& text) {
    boost::json::value json = boost::json::parse(text);
    escape(&json);
}

// Releases its records before returning, as plainParse does its document, so both timings cover
// building and destroying.
void decodePage(const std::string& text) {
    auto result = decode<BenchEventsPage>(text);
    if (!result) {
        std::fprintf(stderr, "decode failed: %s\n", result.error().what());
        // Ends the whole program, so that no figures are printed for a page that could not be
        // decoded.
        std::exit(1);
    }
    escape(&result);
}

// The most heap one step holds at once, beyond what was held before it.
template <class F>
std::size_t peakOf(F&& step) {
    const std::size_t before = heldBytes.load();
    // Lowers the mark to the current level, forgetting earlier peaks. With 10 MB held before and a
    // highest total of 34 MB during the step, the result is 24 MB; it cannot drop below zero, as
    // the mark only rises from here.
    peakBytes.store(before);
    step();
    return peakBytes.load() - before;
}

void measure(int events, double budgetSeconds) {
    // Has to come before the peaks are taken: encoding the page allocates too, and would otherwise
    // count towards the first step.
    const std::string& text = page(events);
    const double megabytes = static_cast<double>(text.size()) / 1e6;
    const std::size_t decodePeak = peakOf([&] { decodePage(text); });
    const std::size_t parsePeak = peakOf([&] { plainParse(text); });
    // What the decoded records themselves hold, once the document is gone.
    std::size_t recordsBytes = 0;
    {
        const std::size_t before = heldBytes.load();
        auto kept = decode<BenchEventsPage>(text);
        // Read while kept is still alive; the working memory of the decoding has been released by
        // then, so the difference is the result alone.
        recordsBytes = heldBytes.load() - before;
        escape(&kept);
    }

    // Alternating, so that both see the same machine.
    std::vector<double> parseTimes;
    std::vector<double> decodeTimes;
    const auto until = Clock::now() + std::chrono::duration<double>(budgetSeconds);
    // Five rounds run even when the budget is spent: at 300 ms a round and a 1 s budget, the fifth
    // still runs after 1.2 s. Beyond that, the budget or 1,000 rounds ends the loop, whichever
    // comes first.
    while (parseTimes.size() < 5 || (Clock::now() < until && parseTimes.size() < 1000)) {
        parseTimes.push_back(secondsOf([&] { plainParse(text); }));
        decodeTimes.push_back(secondsOf([&] { decodePage(text); }));
    }
    const double parse = median(parseTimes);
    const double decoded = median(decodeTimes);
    // Here decode / parse divides the times the other way round from the ratio in the heading:
    // 2.00 means that decoding took twice as long. MB are millions of bytes.
    std::printf("%6d events  %6.2f MB  rounds %4zu  parse %8.2f ms %7.1f MB/s  decode %8.2f ms %7.1f MB/s  "
                "decode / parse %.2f  peak: decode %6.1f MB (%.2fx page), parse %6.1f MB (%.2fx page); "
                "the records hold %.1f MB (%.2fx page)\n",
                events, megabytes, parseTimes.size(), parse * 1e3, megabytes / parse, decoded * 1e3,
                megabytes / decoded, decoded / parse, static_cast<double>(decodePeak) / 1e6,
                static_cast<double>(decodePeak) / static_cast<double>(text.size()),
                static_cast<double>(parsePeak) / 1e6,
                static_cast<double>(parsePeak) / static_cast<double>(text.size()),
                static_cast<double>(recordsBytes) / 1e6,
                static_cast<double>(recordsBytes) / static_cast<double>(text.size()));
    // The page length is part of the key, so the two pages report under different names, such as
    // records_300_decode_per_parse.
    const std::string key = "records_" + std::to_string(events) + "_decode_per_parse";
    orvane::bench::reportRatio(key.c_str(), decoded, parse, 1.0);
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    // Text that is not a number becomes 0 through atof, which leaves just the minimum of five
    // rounds per page.
    const double budget = quick ? 1.0 : argc > 1 ? std::atof(argv[1]) : 5.0;
    std::printf("records decode against a plain boost::json::parse of the same bytes (medians; ratio = "
                "parse time / decode time, above 1 is faster than the parse)\n");
    try {
        // The first page's text stays in memory while the second is measured, without affecting
        // its figures, since these are differences from the level held before.
        for (int events : {300, 10'000}) {
            measure(events, budget);
        }
    } catch (const orvane::bench::NotMeasured& failure) {
        // What notMeasured returns becomes the exit status; a failure on the first page also skips
        // the second.
        return orvane::bench::notMeasured(failure);
    }
    return 0;
}
