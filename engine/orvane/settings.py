"""The engine's settings: defaults, the checks and the deep merge of a settings patch, and the
values in force."""

import copy
import ipaddress
import math
import re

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


NARRATOR_MODES = ("off", "text", "voice")
NARRATOR_FREQUENCIES = ("relevant_change", "every_event")
_HOST_LABEL = re.compile(r"^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$")


# Sizes in MB no disk of a station can hold more than (a petabyte).
MAX_DISK_MB = 1e9

# How the settings window names each section and setting, for the texts of a refusal (the key
# itself goes in the "field" member).
SECTION_NAMES = {"storage": "Armazenamento", "recording": "Gravação", "detection": "Detecção",
                 "public_context": "Contexto público", "alerts": "Alertas", "server": "Servidor",
                 ("recording", "clip_policy"): "Gravar só o que tem rastro",
                 ("recording", "continuous"): "Gravação contínua"}
SETTING_NAMES = {
    ("storage", "budget_mb"): "Orçamento (MB)",
    ("storage", "min_free_mb"): "Espaço livre mínimo (MB)",
    ("storage", "prune_worst_first"): "Apagar primeiro o clipe de menor valor",
    ("storage", "auto_prune_events"): "Permitir apagar vídeos de eventos automaticamente ao encher",
    ("recording", "enabled"): "Gravar vídeos (histórico e eventos)",
    ("recording", "pre_roll_s"): "Pré-evento",
    ("recording", "post_roll_s"): "Pós-evento",
    ("recording", "clip_policy", "enabled"): "Exigir trajetória medida para gravar vídeo",
    ("recording", "clip_policy", "min_net_displacement_px"): "Deslocamento mínimo para gravar",
    ("recording", "clip_policy", "min_path_length_px"): "Percurso mínimo para gravar",
    ("recording", "clip_policy", "min_mean_speed_px_s"): "Velocidade média mínima para gravar",
    ("recording", "clip_policy", "min_path_net_displacement_px"): "Piso de deslocamento no percurso longo",
    ("recording", "clip_policy", "record_transients"): "Gravar transitórios breves mesmo sem trajetória longa",
    ("recording", "clip_policy", "record_new_static_lights"):
        "Gravar a primeira vez que uma luz parada aparece num ponto novo",
    ("recording", "clip_policy", "static_site_radius_px"): "Raio de um ponto de luz parada",
    ("recording", "clip_policy", "clips_per_static_site"): "Clipes por ponto de luz parada",
    ("recording", "clip_policy", "late_start_enabled"): "Começar a gravar se uma luz parada passar a se mover",
    ("recording", "continuous", "enabled"): "Gravação contínua da câmera",
    ("recording", "continuous", "retention_hours"): "Manter histórico",
    ("recording", "continuous", "max_mb"): "Limite do histórico (MB)",
    ("detection", "min_track_duration_s"): "Duração mínima da trilha",
    ("detection", "max_gap_s"): "Tolerância a sumiços",
    ("detection", "moment_silence_s"): "Agrupamento por momento",
    ("detection", "detect_fixed_points"): "Detectar pontos fixos",
    ("detection", "detect_dark_objects"): "Detectar objetos escuros",
    ("detection", "sensitivity"): "Sensibilidade",
    ("detection", "protect_slow_lights"): "Proteger luzes lentas",
    ("detection", "floor_sky"): "Contraste mínimo no céu",
    ("detection", "floor_ground"): "Contraste mínimo no terreno",
    ("detection", "sky_reserve"): "Reserva para o céu",
    ("public_context", "enabled"): "Ativar consultas de contexto público",
    ("public_context", "adsb_enabled"): "ADS-B",
    ("public_context", "satellites_enabled"): "Satélites",
    ("public_context", "share_site_coordinates"): "Compartilhar coordenadas exatas da estação nas consultas",
    ("public_context", "share_coarse_area"): "Consultar ADS-B por área aproximada",
    ("public_context", "auto_context"): "Correlacionar automaticamente cada evento encerrado",
    ("alerts", "sound"): "Aviso do motor a cada novo evento",
    ("alerts", "narrator"): "Narrador",
    ("alerts", "narrator_frequency"): "Frequência do narrador",
    ("server", "lan_mode"): "Modo LAN",
    ("server", "bind_host"): "Endereço de escuta",
    ("server", "port"): "Porta",
}


def setting_name(path):
    """The name of a setting or section as the settings window shows it."""
    name = SETTING_NAMES.get(path) or SECTION_NAMES.get(path if len(path) > 1 else path[0])
    return name or ".".join(path)


def number_text(value):
    """A number as the operator reads it: a comma for decimals, a point between thousands."""
    if float(value).is_integer():
        return "{:,}".format(int(value)).replace(",", ".")
    return ("%g" % value).replace(".", ",")


class AtLeast:
    """A number not below `minimum` (or above it, when `strictly`)."""

    def __init__(self, minimum, strictly=False):
        self.minimum = minimum
        self.strictly = strictly

    def problem(self, name, value):
        if value < self.minimum or (self.strictly and value == self.minimum):
            return ("“%s” deve ser maior que %s." if self.strictly
                    else "“%s” deve ser maior ou igual a %s.") % (name, number_text(self.minimum))
        return None


class Between:
    """A number from `minimum` to `maximum`, both included; `unit` follows the bounds in the text."""

    def __init__(self, minimum, maximum, unit=""):
        self.minimum = minimum
        self.maximum = maximum
        self.unit = unit

    def problem(self, name, value):
        if not self.minimum <= value <= self.maximum:
            return "“%s” deve ficar entre %s e %s%s." % (name, number_text(self.minimum), number_text(self.maximum),
                                                        " " + self.unit if self.unit else "")
        return None


class Port:
    def problem(self, name, value):
        if not 1 <= value <= 65535:
            return "A porta deve ser um número inteiro de 1 a 65535."
        return None


class OneOf:
    def __init__(self, *choices):
        self.choices = choices

    def problem(self, name, value):
        if value not in self.choices:
            quoted = ['"%s"' % c for c in self.choices]
            return "Valor desconhecido em “%s”: use %s ou %s." % (name, ", ".join(quoted[:-1]), quoted[-1])
        return None


class Host:
    """An IP address or a host name, as a listener binds to it."""

    def problem(self, name, value):
        try:
            ipaddress.ip_address(value)
            return None
        except ValueError:
            pass
        host = value[:-1] if value.endswith(".") else value
        if 0 < len(host) <= 253 and all(_HOST_LABEL.match(label) for label in host.split(".")):
            return None
        return "Endereço de escuta inválido: informe um endereço IP ou um nome de máquina, sem espaços."


# What each setting may hold beyond its JSON type: sizes, durations, distances and counts are never
# negative, sizes on disk fit a disk, the history keeps some time, the vocabularies are the engine's own.
RULES = {
    ("storage", "budget_mb"): Between(0, MAX_DISK_MB, "MB"),
    ("storage", "min_free_mb"): Between(0, MAX_DISK_MB, "MB"),
    ("recording", "pre_roll_s"): AtLeast(0),
    ("recording", "post_roll_s"): AtLeast(0),
    ("recording", "clip_policy", "min_net_displacement_px"): AtLeast(0),
    ("recording", "clip_policy", "min_path_length_px"): AtLeast(0),
    ("recording", "clip_policy", "min_mean_speed_px_s"): AtLeast(0),
    ("recording", "clip_policy", "min_path_net_displacement_px"): AtLeast(0),
    ("recording", "clip_policy", "static_site_radius_px"): AtLeast(0),
    ("recording", "clip_policy", "clips_per_static_site"): AtLeast(0),
    ("recording", "continuous", "retention_hours"): AtLeast(0, strictly=True),
    ("recording", "continuous", "max_mb"): Between(0, MAX_DISK_MB, "MB"),
    ("detection", "min_track_duration_s"): AtLeast(0),
    ("detection", "max_gap_s"): AtLeast(0),
    ("detection", "moment_silence_s"): AtLeast(0),
    ("detection", "floor_sky"): AtLeast(0),
    ("detection", "floor_ground"): AtLeast(0),
    ("detection", "sky_reserve"): AtLeast(0),
    ("alerts", "narrator"): OneOf(*NARRATOR_MODES),
    ("alerts", "narrator_frequency"): OneOf(*NARRATOR_FREQUENCIES),
    ("server", "bind_host"): Host(),
    ("server", "port"): Port(),
}

# What a refused value should have been, by the JSON type of the setting.
_TYPE_TEXTS = {"boolean": "ligado ou desligado (true ou false)", "integer": "um número inteiro",
               "number": "um número", "text": "um texto", "list": "uma lista", "object": "um objeto"}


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
    """Refuses a patch that names a section or setting the engine does not have, or whose fields carry
    values of another JSON type than the setting's, or values outside what the setting may hold;
    nothing of a refused patch is applied. The fields only the engine sets are passed over."""
    if not isinstance(patch, dict):
        raise ApiError(400, "invalid_settings", "Os ajustes devem ser um objeto JSON.")
    for key, value in patch.items():
        here = path + (key,)
        if here in ENGINE_OWNED:
            continue
        expected, known = _schema_value(here)
        if not known:
            field = ".".join(here)
            raise ApiError(400, "invalid_settings",
                           ("Seção desconhecida nos ajustes: “%s”." if not path else "Ajuste desconhecido: “%s”.")
                           % field, {"field": field})
        if expected is None:
            continue
        if isinstance(expected, dict):
            if not isinstance(value, dict):
                raise ApiError(400, "invalid_settings", "A seção “%s” dos ajustes deve ser um objeto JSON."
                               % setting_name(here), {"field": ".".join(here)})
            validate_patch(value, here)
        elif value is not None:
            field = ".".join(here)
            name = setting_name(here)
            if not _compatible(expected, value):
                raise ApiError(400, "invalid_settings", "“%s” deve ser %s." % (name, _TYPE_TEXTS[_type_name(expected)]),
                               {"field": field, "expected": _type_name(expected)})
            if isinstance(value, float) and not math.isfinite(value):
                raise ApiError(400, "invalid_settings", "“%s” deve ser um número finito." % name, {"field": field})
            rule = RULES.get(here)
            problem = rule.problem(name, value) if rule is not None else None
            if problem:
                raise ApiError(400, "invalid_settings", problem, {"field": field})


def deep_merge(target, patch, path=()):
    for key, value in patch.items():
        here = path + (key,)
        if here in ENGINE_OWNED:
            continue
        if value is None:
            continue  # a null reads as absent: the setting stays as it is
        if isinstance(value, dict) and isinstance(target.get(key), dict):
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


def stored(values):
    """The settings as kept in the catalog: what a patch may change."""
    kept = copy.deepcopy(values)
    for section, key in ENGINE_OWNED:
        (kept.get(section) or {}).pop(key, None)
    return kept


def _known_only(kept, path=()):
    """`kept` without the sections and settings this engine does not have (kept by an older one)."""
    if not isinstance(kept, dict):
        return kept
    return {key: _known_only(value, path + (key,)) for key, value in kept.items()
            if path + (key,) in ENGINE_OWNED or _schema_value(path + (key,))[1]}


def restored(clips_dir, port, kept):
    """The defaults with the kept settings over them; kept settings this engine does not have are
    left out, kept values that no longer pass the checks give way to the defaults, section by section."""
    values = defaults(clips_dir, port)
    if not isinstance(kept, dict):
        return values
    for section, patch in _known_only(kept).items():
        try:
            validate_patch({section: patch})
        except ApiError:
            continue
        deep_merge(values, {section: patch})
    return values


def strip_none(value):
    if isinstance(value, dict):
        return {k: strip_none(v) for k, v in value.items() if v is not None}
    if isinstance(value, list):
        return [strip_none(v) for v in value]
    return value
