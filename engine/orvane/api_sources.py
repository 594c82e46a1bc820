"""Sources, cameras, probes, discovery, time calibration, and the scenes and calibration of a source."""

import datetime as dt
import os
import re
import secrets
import subprocess
import urllib.parse

from . import validation as check
from .demo import HEIGHT, WIDTH
from .routing import ApiError, not_found
from .timefmt import iso, now_iso, utc_now

KINDS = ("usb", "rtsp", "online", "file")
CAMERAS = [
    {"id": "usb-0", "name": "USB Camera", "index": 0, "kind": "usb", "same_name": 1, "ambiguous": False,
     "prefix_conflict": False, "selectable": True},
    {"id": "usb-1", "name": "Captura HDMI", "index": 1, "kind": "usb", "same_name": 1, "ambiguous": False,
     "prefix_conflict": False, "selectable": False, "reason": "busy",
     "message": "Dispositivo em uso por outro programa."},
]
MAX_FRAME_SIDE = 16384
ACTIVE_SOURCE_MESSAGE = ("O motor recusa a remoção enquanto a fonte estiver ativa. Pare a captura ou ative "
                         "outra fonte antes de removê-la.")
# Time-uncertainty limits, in seconds, above which a kind of outside correlation stays blocked.
CONTEXT_TOLERANCE_S = (("stars", 5.0), ("adsb", 1.0), ("satellites", 0.5))


def register(router):
    router.add("GET", "/sources/cameras", cameras)
    router.add("POST", "/sources/probe", probe)
    router.add("POST", "/sources/discover", discover)
    router.add("GET", "/sources", list_sources)
    router.add("POST", "/sources", create_source)
    router.add("GET", "/sources/{id}", get_source)
    router.add("PATCH", "/sources/{id}", patch_source)
    router.add("DELETE", "/sources/{id}", delete_source)
    router.add("POST", "/sources/{id}/activate", activate)
    router.add("PUT", "/sources/{id}/time-calibration", put_time_calibration)
    router.add("DELETE", "/sources/{id}/time-calibration", delete_time_calibration)
    router.add("POST", "/sources/{id}/time-calibration/revalidate", revalidate_time_calibration)
    router.add("GET", "/sources/{id}/scenes", list_scenes)
    router.add("POST", "/sources/{id}/scenes", create_scene)
    router.add("POST", "/sources/{id}/calibration", new_calibration)


def _masked_query(query):
    """Each value of the query replaced by "***", its names kept; a part without "=" is masked whole."""
    parts = []
    for part in query.split("&"):
        name, equals, value = part.partition("=")
        if not equals:
            parts.append("***" if part else part)
        else:
            parts.append(name + "=" + ("***" if value else ""))
    return "&".join(parts)


def mask_url(url):
    """The address with any password, every query value and the fragment replaced by "***"; none of
    them is ever kept, since a camera's token often travels in the query."""
    try:
        parts = urllib.parse.urlsplit(url)
    except ValueError:
        return url
    netloc = parts.netloc
    if parts.password is not None:
        user = urllib.parse.quote(urllib.parse.unquote(parts.username or ""), safe="")
        host = parts.hostname or ""
        if ":" in host:
            host = "[%s]" % host
        netloc = "%s:***@%s" % (user, host)
        if parts.port:
            netloc += ":%d" % parts.port
    query = _masked_query(parts.query) if parts.query else parts.query
    fragment = "***" if parts.fragment else parts.fragment
    if netloc == parts.netloc and query == parts.query and fragment == parts.fragment:
        return url
    return urllib.parse.urlunsplit((parts.scheme, netloc, parts.path, query, fragment))


def _source(engine, source_id):
    source = engine.catalog.get("sources", source_id)
    if source is None:
        raise not_found("Fonte não encontrada.")
    return source


def list_sources(engine, request):
    return engine.catalog.list("sources")


def get_source(engine, request):
    return _source(engine, request.params["id"])


def _url(body, kind):
    url = check.field(body, "url", str, required=True).strip()
    scheme = urllib.parse.urlsplit(url).scheme.lower()
    allowed = ("rtsp", "rtsps") if kind == "rtsp" else ("http", "https", "rtsp", "rtsps")
    if scheme not in allowed or not urllib.parse.urlsplit(url).hostname:
        raise ApiError(400, "invalid_source", "Endereço inválido para a fonte.", {"field": "url"})
    return url


def _label(body):
    """The source's name, trimmed; a source always has one."""
    label = check.field(body, "label", str, default="").strip()
    if not label:
        raise ApiError(400, "invalid_source", "Dê um nome à fonte.", {"field": "label"})
    return label


def _video_path(body):
    """The path of a video file that is there on the engine's computer, trimmed."""
    path = check.field(body, "path", str, required=True).strip()
    if not path:
        raise ApiError(400, "invalid_source", "Informe o caminho do arquivo.", {"field": "path"})
    if not os.path.isfile(path):
        raise ApiError(400, "invalid_source", "Arquivo não encontrado no computador do motor: %s" % path,
                       {"field": "path"})
    return path


def _options(body, current=None):
    options = dict(current or {})
    value = check.field(body, "options", dict, default={})
    for key in ("loop_file", "resume_on_start"):
        if key in value:
            options[key] = check.field(value, key, bool)
    if "preferred_fps" in value:
        options["preferred_fps"] = check.number(value, "preferred_fps", minimum=0)
    if "camera" in value:
        camera = check.field(value, "camera", dict, default={})
        clean = {}
        for key in ("width", "height"):
            if camera.get(key) is not None:
                clean[key] = check.field(camera, key, int)
                if not 1 <= clean[key] <= MAX_FRAME_SIDE:
                    raise ApiError(400, "invalid_request", "Tamanho de quadro fora do intervalo em camera.%s." % key,
                                   {"field": "options.camera." + key})
        if camera.get("fps") is not None:
            clean["fps"] = check.number(camera, "fps", minimum=0)
        options["camera"] = clean
    return options


def create_source(engine, request):
    body = request.json()
    kind = check.field(body, "kind", str, required=True)
    if kind not in KINDS:
        raise ApiError(400, "invalid_source", "Tipo de fonte desconhecido: use usb, rtsp, online ou file.",
                       {"field": "kind"})
    label = _label(body)
    now = now_iso()
    source = {"id": "src_" + secrets.token_hex(4), "label": label, "kind": kind, "created_at": now,
              "updated_at": now, "time_origin": {"usb": "wallclock_live", "file": "source_metadata"}.get(
                  kind, "wallclock_receipt")}
    if kind in ("rtsp", "online"):
        source["url_masked"] = mask_url(_url(body, kind))
    elif kind == "file":
        source["path"] = _video_path(body)
    else:
        device = check.field(body, "device", dict, required=True)
        device_id = check.field(device, "id", str, required=True)
        if not device_id:
            raise ApiError(400, "invalid_source", "Escolha a câmera.", {"field": "device.id"})
        known = next((c for c in CAMERAS if c["id"] == device_id), None)
        source["device"] = {"id": device_id, "name": (known or {}).get("name") or device.get("name") or device_id}
    start = check.instant(body, "capture_start_utc")
    if start:
        source["capture_start_utc"] = start
    options = _options(body)
    if options:
        source["options"] = options
    with engine.catalog.lock:
        scene = {"id": "scn_" + secrets.token_hex(4), "source_id": source["id"],
                 "label": source["label"] or source["id"], "regions": [], "regions_version": 0, "created_at": now}
        source["scene_id"] = scene["id"]
        engine.catalog.put("sources", source, None, engine.catalog.max_sort("sources") + 1)
        engine.catalog.put("scenes", scene, source["id"], engine.catalog.max_sort("scenes") + 1)
    engine.log.info("source %s created (%s)", source["id"], kind)
    return source


def patch_source(engine, request):
    body = request.json()
    with engine.catalog.lock:
        source = _source(engine, request.params["id"])
        if "label" in body:
            source["label"] = _label(body)
        if "capture_start_utc" in body:
            value = check.instant(body, "capture_start_utc")
            if value:
                source["capture_start_utc"] = value
            else:
                source.pop("capture_start_utc", None)
        if "options" in body:
            source["options"] = _options(body, source.get("options"))
        if "url" in body and source.get("kind") in ("rtsp", "online"):
            source["url_masked"] = mask_url(_url(body, source["kind"]))
        if "path" in body and source.get("kind") == "file":
            source["path"] = _video_path(body)
        if "device" in body and source.get("kind") == "usb":
            device = check.field(body, "device", dict, required=True)
            device_id = check.field(device, "id", str, required=True)
            if not device_id:
                raise ApiError(400, "invalid_source", "Escolha a câmera.", {"field": "device.id"})
            known = next((c for c in CAMERAS if c["id"] == device_id), None)
            name = (known or {}).get("name") or (device.get("name") if isinstance(device.get("name"), str) else None)
            source["device"] = {"id": device_id, "name": name or device_id}
        if "site" in body:
            site = check.field(body, "site", dict, required=True)
            clean = {"origin": check.field(site, "origin", str, default="manual")}
            for key in ("lat", "lon", "elev_m"):
                value = check.number(site, key)
                if value is not None:
                    clean[key] = value
            if "lat" in clean and not -90 <= clean["lat"] <= 90 or "lon" in clean and not -180 <= clean["lon"] <= 180:
                raise ApiError(400, "invalid_site", "Latitude ou longitude fora do intervalo.")
            scene = engine.catalog.get("scenes", source.get("scene_id") or "")
            if scene is not None:
                scene["site"] = clean
                engine.catalog.update("scenes", scene)
        source["updated_at"] = now_iso()
        engine.catalog.update("sources", source)
    engine.capture.update_source(source)
    return source


def delete_source(engine, request):
    """Removes a source that the capture does not hold open; its events stay in the catalog."""
    source_id = request.params["id"]
    with engine.state_lock, engine.catalog.lock:
        _source(engine, source_id)
        reading = engine.capture.reading()
        if (reading["source"] or {}).get("id") == source_id and reading["state"] != "idle":
            raise ApiError(409, "source_active", ACTIVE_SOURCE_MESSAGE, {"source_id": source_id})
        engine.catalog.delete("sources", source_id)
    engine.capture.forget_source(source_id)
    engine.publish_state()
    return {"ok": True, "id": source_id}


def activate(engine, request):
    body = request.json()
    source = _source(engine, request.params["id"])
    replay_mode = check.field(body, "replay_mode", str, default="")
    offset = check.number(body, "start_offset_s", default=0.0, minimum=0.0) or 0.0
    with engine.state_lock:
        engine.capture.activate(source, replay_mode or None, offset)
        engine.remember_active(source)
    answer = engine.state()
    engine.hub.publish("state", answer)
    engine.log.info("source %s activated", source["id"])
    return answer


def cameras(engine, request):
    reading = engine.capture.reading()
    answer = {"supported": True, "platform": "linux", "code": "ok", "message": "2 câmeras encontradas.",
              "detail": "Listagem simulada do motor de demonstração.", "checked_at": now_iso(),
              "host": os.uname().nodename, "devices": [dict(c) for c in CAMERAS], "other_devices": []}
    source = reading["source"]
    if source is not None and source.get("kind") == "usb" and source.get("device"):
        answer["active_device"] = dict(source["device"])
    return answer


def _probe_file(path):
    if not os.path.isfile(path):
        return {"ok": False, "code": "file_not_found", "kind": "file", "live": False,
                "message": "Arquivo não encontrado no computador do motor: %s" % path}
    command = ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
               "stream=width,height,codec_name,avg_frame_rate:format=duration", "-of", "default=noprint_wrappers=1",
               "file:" + os.path.abspath(path)]
    try:
        out = subprocess.run(command, capture_output=True, timeout=10)
    except (OSError, subprocess.SubprocessError):
        return {"ok": False, "code": "probe_failed", "kind": "file", "message": "Não foi possível examinar o arquivo."}
    values = dict(line.split("=", 1) for line in out.stdout.decode("utf-8", "replace").splitlines() if "=" in line)
    if out.returncode != 0 or "width" not in values:
        return {"ok": False, "code": "no_video", "kind": "file", "message": "O arquivo não contém vídeo legível."}
    fps = 0.0
    if "/" in values.get("avg_frame_rate", ""):
        num, den = values["avg_frame_rate"].split("/", 1)
        fps = float(num) / float(den) if float(den or 0) else 0.0
    result = {"ok": True, "code": "ok", "kind": "file", "live": False, "width": int(values["width"]),
              "height": int(values["height"]), "fps": round(fps, 3), "codec": values.get("codec_name", ""),
              "message": "Arquivo aberto e primeiro quadro lido."}
    try:
        result["duration_s"] = round(float(values.get("duration", "")), 3)
    except ValueError:
        pass
    return result


def probe(engine, request):
    body = request.json()
    if "device" in body:
        device = check.field(body, "device", dict, required=True)
        device_id = check.field(device, "id", str, required=True)
        known = next((c for c in CAMERAS if c["id"] == device_id), None)
        if known is None:
            return {"ok": False, "code": "device_missing", "kind": "usb", "message": "Câmera não encontrada."}
        if not known.get("selectable", True):
            return {"ok": False, "code": "device_busy", "kind": "usb", "message": known.get("message")}
        camera = (body.get("options") or {}).get("camera") if isinstance(body.get("options"), dict) else None
        width = (camera or {}).get("width") if isinstance((camera or {}).get("width"), int) else WIDTH
        height = (camera or {}).get("height") if isinstance((camera or {}).get("height"), int) else HEIGHT
        return {"ok": True, "code": "ok", "kind": "usb", "live": True, "width": width, "height": height,
                "fps": 30.0, "codec": "mjpeg", "message": "Câmera aberta e quadro lido.",
                "capture_state": "idle", "cached_geometry": {"width": width, "height": height, "fps": 30.0}}
    if "url" in body:
        url = check.field(body, "url", str, required=True).strip()
        parts = urllib.parse.urlsplit(url)
        if parts.scheme.lower() not in ("rtsp", "rtsps", "http", "https") or not parts.hostname:
            return {"ok": False, "code": "invalid_url", "message": "Endereço inválido."}
        if parts.hostname.endswith(".invalid") or re.match(r"^192\.0\.2\.", parts.hostname):
            return {"ok": False, "code": "timeout", "message": "A câmera não respondeu dentro do tempo limite."}
        live = parts.scheme.lower().startswith("rtsp")
        return {"ok": True, "code": "ok", "kind": "rtsp" if live else "online", "live": True, "width": 1920,
                "height": 1080, "fps": 25.0, "codec": "h264", "message": "Fluxo aberto e quadro lido."}
    if "path" in body:
        path = check.field(body, "path", str, required=True).strip(" \t")
        if not path:
            return {"ok": False, "code": "invalid_path", "message": "Informe o caminho do arquivo."}
        return _probe_file(path)
    raise ApiError(400, "invalid_request", "Informe \"device\", \"url\" ou \"path\".")


def discover(engine, request):
    request.json()
    return {"processor_id": engine.processor_id, "status": "ok", "message": "2 câmeras encontradas na rede local.",
            "host": os.uname().nodename, "truncated": False, "checked_at": now_iso(),
            "candidates": [
                {"id": "onvif-192.168.0.40", "name": "IPC-Norte", "host": "192.168.0.40",
                 "service_urls": ["http://192.168.0.40/onvif/device_service"], "hardware": "IPC-HFW1230S",
                 "requires_credentials": True, "stream_url": "rtsp://192.168.0.40:554/stream1",
                 "address_mismatch": False},
                {"id": "onvif-192.168.0.41", "name": "", "host": "192.168.0.41",
                 "service_urls": ["http://192.168.0.41:8080/onvif/device_service"], "hardware": "C200",
                 "requires_credentials": True, "address_mismatch": True,
                 "message": "O endereço anunciado difere do endereço que respondeu."},
            ]}


def _time_calibration_answer(engine, source, message):
    state = engine.time_calibration_state(source)
    uncertainty = (source.get("time_calibration") or {}).get("uncertainty_s")
    enabled, blocked = [], []
    if uncertainty is not None:
        for kind, limit in CONTEXT_TOLERANCE_S:
            (enabled if uncertainty <= limit else blocked).append(kind)
    return {"source": source, "time_calibration": state, "context_enabled": enabled, "context_blocked": blocked,
            "message": message}


def put_time_calibration(engine, request):
    body = request.json()
    latency = check.number(body, "latency_s", required=True, minimum=-60.0, maximum=60.0)
    uncertainty = check.number(body, "uncertainty_s", required=True, minimum=0.0, maximum=3600.0)
    valid_for = check.number(body, "valid_for_s", default=30 * 86400.0, minimum=1.0)
    method = check.field(body, "method", str, default="clock_in_frame")
    note = check.field(body, "note", str)
    with engine.catalog.lock:
        source = _source(engine, request.params["id"])
        previous = source.get("time_calibration") or {}
        now = utc_now()
        calibration = {"latency_s": latency, "uncertainty_s": uncertainty, "measured_at": iso(now),
                       "valid_until": iso(now + dt.timedelta(seconds=valid_for)), "method": method,
                       "version": int(previous.get("version", 0)) + 1}
        if note:
            calibration["note"] = note
        source["time_calibration"] = calibration
        source["updated_at"] = iso(now)
        engine.catalog.update("sources", source)
        engine.suspended_calibrations.discard(source["id"])
    engine.capture.update_source(source)
    engine.publish_state()
    return _time_calibration_answer(engine, source, "Calibração de tempo v%d registrada." % calibration["version"])


def delete_time_calibration(engine, request):
    with engine.catalog.lock:
        source = _source(engine, request.params["id"])
        source.pop("time_calibration", None)
        source["updated_at"] = now_iso()
        engine.catalog.update("sources", source)
        engine.suspended_calibrations.discard(source["id"])
    engine.capture.update_source(source)
    engine.publish_state()
    return _time_calibration_answer(engine, source, "Calibração de tempo removida.")


def revalidate_time_calibration(engine, request):
    request.json()
    source = _source(engine, request.params["id"])
    if not source.get("time_calibration"):
        raise ApiError(409, "no_time_calibration", "A fonte não tem calibração de tempo declarada.")
    was_suspended = source["id"] in engine.suspended_calibrations
    engine.suspended_calibrations.discard(source["id"])
    engine.publish_state()
    return {"ok": True, "source_id": source["id"], "time_calibration": engine.time_calibration_state(source),
            "message": "Suspensão encerrada para esta sessão." if was_suspended
            else "A calibração não estava suspensa."}


def list_scenes(engine, request):
    _source(engine, request.params["id"])
    return engine.catalog.list("scenes", request.params["id"])


def create_scene(engine, request):
    body = request.json()
    label = check.field(body, "label", str, default="").strip()
    with engine.catalog.lock:
        source = _source(engine, request.params["id"])
        previous = engine.catalog.get("scenes", source.get("scene_id") or "") or {}
        scene = {"id": "scn_" + secrets.token_hex(4), "source_id": source["id"], "label": label or None,
                 "regions": [], "regions_version": 1, "created_at": now_iso()}
        if previous.get("site"):
            scene["site"] = dict(previous["site"])
        scene = {k: v for k, v in scene.items() if v is not None}
        engine.catalog.put("scenes", scene, source["id"], engine.catalog.max_sort("scenes") + 1)
        source["scene_id"] = scene["id"]
        source.pop("calibration_version", None)
        source["updated_at"] = now_iso()
        engine.catalog.update("sources", source)
    engine.capture.update_source(source)
    engine.publish_state()
    return scene


def new_calibration(engine, request):
    body = request.json()
    notes = check.field(body, "notes", str, default="")
    values = {}
    for key, low, high in (("center_az_deg", 0.0, 360.0), ("center_alt_deg", -90.0, 90.0),
                           ("roll_deg", -180.0, 180.0), ("fov_h_deg", 1.0, 180.0)):
        value = check.number(body, key, minimum=low, maximum=high)
        if value is not None:
            values[key] = value
    with engine.catalog.lock:
        source = _source(engine, request.params["id"])
        scene = engine.catalog.get("scenes", source.get("scene_id") or "")
        if scene is None:
            raise ApiError(409, "no_scene", "A fonte não tem cena atual.")
        version = int((scene.get("calibration") or {}).get("version", 0)) + 1
        calibration = {"version": version, "quality": "approximate", "image_width": WIDTH, "image_height": HEIGHT,
                       "notes": notes}
        calibration.update(values)
        scene["calibration"] = calibration
        engine.catalog.update("scenes", scene)
        source["calibration_version"] = version
        source["updated_at"] = now_iso()
        engine.catalog.update("sources", source)
    engine.capture.update_source(source)
    return scene
