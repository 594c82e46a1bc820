"""The engine's settings: defaults, the deep merge of a settings patch, and the values in force."""

import copy

from .routing import ApiError

DEFAULTS = {
    "storage": {"budget_mb": 20000.0, "min_free_mb": 2000.0, "clips_dir": None, "prune_worst_first": True,
                "auto_prune_events": True},
    "recording": {
        "enabled": True, "pre_roll_s": 3.0, "post_roll_s": 3.0,
        "clip_policy": {"enabled": True, "min_net_displacement_px": 25.0, "min_path_length_px": 40.0,
                        "min_mean_speed_px_s": 4.0, "min_path_net_displacement_px": 12.0,
                        "record_transients": True, "record_new_static_lights": True,
                        "static_site_radius_px": 18.0, "clips_per_static_site": 1, "late_start_enabled": True},
        "continuous": {"enabled": True, "retention_hours": 2.0, "max_mb": 4000.0},
    },
    "detection": {"min_track_duration_s": 1.5, "max_gap_s": 0.6, "moment_silence_s": 4.0,
                  "detect_fixed_points": False, "detect_dark_objects": True, "sensitivity": "media",
                  "protect_slow_lights": True, "floor_sky": 9.0, "floor_ground": 18.0, "sky_reserve": 8},
    "public_context": {"enabled": True, "adsb_enabled": True, "satellites_enabled": True,
                       "share_site_coordinates": False, "share_coarse_area": True, "auto_context": False},
    "alerts": {"sound": True, "narrator": "text", "narrator_frequency": "relevant_change"},
    "server": {"lan_mode": False, "bind_host": "127.0.0.1", "port": 8765},
}

# Fields that only the engine sets: a patch may not change them.
ENGINE_OWNED = {("storage", "clips_dir"), ("server", "effective")}


def _type_name(value):
    if isinstance(value, bool):
        return "boolean"
    if isinstance(value, int):
        return "integer"
    if isinstance(value, float):
        return "number"
    if isinstance(value, str):
        return "text"
    if isinstance(value, dict):
        return "object"
    if isinstance(value, list):
        return "list"
    return "null"


def _compatible(expected, value):
    want, got = _type_name(expected), _type_name(value)
    if want == got:
        return True
    return want == "number" and got == "integer"


def _schema_value(path):
    node = DEFAULTS
    for key in path:
        if not isinstance(node, dict) or key not in node:
            return None, False
        node = node[key]
    return node, True


def validate_patch(patch, path=()):
    """Refuses a patch whose known fields carry values of another JSON type than the setting's."""
    if not isinstance(patch, dict):
        raise ApiError(400, "invalid_settings", "Os ajustes devem ser um objeto JSON.")
    for key, value in patch.items():
        here = path + (key,)
        if here in ENGINE_OWNED:
            continue
        expected, known = _schema_value(here)
        if not known or expected is None:
            continue
        if isinstance(expected, dict):
            if not isinstance(value, dict):
                raise ApiError(400, "invalid_settings", "A seção %s deve ser um objeto." % ".".join(here),
                               {"field": ".".join(here)})
            validate_patch(value, here)
        elif value is not None and not _compatible(expected, value):
            raise ApiError(400, "invalid_settings", "Tipo inválido em %s." % ".".join(here),
                           {"field": ".".join(here), "expected": _type_name(expected)})


def deep_merge(target, patch, path=()):
    for key, value in patch.items():
        here = path + (key,)
        if here in ENGINE_OWNED:
            continue
        if value is None:
            target.pop(key, None)
        elif isinstance(value, dict) and isinstance(target.get(key), dict):
            deep_merge(target[key], value, here)
        else:
            if isinstance(value, int) and not isinstance(value, bool) and isinstance(_schema_value(here)[0], float):
                value = float(value)
            target[key] = copy.deepcopy(value)
    return target


def defaults(clips_dir, port):
    values = copy.deepcopy(DEFAULTS)
    values["storage"]["clips_dir"] = clips_dir
    values["server"]["port"] = port
    return values


def strip_none(value):
    if isinstance(value, dict):
        return {k: strip_none(v) for k, v in value.items() if v is not None}
    if isinstance(value, list):
        return [strip_none(v) for v in value]
    return value
