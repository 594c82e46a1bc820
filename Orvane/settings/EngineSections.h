#pragma once
// The sections of the engine's settings as a tab's fields find them: each where it is in the record
// read from the engine and in the patch sent back to it.

#include "records/EngineSettings.h"
#include "records/SettingsPatch.h"
#include "settings/FormBindings.h"

namespace orvane::settings {

// The fields of a tab that edits the engine's settings.
using EngineForm = FormTable<records::EngineSettings, records::SettingsPatch>;

template <typename Section>
using EngineSection = FormSection<records::EngineSettings, records::SettingsPatch, Section>;

namespace sections {

inline constexpr EngineSection<records::StorageSettings> storage{&records::EngineSettings::storage,
                                                                 &records::SettingsPatch::storage};
inline constexpr EngineSection<records::RecordingSettings> recording{&records::EngineSettings::recording,
                                                                     &records::SettingsPatch::recording};
inline constexpr EngineSection<records::DetectionSettings> detection{&records::EngineSettings::detection,
                                                                     &records::SettingsPatch::detection};
inline constexpr EngineSection<records::PublicContextSettings> publicContext{
    &records::EngineSettings::publicContext, &records::SettingsPatch::publicContext};
inline constexpr EngineSection<records::AlertSettings> alerts{&records::EngineSettings::alerts,
                                                              &records::SettingsPatch::alerts};
inline constexpr EngineSection<records::ServerSettings> server{&records::EngineSettings::server,
                                                               &records::SettingsPatch::server};

} // namespace sections

} // namespace orvane::settings
