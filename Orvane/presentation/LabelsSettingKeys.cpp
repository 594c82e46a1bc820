// The engine's dotted setting keys by the names the settings tabs give them. An engine that refuses
// a setting names the key; the operator knows the field by its label.

#include "presentation/Labels.h"

namespace orvane::presentation {

// Pairs dotted setting keys with the labels shown for them and finds a label by walking the pairs
// from the top. The list is built at the first call and shared by reference afterwards, so
// settingKey searches the same rows that a caller of settingKeys sees. Keys are compared whole,
// with their section: "recording.enabled" and "recording.continuous.enabled" are separate rows
// with separate labels. A label changed here therefore changes both the list and the answer to a
// search.
const std::vector<Labels::KeyLabel>& Labels::settingKeys() {
    static const std::vector<KeyLabel> list = {
        {"storage.budget_mb", "Orçamento (MB)"},
        {"storage.min_free_mb", "Espaço livre mínimo (MB)"},
        {"storage.clips_dir", "Pasta de clipes"},
        {"storage.auto_prune_events", "Permitir apagar vídeos de eventos automaticamente ao encher"},
        {"storage.prune_worst_first", "Apagar primeiro o clipe de menor valor"},
        {"recording.enabled", "Gravar vídeos (histórico e eventos)"},
        {"recording.pre_roll_s", "Pré-evento"},
        {"recording.post_roll_s", "Pós-evento"},
        {"recording.continuous.enabled", "Gravação contínua da câmera"},
        {"recording.continuous.retention_hours", "Manter histórico"},
        {"recording.continuous.max_mb", "Limite do histórico (MB)"},
        {"recording.clip_policy.enabled", "Exigir trajetória medida para gravar vídeo"},
        {"recording.clip_policy.record_transients", "Gravar transitórios breves mesmo sem trajetória longa"},
        {"recording.clip_policy.record_new_static_lights",
         "Gravar a primeira vez que uma luz parada aparece num ponto novo"},
        {"recording.clip_policy.late_start_enabled", "Começar a gravar se uma luz parada passar a se mover"},
        {"recording.clip_policy.min_net_displacement_px", "Deslocamento mínimo para gravar"},
        {"recording.clip_policy.min_path_net_displacement_px", "Piso de deslocamento no percurso longo"},
        {"recording.clip_policy.min_path_length_px", "Comprimento mínimo do percurso"},
        {"recording.clip_policy.min_mean_speed_px_s", "Velocidade média mínima"},
        {"recording.clip_policy.static_site_radius_px", "Raio de um ponto parado"},
        {"recording.clip_policy.clips_per_static_site", "Clipes por ponto parado"},
        {"detection.min_track_duration_s", "Duração mínima"},
        {"detection.max_gap_s", "Tolerância a sumiços"},
        {"detection.moment_silence_s", "Agrupamento por momento"},
        {"detection.floor_sky", "Piso do céu"},
        {"detection.floor_ground", "Contraste mínimo no terreno"},
        {"detection.sky_reserve", "Reserva para o céu"},
        {"detection.protect_slow_lights", "Proteger luzes lentas"},
        {"detection.detect_fixed_points", "Detectar pontos fixos"},
        {"detection.detect_dark_objects", "Detectar objetos escuros"},
        {"alerts.sound", "Tocar som junto com o aviso"},
        {"alerts.narrator", "Narrador"},
        {"alerts.narrator_frequency", "Frequência"},
        {"server.lan_mode", "Modo LAN (exige token)"},
        {"server.bind_host", "Endereço de escuta"},
        {"server.port", "Porta"},
    };
    return list;
}

// Unlike the lookups that show an unlisted key as sent, this one returns no value for it, which
// leaves the caller to choose what to show. "server.port" gives "Porta"; "server" alone or
// "Server.port" gives nothing, because part of a key or another letter case is not a match.
std::optional<std::string> Labels::settingKey(std::string_view key) {
    for (const auto& [listed, text] : settingKeys()) {
        // The first equal key ends the search, so a second row with the same key would never be
        // reached. The text is returned as a string of the caller's own.
        if (listed == key) {
            return text;
        }
    }
    return std::nullopt;
}

} // namespace orvane::presentation
