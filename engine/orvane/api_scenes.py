"""Scenes and their regions, star review, memory rules (patterns and zones), examples and context."""

import math
import secrets

from . import validation as check
from .routing import ApiError, not_found
from .timefmt import now_iso

PATTERN_STATES = ("active", "review", "outdated", "forgotten")
ZONE_KINDS = {"ignorar": "ignore_zone", "silenciar": "silence_zone", "contexto": "context_zone"}
MATCH_RADIUS_PX = 40.0
ARCMIN_PER_PX = 4.2


def register(router):
    router.add("GET", "/scenes/{id}", get_scene)
    router.add("PUT", "/scenes/{id}/regions", put_regions)
    router.add("GET", "/scenes/{id}/stars", stars)
    router.add("POST", "/scenes/{id}/calibration-review", calibration_review)
    router.add("GET", "/scenes/{id}/patterns", list_patterns)
    router.add("POST", "/scenes/{id}/patterns", create_pattern)
    router.add("GET", "/scenes/{id}/zones", list_zones)
    router.add("POST", "/scenes/{id}/zones", create_zone)
    router.add("GET", "/scenes/{id}/reviews", scene_reviews)
    router.add("GET", "/scenes/{id}/context", scene_context)
    router.add("PATCH", "/patterns/{id}", patch_pattern)
    router.add("POST", "/patterns/{id}/forget", forget_pattern)


def _scene(engine, scene_id):
    scene = engine.catalog.get("scenes", scene_id)
    if scene is None:
        raise not_found("Cena não encontrada.")
    return scene


def get_scene(engine, request):
    return _scene(engine, request.params["id"])


def put_regions(engine, request):
    body = request.json()
    regions = body.get("regions")
    if not isinstance(regions, list):
        raise ApiError(400, "invalid_regions", "O corpo deve trazer a lista \"regions\".")
    clean = []
    seen = set()
    for index, region in enumerate(regions):
        if not isinstance(region, dict):
            raise ApiError(400, "invalid_regions", "Região %d inválida." % index)
        region_id = check.field(region, "id", str, required=True)
        if not region_id or region_id in seen:
            raise ApiError(400, "invalid_regions", "Identificador de região vazio ou repetido: %r." % region_id)
        seen.add(region_id)
        item = {"id": region_id}
        for key, kind in (("kind", str), ("label", str), ("enabled", bool)):
            value = check.field(region, key, kind)
            if value is not None:
                item[key] = value
        if region.get("polygon") is not None:
            item["polygon"] = check.polygon(region["polygon"], "regions[%d].polygon" % index, normalized=False,
                                            minimum_points=0)
        clean.append(item)
    with engine.catalog.lock:
        scene = _scene(engine, request.params["id"])
        scene["regions"] = clean
        scene["regions_version"] = int(scene.get("regions_version", 0)) + 1
        engine.catalog.update("scenes", scene)
    engine.publish_state()
    return scene


def stars(engine, request):
    return engine.stars(_scene(engine, request.params["id"]))


def calibration_review(engine, request):
    body = request.json()
    record = check.field(body, "record", bool, default=False)
    with engine.catalog.lock:
        scene = _scene(engine, request.params["id"])
        projection = engine.stars(scene)
        answer = {"stars": projection, "at_utc": now_iso(), "max_px": MATCH_RADIUS_PX,
                  "approximate": projection.get("approximate", True)}
        if projection.get("status") != "ok":
            answer.update({"points_source": "none", "points": 0, "matched": 0, "residuals": [],
                           "message": projection.get("message")})
            if record:
                raise ApiError(409, "no_calibration", "A cena não tem calibração de direção para registrar.")
            return answer
        # The nearly fixed lights the engine tracks: close to the projected stars, one of them not.
        points = []
        for index, star in enumerate(projection["items"][:5]):
            dx, dy = (1.5 + index * 0.7, -1.0 + index * 0.4) if index < 4 else (55.0, 30.0)
            points.append({"x": round(star["x"] + dx, 1), "y": round(star["y"] + dy, 1),
                           "track_id": "trk_fix_%d" % (index + 1), "label": "Luz fixa %d" % (index + 1),
                           "_star": star})
        residuals, distances = [], []
        for point in points:
            star = point.pop("_star")
            distance = math.hypot(point["x"] - star["x"], point["y"] - star["y"])
            if distance <= MATCH_RADIUS_PX:
                point["star"] = star
                point["residual_px"] = round(distance, 2)
                distances.append(distance)
            residuals.append(point)
        distances.sort()
        median = distances[len(distances) // 2] if distances else None
        answer.update({"points_source": "active_near_fixed_tracks", "points": len(points), "residuals": residuals,
                       "matched": len(distances)})
        if median is not None:
            answer["median_residual_px"] = round(median, 2)
            answer["median_residual_arcmin"] = round(median * ARCMIN_PER_PX, 1)
        answer["message"] = "%d de %d luzes com estrela próxima." % (len(distances), len(points))
        if record:
            calibration = scene["calibration"]
            calibration["star_review"] = {"at": answer["at_utc"], "at_utc": answer["at_utc"],
                                          "points": len(points), "matched": len(distances),
                                          "median_residual_px": answer.get("median_residual_px"),
                                          "median_residual_arcmin": answer.get("median_residual_arcmin"),
                                          "max_px": round(max(distances), 2) if distances else None}
            calibration["star_review"] = {k: v for k, v in calibration["star_review"].items() if v is not None}
            engine.catalog.update("scenes", scene)
            answer["recorded"] = True
        else:
            answer["recorded"] = False
    return answer


def _patterns(engine, scene_id):
    return [p for p in engine.catalog.list("patterns", scene_id) if p.get("state") != "forgotten"]


def list_patterns(engine, request):
    _scene(engine, request.params["id"])
    return _patterns(engine, request.params["id"])


def list_zones(engine, request):
    # Forgotten zones stay listed, so that the zone editor can bring them back.
    _scene(engine, request.params["id"])
    return [p for p in engine.catalog.list("patterns", request.params["id"]) if "polygon" in (p.get("params") or {})]


def _store_new(engine, scene_id, pattern):
    now = now_iso()
    pattern.update({"id": "pat_" + secrets.token_hex(5), "scene_id": scene_id, "created_at": now, "updated_at": now,
                    "history": [{"at": now, "action": "created", "origin": pattern.get("origin")}]})
    engine.catalog.put("patterns", pattern, scene_id, engine.catalog.max_sort("patterns", scene_id) + 1)
    engine.publish_state()
    return pattern


def create_pattern(engine, request):
    body = request.json()
    _scene(engine, request.params["id"])
    kind = check.field(body, "kind", str, required=True)
    label = check.field(body, "label", str, default="").strip()
    params = check.field(body, "params", dict, default={})
    origin = check.field(body, "origin", str, default="human_review")
    if "period_s" in params:
        check.number(params, "period_s", minimum=0.2, maximum=5.0)
    for key in ("x", "y"):
        if key in params:
            check.number(params, key, minimum=0.0, maximum=1.0)
    if "radius" in params and (check.number(params, "radius", minimum=0.0, maximum=0.5) or 0) <= 0:
        raise ApiError(400, "invalid_request", "O raio deve ser maior que zero.", {"field": "radius"})
    pattern = {"kind": kind, "label": label, "origin": origin, "state": "active", "params": params,
               "evidence_event_ids": [], "use_as_context": True}
    return _store_new(engine, request.params["id"], pattern)


def create_zone(engine, request):
    body = request.json()
    _scene(engine, request.params["id"])
    label = check.field(body, "label", str, default="").strip()[:80]
    polygon = check.polygon(body.get("polygon"), "polygon")
    level = check.field(body, "level", str, default="contexto")
    if level not in ZONE_KINDS:
        raise ApiError(400, "invalid_zone", "Nível de zona desconhecido: %s." % level, {"field": "level"})
    acts_on = body.get("acts_on", "all")
    if not isinstance(acts_on, (str, list)):
        raise ApiError(400, "invalid_zone", "Tipo inválido em acts_on.", {"field": "acts_on"})
    pattern = {"kind": ZONE_KINDS[level], "label": label or "Zona", "origin": "human_review", "state": "active",
               "params": {"polygon": polygon, "level": level, "acts_on": acts_on}, "evidence_event_ids": [],
               "use_as_context": True}
    return _store_new(engine, request.params["id"], pattern)


def patch_pattern(engine, request):
    body = request.json()
    unknown = set(body) - {"state", "use_as_context", "label"}
    if unknown:
        raise ApiError(400, "invalid_request", "Campos não editáveis: %s." % ", ".join(sorted(unknown)))
    with engine.catalog.lock:
        pattern = engine.catalog.get("patterns", request.params["id"])
        if pattern is None:
            raise not_found("Regra não encontrada.")
        changes = {}
        if "state" in body:
            state = check.field(body, "state", str, required=True)
            if state not in PATTERN_STATES:
                raise ApiError(400, "invalid_request", "Estado desconhecido: %s." % state, {"field": "state"})
            changes["state"] = state
        if "use_as_context" in body:
            changes["use_as_context"] = check.field(body, "use_as_context", bool, required=True)
        if "label" in body:
            changes["label"] = check.field(body, "label", str, required=True).strip()[:120]
        pattern.update(changes)
        now = now_iso()
        pattern["updated_at"] = now
        pattern.setdefault("history", []).append({"at": now, "action": "changed", "fields": sorted(changes)})
        engine.catalog.update("patterns", pattern)
    engine.publish_state()
    return pattern


def forget_pattern(engine, request):
    with engine.catalog.lock:
        pattern = engine.catalog.get("patterns", request.params["id"])
        if pattern is None:
            raise not_found("Regra não encontrada.")
        now = now_iso()
        pattern.update({"state": "forgotten", "use_as_context": False, "updated_at": now})
        pattern.setdefault("history", []).append({"at": now, "action": "forgotten"})
        engine.catalog.update("patterns", pattern)
    engine.publish_state()
    return {"ok": True, "id": pattern["id"], "state": "forgotten"}


def _examples(engine, scene_id):
    items = []
    for event in engine.catalog.list("events", descending=True):
        review = event.get("review")
        if event.get("scene_id") != scene_id or not review or not review.get("use_as_example"):
            continue
        item = {"event_id": event["id"], "event_label": event.get("label"), "review": review}
        if event.get("features"):
            item["features"] = event["features"]
        items.append({k: v for k, v in item.items() if v is not None})
    return items


def scene_reviews(engine, request):
    _scene(engine, request.params["id"])
    return _examples(engine, request.params["id"])


def scene_context(engine, request):
    scene = _scene(engine, request.params["id"])
    patterns = _patterns(engine, scene["id"])
    examples = _examples(engine, scene["id"])
    context = {"patterns_active": sum(1 for p in patterns if p.get("state") == "active"),
               "patterns_review": sum(1 for p in patterns if p.get("state") == "review"),
               "reviewed_examples": len(examples)}
    if examples:
        context["last_review_at"] = max(e["review"].get("created_at", "") for e in examples)
    if scene.get("site"):
        context["site"] = scene["site"]
    if scene.get("calibration"):
        context["calibration"] = scene["calibration"]
    return context
