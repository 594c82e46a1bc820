/*
 * Reads the payloads of the tagged state values, turns tab and section cases into text, and seeds
 * review drafts. Each payload accessor tests the kind first, because the stored string is a plain
 * member that other cases leave empty or use for something else. The texts from `rawValue` feed
 * both `fromRawValue` and the hashes in the header, so they must stay distinct within each enum.
 */
#include "app-model/AppModelTypes.h"

#include "records/ReviewRevision.h"

namespace orvane::app {

std::optional<std::string> Connection::error() const {
    if (kind_ == Kind::disconnected) {
        // An empty message still comes back as a present, empty string, so presence means
        // disconnected, not that there is text.
        return text_;
    }
    return std::nullopt;
}

std::optional<std::string> ProcessorStatus::text() const {
    if (kind_ == Kind::mismatch || kind_ == Kind::unavailable) {
        return text_;
    }
    return std::nullopt;
}

std::optional<std::string> LaunchPhase::detail() const {
    // `starting` and `failed` share `text_`; without this test a failure message would read as
    // launch detail.
    if (kind_ == Kind::starting) {
        return text_;
    }
    return std::nullopt;
}

std::optional<std::string> LaunchPhase::message() const {
    if (kind_ == Kind::failed) {
        return text_;
    }
    return std::nullopt;
}

std::optional<std::string> Selection::trackID() const {
    // `id_` holds a track or an event id, so the kind decides which accessor may hand it out.
    if (kind_ == Kind::track) {
        return id_;
    }
    return std::nullopt;
}

std::optional<std::string> Selection::eventID() const {
    if (kind_ == Kind::event) {
        return id_;
    }
    return std::nullopt;
}

std::optional<std::string> CatalogLoad::error() const {
    if (kind_ == Kind::failed) {
        return text_;
    }
    return std::nullopt;
}

std::string_view rawValue(Section value) {
    switch (value) {
    case Section::observe:
        return "observe";
    case Section::events:
        return "events";
    case Section::memory:
        return "memory";
    case Section::station:
        return "station";
    }
    // Reached only by a value outside the named cases. A case listed in `CaseList` but not handled
    // above would get this empty text, and `fromRawValue` would then match it to an empty string.
    return {};
}

std::string_view rawValue(StationTab value) {
    switch (value) {
    case StationTab::sources:
        return "sources";
    case StationTab::scene:
        return "scene";
    case StationTab::validation:
        return "validation";
    }
    return {};
}

std::string_view rawValue(MemoryTab value) {
    switch (value) {
    case MemoryTab::patterns:
        return "patterns";
    case MemoryTab::reviews:
        return "reviews";
    case MemoryTab::context:
        return "context";
    }
    return {};
}

std::string_view rawValue(SettingsTab value) {
    switch (value) {
    case SettingsTab::general:
        return "general";
    case SettingsTab::processors:
        return "processors";
    case SettingsTab::monitoring:
        return "monitoring";
    case SettingsTab::alerts:
        return "alerts";
    case SettingsTab::storage:
        return "storage";
    case SettingsTab::intelligence:
        return "intelligence";
    }
    return {};
}

ReviewDraft ReviewDraft::seeded(const std::optional<records::ReviewRevision>& verdict) {
    ReviewDraft draft;
    // Only absence triggers the fallback: a classification that is present but empty is kept. A
    // verdict with just the note "x" gives "indeterminado", "x" and false.
    draft.classification = verdict && verdict->classification ? *verdict->classification : "indeterminado";
    draft.note = verdict && verdict->note ? *verdict->note : "";
    draft.useAsExample = verdict && verdict->useAsExample.value_or(false);
    return draft;
}

} // namespace orvane::app
