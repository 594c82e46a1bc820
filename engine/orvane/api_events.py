"""Events: pages, one event, tracks, replay, clip, keyframes, reviews, context, analysis, protection, marks."""

from . import files, liveevents, live
from . import validation as check
from .demo import CLIP_FPS, HEIGHT, OBSERVATION_FPS, WIDTH
from .routing import ApiError, not_found
from .timefmt import now_iso

MAX_LIMIT = 1000
DEFAULT_LIMIT = 100
CLIP_FILE_STATES = ("saved", "partial")


def register(router):
    router.add("GET", "/events", list_events)
    router.add("POST", "/events/mark", mark)
    router.add("GET", "/events/{id}", get_event)
    router.add("DELETE", "/events/{id}", delete_event)
    router.add("GET", "/events/{id}/sidecar.json", sidecar)
    router.add("GET", "/events/{id}/tracks", tracks)
    router.add("GET", "/events/{id}/replay", replay)
    router.add("GET", "/events/{id}/clip", clip)
    router.add("GET", "/events/{id}/keyframes/{name}", keyframe)
    router.add("GET", "/events/{id}/reviews", list_reviews)
    router.add("POST", "/events/{id}/reviews", add_review)
    router.add("POST", "/events/{id}/reviews/{revision}/revert", revert_review)
    router.add("POST", "/events/{id}/context", query_context)
    router.add("POST", "/events/{id}/analysis", request_analysis)
    router.add("POST", "/events/{id}/protect", protect)
    router.add("GET", "/analysis/jobs/{id}", get_job)
    router.add("POST", "/analysis/jobs/{id}/cancel", cancel_job)


def _event(engine, event_id):
    event = engine.catalog.get("events", event_id)
    if event is None:
        raise not_found("Evento não encontrado.")
    return event


def _int_query(request, name, default, minimum, maximum):
    text = request.query_value(name)
    if text is None or text == "":
        return default
    try:
        value = int(text)
    except ValueError:
        raise ApiError(400, "invalid_query", "Parâmetro %s deve ser um número inteiro." % name, {"field": name})
    if value < minimum:
        raise ApiError(400, "invalid_query", "Parâmetro %s fora do intervalo." % name, {"field": name})
    return min(value, maximum)


def list_events(engine, request):
    limit = _int_query(request, "limit", DEFAULT_LIMIT, 0, MAX_LIMIT)
    offset = _int_query(request, "offset", 0, 0, 10 ** 9)
    order = request.query_value("order", "desc")
    if order not in ("asc", "desc"):
        raise ApiError(400, "invalid_query", "Parâmetro order deve ser \"asc\" ou \"desc\".", {"field": "order"})
    source_id = request.query_value("source_id")
    parent = source_id if source_id is not None else None
    items = engine.catalog.list("events", parent, descending=order == "desc", limit=limit, offset=offset)
    return {"items": items, "total": engine.catalog.count("events", parent)}


def get_event(engine, request):
    return _event(engine, request.params["id"])


def delete_event(engine, request):
    """Removes the event with its tracks, revisions and analysis jobs; the clip goes with it."""
    event = _event(engine, request.params["id"])
    if not engine.remove_event(event["id"]):
        raise not_found("Evento não encontrado.")
    return {"ok": True, "id": event["id"]}


def sidecar(engine, request):
    """The event's document as the engine keeps it beside the clip: the event, its tracks and its
    verdict history."""
    event = _event(engine, request.params["id"])
    reviews = [{k: v for k, v in r.items() if k != "id"} for r in engine.catalog.list("reviews", event["id"])]
    return {"schema": "orvane.event-sidecar/1", "event": event, "tracks": engine.catalog.list("tracks", event["id"]),
            "reviews": reviews, "written_at": now_iso()}


def tracks(engine, request):
    _event(engine, request.params["id"])
    return engine.catalog.list("tracks", request.params["id"])


def replay(engine, request):
    event = _event(engine, request.params["id"])
    clip = event.get("clip") or {}
    answer = {"event_id": event["id"], "api_version": "1",
              "measurement_frame": {"width": float(WIDTH), "height": float(HEIGHT), "source": "clip_video"}}
    if clip.get("state") not in CLIP_FILE_STATES:
        answer["clip"] = {"state": clip.get("state", "none")}
        answer["time_map"] = {"kind": "none", "reason": "clip_unavailable"}
        answer["note"] = "Evento sem clipe gravado."
        return answer
    fps = clip.get("fps") or CLIP_FPS
    frames = engine.media.clip_frame_count(event)
    start = clip["clip_start_pts_s"]
    answer["clip"] = {"state": clip["state"], "fidelity": clip.get("fidelity"), "time_faithful": clip.get("time_faithful"),
                      "clip_start_pts_s": start, "clip_end_pts_s": clip.get("clip_end_pts_s"), "fps": fps,
                      "frames": frames}
    if clip.get("fidelity") in ("original", "original_cut"):
        answer["time_map"] = {"kind": "original_cut", "fps": fps}
    else:
        measured = [o for t in engine.catalog.list("tracks", event["id"]) for o in t.get("observations") or []]
        rows = [[i, round(start + i / fps, 4), 0, _source_seq(measured, start + i / fps)] for i in range(frames)]
        time_map = {"kind": "frame_index", "fps": fps, "frames": rows, "gaps": [], "truncated": False}
        if clip["state"] == "partial" and frames > 20:
            cut = frames - 10
            time_map["gaps"] = [{"after_index": cut, "from_media_pts_s": rows[cut][1],
                                 "to_media_pts_s": rows[cut][1] + 0.8, "dropped_frames": 20}]
        answer["time_map"] = time_map
    answer["note"] = "Posições medidas no próprio vídeo do clipe."
    answer["clip"] = {k: v for k, v in answer["clip"].items() if v is not None}
    return answer


def _source_seq(measured, pts):
    """The sequence number of the source frame shown at media time `pts`: the clip's frames are the
    source's own frames (the demo records at the rate it measures), so a frame at a measurement's time
    carries that measurement's number; the others count on from the primary light's first frame."""
    base = None
    for o in measured:
        t = (o.get("time") or {}).get("media_pts_s")
        if t is None or o.get("frame_seq") is None:
            continue
        if abs(t - pts) < 0.5 / OBSERVATION_FPS:
            return o["frame_seq"]
        if base is None:
            base = (o["frame_seq"], t)
    if base is None:
        return -1
    seq = base[0] + int(round((pts - base[1]) * OBSERVATION_FPS))
    return seq if seq >= 0 else -1


def clip(engine, request):
    event = _event(engine, request.params["id"])
    if (event.get("clip") or {}).get("state") not in CLIP_FILE_STATES:
        raise ApiError(404, "clip_unavailable", "Este evento não tem clipe gravado.")
    path = engine.media.clip(event, engine.catalog.list("tracks", event["id"]))
    return files.file_response(path, "video/mp4", request.header("Range"))


def keyframe(engine, request):
    event = _event(engine, request.params["id"])
    name = request.params["name"]
    if not name.endswith(".jpg"):
        raise not_found("Quadro-chave não encontrado.")
    wanted = name[:-4]
    frame = next((k for k in event.get("keyframes", []) if k.get("name") == wanted), None)
    if frame is None:
        raise not_found("Quadro-chave não encontrado.")
    path = engine.media.keyframe(event, engine.catalog.list("tracks", event["id"]), frame)
    return files.file_response(path, "image/jpeg", request.header("Range"))


def list_reviews(engine, request):
    _event(engine, request.params["id"])
    return [{k: v for k, v in r.items() if k != "id"} for r in engine.catalog.list("reviews", request.params["id"])]


def _current_review(engine, event_id):
    revisions = [r for r in engine.catalog.list("reviews", event_id) if not r.get("reverted")]
    if not revisions:
        return None
    latest = dict(revisions[-1])
    latest.pop("id", None)
    return latest


def add_review(engine, request):
    body = request.json()
    classification = check.field(body, "classification", str, required=True).strip()
    if not classification:
        raise ApiError(400, "invalid_review", "Escolha uma classificação.", {"field": "classification"})
    note = check.field(body, "note", str, default="")
    use_as_example = check.field(body, "use_as_example", bool, default=False)
    with engine.catalog.lock:
        event = _event(engine, request.params["id"])
        existing = engine.catalog.list("reviews", event["id"])
        number = max([r.get("revision", 0) for r in existing] + [0]) + 1
        revision = {"revision": number, "event_id": event["id"], "event_label": event.get("label"),
                    "classification": classification, "note": note, "use_as_example": use_as_example,
                    "created_at": now_iso(), "reverted": False, "author": "operador"}
        revision = {k: v for k, v in revision.items() if v is not None}
        engine.catalog.put("reviews", dict(revision, id="%s#%d" % (event["id"], number)), event["id"], float(number))
        event["review"] = revision
        event["updated_at"] = revision["created_at"]
        engine.catalog.update("events", event)
    engine.hub.publish("event", {"action": "reviewed", "event": event})
    return revision


def revert_review(engine, request):
    try:
        number = int(request.params["revision"])
    except ValueError:
        raise not_found("Revisão não encontrada.")
    with engine.catalog.lock:
        event = _event(engine, request.params["id"])
        stored = engine.catalog.get("reviews", "%s#%d" % (event["id"], number))
        if stored is None:
            raise not_found("Revisão não encontrada.")
        if stored.get("reverted"):
            raise ApiError(409, "already_reverted", "Esta revisão já foi revertida.")
        stored["reverted"] = True
        engine.catalog.update("reviews", stored)
        current = _current_review(engine, event["id"])
        if current is None:
            event.pop("review", None)
        else:
            event["review"] = current
        event["updated_at"] = now_iso()
        engine.catalog.update("events", event)
    engine.hub.publish("event", {"action": "review_reverted", "event": event})
    answer = dict(stored)
    answer.pop("id", None)
    return answer


def query_context(engine, request):
    with engine.catalog.lock:
        event = _event(engine, request.params["id"])
        public = engine.settings["public_context"]
        origin = (event.get("start") or {}).get("time_origin")
        if not public.get("enabled"):
            context = {"status": "disabled", "message": "Contexto público desligado nos ajustes."}
        elif origin == "wallclock_receipt":
            context = {"status": "no_capture_time", "details": {"reason": "receipt_time_only"},
                       "message": "Só a hora de recebimento é conhecida."}
        elif not (event.get("start") or {}).get("capture_utc"):
            context = {"status": "no_capture_time", "details": {"reason": "unknown"},
                       "message": "Hora de captura desconhecida."}
        elif any(h.get("kind", "").startswith("aeronave") for h in event.get("hypotheses", [])):
            context = {"status": "matches", "message": "1 aeronave próxima no horário.",
                       "matches": [{"summary": "Voo AZU4567 a 3.200 m, em descida", "confidence": "moderada",
                                    "approximate": True}], "details": {"approximate": True}}
        else:
            context = {"status": "no_match", "message": "Nenhuma aeronave ou satélite conhecido no horário.",
                       "matches": [], "details": {}}
        context["checked_at"] = now_iso()
        event["context"] = context
        event["updated_at"] = context["checked_at"]
        engine.catalog.update("events", event)
    return event


def request_analysis(engine, request):
    body = request.json()
    use_llm = check.field(body, "use_llm", bool, default=False)
    event = _event(engine, request.params["id"])
    return engine.jobs.start_analysis(event, use_llm)


def get_job(engine, request):
    job = engine.catalog.get("jobs", request.params["id"])
    if job is None:
        raise not_found("Análise não encontrada.")
    return job


def cancel_job(engine, request):
    job = engine.jobs.cancel(request.params["id"])
    if job is None:
        raise not_found("Análise não encontrada.")
    return job


def protect(engine, request):
    body = request.json()
    wanted = check.field(body, "protected", bool, required=True)
    with engine.catalog.lock:
        event = _event(engine, request.params["id"])
        clip_info = event.get("clip") or {}
        if clip_info.get("state") not in CLIP_FILE_STATES:
            raise ApiError(409, "no_clip", "Este evento não tem clipe para proteger.")
        clip_info["protected"] = wanted
        event["clip"] = clip_info
        event["updated_at"] = now_iso()
        engine.catalog.update("events", event)
    engine.hub.publish("clip", {"event_id": event["id"], "clip": clip_info})
    return {"ok": True, "event_id": event["id"], "protected": wanted}


def mark(engine, request):
    request.json()
    reading = engine.capture.reading()
    if reading["state"] not in live.OBSERVING:
        raise ApiError(409, "not_observing", "A captura não está ativa: não há o que marcar.")
    return liveevents.create(engine, manual=True)
