#pragma once
// The small value types nested in the application model (`AppModel::Connection`, `AppModel::Section`,
// ...). They are plain values: the tagged ones compare equal when they are the same case with equal
// payloads (texts by content, moments exactly), and their payloads are reached only through the case
// that carries them.

#include "platform/Clock.h"
#include "records/Declarations.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::app {

// The link with the selected engine.
class Connection {
public:
    enum class Kind { unknown, connecting, connected, disconnected };

    Connection() = default;
    static Connection unknown() { return Connection(Kind::unknown, {}); }
    static Connection connecting() { return Connection(Kind::connecting, {}); }
    static Connection connected() { return Connection(Kind::connected, {}); }
    // The last attempt failed; `error` is the message shown to the operator.
    static Connection disconnected(std::string error) {
        return Connection(Kind::disconnected, std::move(error));
    }

    Kind kind() const { return kind_; }
    bool isConnected() const { return kind_ == Kind::connected; }
    // The error text of `disconnected`; nothing for the other cases.
    std::optional<std::string> error() const;

    friend bool operator==(const Connection&, const Connection&) = default;

private:
    Connection(Kind kind, std::string text)
        : kind_(kind)
        , text_(std::move(text)) {}
    Kind kind_ = Kind::unknown;
    std::string text_;
};

// The outcome of the identity check of the selected processor.
class ProcessorStatus {
public:
    enum class Kind { unknown, identified, unpaired, unauthorized, mismatch, unavailable };

    ProcessorStatus() = default;
    static ProcessorStatus unknown() { return ProcessorStatus(Kind::unknown, {}); }
    static ProcessorStatus identified() { return ProcessorStatus(Kind::identified, {}); }
    static ProcessorStatus unpaired() { return ProcessorStatus(Kind::unpaired, {}); }
    static ProcessorStatus unauthorized() { return ProcessorStatus(Kind::unauthorized, {}); }
    // Another engine answered; the text is its id.
    static ProcessorStatus mismatch(std::string engineID) {
        return ProcessorStatus(Kind::mismatch, std::move(engineID));
    }
    static ProcessorStatus unavailable(std::string text) {
        return ProcessorStatus(Kind::unavailable, std::move(text));
    }

    Kind kind() const { return kind_; }
    // The text of `mismatch` and `unavailable`; nothing for the other cases.
    std::optional<std::string> text() const;

    friend bool operator==(const ProcessorStatus&, const ProcessorStatus&) = default;

private:
    ProcessorStatus(Kind kind, std::string text)
        : kind_(kind)
        , text_(std::move(text)) {}
    Kind kind_ = Kind::unknown;
    std::string text_;
};

// The state of a launch of the engine on this computer.
class LaunchPhase {
public:
    enum class Kind { idle, starting, waitingHealth, running, failed };

    LaunchPhase() = default;
    static LaunchPhase idle() { return LaunchPhase(Kind::idle, {}, {}, {}); }
    static LaunchPhase starting(platform::WallTime since, std::string detail) {
        return LaunchPhase(Kind::starting, since, std::move(detail), {});
    }
    static LaunchPhase waitingHealth(platform::WallTime since, std::optional<std::string> dataDir) {
        return LaunchPhase(Kind::waitingHealth, since, {}, std::move(dataDir));
    }
    static LaunchPhase running(std::optional<std::string> dataDir) {
        return LaunchPhase(Kind::running, {}, {}, std::move(dataDir));
    }
    static LaunchPhase failed(std::string message) {
        return LaunchPhase(Kind::failed, {}, std::move(message), {});
    }

    Kind kind() const { return kind_; }
    // When the launch began: `starting` and `waitingHealth`.
    std::optional<platform::WallTime> since() const { return since_; }
    // `starting`'s detail.
    std::optional<std::string> detail() const;
    // `waitingHealth`'s and `running`'s data folder.
    std::optional<std::string> dataDir() const { return dataDir_; }
    // `failed`'s message.
    std::optional<std::string> message() const;

    friend bool operator==(const LaunchPhase&, const LaunchPhase&) = default;

private:
    LaunchPhase(Kind kind, std::optional<platform::WallTime> since, std::string text,
                std::optional<std::string> dataDir)
        : kind_(kind)
        , since_(since)
        , text_(std::move(text))
        , dataDir_(std::move(dataDir)) {}
    Kind kind_ = Kind::idle;
    std::optional<platform::WallTime> since_;
    std::string text_;
    std::optional<std::string> dataDir_;
};

// What the inspector shows: a live track, an event, or nothing.
class Selection {
public:
    enum class Kind { none, track, event };

    Selection() = default;
    static Selection none() { return Selection(Kind::none, {}); }
    static Selection track(std::string trackID) { return Selection(Kind::track, std::move(trackID)); }
    static Selection event(std::string eventID) { return Selection(Kind::event, std::move(eventID)); }

    Kind kind() const { return kind_; }
    // The id of the selected track, or nothing.
    std::optional<std::string> trackID() const;
    // The id of the selected event, or nothing.
    std::optional<std::string> eventID() const;

    friend bool operator==(const Selection&, const Selection&) = default;

private:
    Selection(Kind kind, std::string id)
        : kind_(kind)
        , id_(std::move(id)) {}
    Kind kind_ = Kind::none;
    std::string id_;
};

// The load state of the events catalog.
class CatalogLoad {
public:
    enum class Kind { idle, loading, loaded, failed };

    CatalogLoad() = default;
    static CatalogLoad idle() { return CatalogLoad(Kind::idle, {}); }
    static CatalogLoad loading() { return CatalogLoad(Kind::loading, {}); }
    static CatalogLoad loaded() { return CatalogLoad(Kind::loaded, {}); }
    static CatalogLoad failed(std::string error) { return CatalogLoad(Kind::failed, std::move(error)); }

    Kind kind() const { return kind_; }
    std::optional<std::string> error() const;

    friend bool operator==(const CatalogLoad&, const CatalogLoad&) = default;

private:
    CatalogLoad(Kind kind, std::string text)
        : kind_(kind)
        , text_(std::move(text)) {}
    Kind kind_ = Kind::idle;
    std::string text_;
};

// The section of the main window and the tabs of the station, scene-memory and settings screens.
// Each case's raw text is its name; it is also its identity and its hash.
enum class Section { observe, events, memory, station };
enum class StationTab { sources, scene, validation };
enum class MemoryTab { patterns, reviews, context };
enum class SettingsTab { general, processors, monitoring, alerts, storage, intelligence };

// Every case, in the declared order.
template <class Tab>
struct CaseList;
template <>
struct CaseList<Section> {
    static constexpr std::array<Section, 4> all{Section::observe, Section::events, Section::memory,
                                                Section::station};
};
template <>
struct CaseList<StationTab> {
    static constexpr std::array<StationTab, 3> all{StationTab::sources, StationTab::scene,
                                                   StationTab::validation};
};
template <>
struct CaseList<MemoryTab> {
    static constexpr std::array<MemoryTab, 3> all{MemoryTab::patterns, MemoryTab::reviews,
                                                  MemoryTab::context};
};
template <>
struct CaseList<SettingsTab> {
    static constexpr std::array<SettingsTab, 6> all{SettingsTab::general,    SettingsTab::processors,
                                                    SettingsTab::monitoring, SettingsTab::alerts,
                                                    SettingsTab::storage,    SettingsTab::intelligence};
};

template <class Tab>
constexpr const auto& allCases() {
    return CaseList<Tab>::all;
}

std::string_view rawValue(Section value);
std::string_view rawValue(StationTab value);
std::string_view rawValue(MemoryTab value);
std::string_view rawValue(SettingsTab value);

// The case whose raw text is exactly `raw` (letter case included); nothing for any other text.
template <class Tab>
std::optional<Tab> fromRawValue(std::string_view raw) {
    for (Tab value : allCases<Tab>()) {
        if (rawValue(value) == raw) {
            return value;
        }
    }
    return std::nullopt;
}

// The verdict being written for one event.
struct ReviewDraft {
    std::string classification;
    std::string note;
    bool useAsExample = false;

    // The draft a review opens with: the event's current verdict, each missing part replaced by
    // "indeterminado", an empty note and the flag off.
    static ReviewDraft seeded(const std::optional<records::ReviewRevision>& verdict);

    friend bool operator==(const ReviewDraft&, const ReviewDraft&) = default;
};

} // namespace orvane::app

template <>
struct std::hash<orvane::app::Section> {
    std::size_t operator()(orvane::app::Section v) const noexcept {
        return std::hash<std::string_view>{}(orvane::app::rawValue(v));
    }
};
template <>
struct std::hash<orvane::app::StationTab> {
    std::size_t operator()(orvane::app::StationTab v) const noexcept {
        return std::hash<std::string_view>{}(orvane::app::rawValue(v));
    }
};
template <>
struct std::hash<orvane::app::MemoryTab> {
    std::size_t operator()(orvane::app::MemoryTab v) const noexcept {
        return std::hash<std::string_view>{}(orvane::app::rawValue(v));
    }
};
template <>
struct std::hash<orvane::app::SettingsTab> {
    std::size_t operator()(orvane::app::SettingsTab v) const noexcept {
        return std::hash<std::string_view>{}(orvane::app::rawValue(v));
    }
};
