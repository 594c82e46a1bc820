"""Small checks of request bodies."""

import math
import re

from .routing import ApiError
from .timefmt import parse_iso

# A date and a time with its zone: "2026-09-08T22:10:00Z", "2026-09-08T19:10:00.5-03:00".
_INSTANT = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}:\d{2})$")


def field(body, name, kinds, required=False, default=None):
    """The value of `name` when it has one of `kinds` (a bool is never taken as a number)."""
    if name not in body or body[name] is None:
        if required:
            raise ApiError(400, "invalid_request", "Campo obrigatório ausente: %s." % name, {"field": name})
        return default
    value = body[name]
    numeric = kinds in (float, (int, float))
    if isinstance(value, bool) and kinds is not bool:
        raise ApiError(400, "invalid_request", "Tipo inválido em %s." % name, {"field": name})
    if not isinstance(value, kinds):
        raise ApiError(400, "invalid_request", "Tipo inválido em %s." % name, {"field": name})
    if numeric and not math.isfinite(value):
        raise ApiError(400, "invalid_request", "Número inválido em %s." % name, {"field": name})
    return value


def number(body, name, required=False, default=None, minimum=None, maximum=None):
    value = field(body, name, (int, float), required, default)
    if value is None:
        return None
    if (minimum is not None and value < minimum) or (maximum is not None and value > maximum):
        raise ApiError(400, "invalid_request", "Valor fora do intervalo em %s." % name, {"field": name})
    return float(value)


def polygon(value, name="polygon", normalized=True, minimum_points=3):
    if not isinstance(value, list):
        raise ApiError(400, "invalid_request", "Polígono inválido em %s." % name, {"field": name})
    points = []
    for point in value:
        if (not isinstance(point, list) or len(point) < 2 or
                not all(isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v) for v in point)):
            raise ApiError(400, "invalid_request", "Ponto inválido em %s." % name, {"field": name})
        if normalized and not (0.0 <= point[0] <= 1.0 and 0.0 <= point[1] <= 1.0):
            raise ApiError(400, "invalid_request", "Pontos devem estar entre 0 e 1 em %s." % name, {"field": name})
        points.append(point)
    if len(points) < minimum_points:
        raise ApiError(400, "invalid_request", "O polígono precisa de ao menos %d pontos." % minimum_points,
                       {"field": name})
    return points


def instant(body, name):
    """An ISO-8601 instant with its time zone (the text as given, trimmed); empty text gives ""."""
    value = field(body, name, str, default="").strip()
    if not value:
        return ""
    moment = parse_iso(value) if _INSTANT.match(value) else None
    if moment is None:
        raise ApiError(400, "invalid_request",
                       "Data e hora inválidas em %s: use ISO-8601 com fuso, por exemplo 2026-09-08T22:10:00Z."
                       % name, {"field": name})
    return value
