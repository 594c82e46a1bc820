"""The deterministic demo data that a new data folder is laid with, once.

Three sources (a network camera, a USB camera and a video file), four scenes with site, calibration
and sky/ground regions, a few dozen events over five nights with tracks, keyframes, clips,
hypotheses, reviews and memory rules, continuous-recording segments and two validation runs.
Everything is computed from fixed dates and a fixed random seed; the clock times in the event
names are written in the machine's time zone, as the operator reads every time.
"""

import datetime as dt
import math
import random

from . import sky
from .timefmt import UTC, iso, local_clock

WIDTH = 1280
HEIGHT = 720
CLIP_FPS = 10.0
OBSERVATION_FPS = 10.0
FIRST_NIGHT = dt.datetime(2025, 6, 10, 23, 0, tzinfo=UTC)  # 20:00 at the station (UTC-3)
NIGHTS = 5

SOURCES = [
    {
        "id": "src_norte",
        "label": "Câmera Norte",
        "kind": "rtsp",
        "url_masked": "rtsp://observador:***@192.168.0.40:554/stream1",
        "time_origin": "calibrated_receipt",
        "scene_id": "scn_norte_2",
        "calibration_version": 2,
        "created_at": "2025-05-02T21:14:08.000Z",
        "updated_at": "2025-06-01T22:40:00.000Z",
        "options": {"preferred_fps": 25.0, "resume_on_start": True},
        "time_calibration": {
            "latency_s": 0.85,
            "uncertainty_s": 0.25,
            "measured_at": "2025-06-01T22:35:00.000Z",
            "valid_until": "2030-06-01T22:35:00.000Z",
            "method": "clock_in_frame",
            "note": "Relógio de referência filmado por 2 minutos.",
            "version": 3,
        },
    },
    {
        "id": "src_quintal",
        "label": "Quintal (USB)",
        "kind": "usb",
        "time_origin": "wallclock_live",
        "scene_id": "scn_quintal_1",
        "calibration_version": 1,
        "created_at": "2025-05-20T23:02:51.000Z",
        "updated_at": "2025-05-20T23:02:51.000Z",
        "options": {"camera": {"width": 1280, "height": 720, "fps": 30.0}, "resume_on_start": False},
        "device": {"id": "usb-0", "name": "USB Camera"},
    },
    {
        "id": "src_arquivo",
        "label": "Gravação de teste",
        "kind": "file",
        "path": "/srv/orvane/videos/noite-2025-06-12.mp4",
        "capture_start_utc": "2025-06-12T23:10:00.000Z",
        "time_origin": "source_metadata",
        "scene_id": "scn_arquivo_1",
        "created_at": "2025-06-13T01:20:00.000Z",
        "updated_at": "2025-06-13T01:20:00.000Z",
        "options": {"loop_file": True},
    },
]

ACTIVE_SOURCE_ID = "src_norte"

SITE = {"lat": -23.5505, "lon": -46.6333, "elev_m": 760.0, "origin": "manual"}

SCENES = [
    {
        "id": "scn_norte_1",
        "source_id": "src_norte",
        "label": "Norte (antes do ajuste da câmera)",
        "site": dict(SITE),
        "calibration": {"version": 1, "quality": "approximate", "center_az_deg": 2.0, "center_alt_deg": 25.0,
                        "roll_deg": 0.0, "fov_h_deg": 92.0, "image_width": WIDTH, "image_height": HEIGHT,
                        "notes": "Direção estimada pela bússola do celular."},
        "regions": [{"id": "reg_old0sky1", "kind": "sky", "label": "Céu", "enabled": True,
                     "polygon": sky.SKY_POLYGON}],
        "regions_version": 1,
        "created_at": "2025-05-02T21:20:00.000Z",
    },
    {
        "id": "scn_norte_2",
        "source_id": "src_norte",
        "label": "Norte",
        "site": dict(SITE),
        "calibration": {
            "version": 2, "quality": "validated", "center_az_deg": 358.5, "center_alt_deg": 28.0,
            "roll_deg": -1.2, "fov_h_deg": 90.5, "image_width": WIDTH, "image_height": HEIGHT,
            "residual_arcmin": 9.4, "validated_at": "2025-06-01T23:10:00.000Z",
            "notes": "Validada com 6 estrelas brilhantes.",
            "star_review": {"at": "2025-06-01T20:10:00-03:00", "at_utc": "2025-06-01T23:10:00.000Z",
                            "points": 6, "matched": 5, "median_residual_px": 2.6,
                            "median_residual_arcmin": 9.4, "max_px": 40.0},
        },
        "regions": [
            {"id": "reg_ceu0norte", "kind": "sky", "label": "Céu aberto", "enabled": True,
             "polygon": sky.SKY_POLYGON},
            {"id": "reg_chao0morro", "kind": "terrain", "label": "Morro e telhado", "enabled": True,
             "polygon": sky.GROUND_POLYGON},
            {"id": "reg_arvore01", "kind": "terrain", "label": "Árvore", "enabled": False,
             "polygon": [[0.86, 0.55], [0.95, 0.55], [0.95, 0.75], [0.86, 0.75]]},
        ],
        "regions_version": 3,
        "created_at": "2025-06-01T22:00:00.000Z",
    },
    {
        "id": "scn_quintal_1",
        "source_id": "src_quintal",
        "label": "Quintal",
        "site": {"lat": -23.5512, "lon": -46.6341, "elev_m": 755.0, "origin": "manual"},
        "calibration": {"version": 1, "quality": "approximate", "center_az_deg": 95.0, "center_alt_deg": 35.0,
                        "roll_deg": 0.5, "fov_h_deg": 70.0, "image_width": WIDTH, "image_height": HEIGHT,
                        "notes": "Direção aproximada."},
        "regions": [{"id": "reg_ceu0quint", "kind": "sky", "label": "Céu", "enabled": True,
                     "polygon": [[0.0, 0.0], [1.0, 0.0], [1.0, 0.7], [0.0, 0.7]]}],
        "regions_version": 1,
        "created_at": "2025-05-20T23:05:00.000Z",
    },
    {
        "id": "scn_arquivo_1",
        "source_id": "src_arquivo",
        "label": "Arquivo",
        "regions": [],
        "regions_version": 0,
        "created_at": "2025-06-13T01:20:00.000Z",
    },
]

# Event templates: (qualification kind, hypothesis kind, strength, duration s, path start, end, arc, blink)
TEMPLATES = [
    ("moving", "aeronave_possivel", "moderada", 9.0, (90, 380), (1180, 300), 60, True),
    ("moving", "satelite_provavel", "moderada", 7.0, (200, 80), (1050, 420), 0, False),
    ("transient", "meteoro_possivel", "fraca", 0.8, (640, 120), (820, 230), 0, False),
    ("near_fixed", "luz_quase_fixa", "moderada", 6.0, (704, 471), (706, 470), 0, False),
    ("moving", "ave_possivel", "fraca", 3.0, (300, 420), (520, 330), 30, False),
    ("moving", "aeronave_possivel", "fraca", 12.0, (1200, 200), (100, 260), 20, True),
]

CLASSIFICATIONS = ["aeronave", "satelite", "meteoro", "luz_fixa", "inseto_ou_ave", "outro"]


def _event_times(rng, count):
    """Start instants spread over the nights, in chronological order."""
    moments = []
    for index in range(count):
        night = index % NIGHTS
        base = FIRST_NIGHT + dt.timedelta(days=night)
        offset = rng.uniform(0.2, 8.0) * 3600.0
        moments.append(base + dt.timedelta(seconds=offset))
    return sorted(moments)


def _time_ref(source, night_start, moment):
    pts = round((moment - night_start).total_seconds(), 3)
    ref = {"media_pts_s": pts}
    origin = source["time_origin"]
    if origin == "calibrated_receipt":
        ref.update({"capture_utc": iso(moment), "capture_utc_uncertainty_s": 0.25, "time_origin": origin,
                    "receipt_utc": iso(moment + dt.timedelta(seconds=0.85)), "time_calibration_version": 3})
    elif origin == "wallclock_live":
        ref.update({"capture_utc": iso(moment), "capture_utc_uncertainty_s": 0.05, "time_origin": origin,
                    "receipt_utc": iso(moment)})
    else:
        ref.update({"capture_utc": iso(moment), "capture_utc_uncertainty_s": 1.0, "time_origin": origin})
    return ref


def _observations(rng, template, start_pts, night_start, source, start_moment, seq0):
    kind, _, _, duration, p0, p1, arc, blink = template
    count = max(3, int(duration * OBSERVATION_FPS))
    rows = []
    for i in range(count):
        progress = i / float(count - 1)
        x, y = sky.moving_light(progress, p0, p1, arc)
        x += rng.uniform(-0.6, 0.6)
        y += rng.uniform(-0.6, 0.6)
        t = i / OBSERVATION_FPS
        lit = not blink or (int(t * 2) % 2 == 0)
        peak = (235.0 if lit else 120.0) if kind != "transient" else 250.0 - 80.0 * progress
        moment = start_moment + dt.timedelta(seconds=t)
        size = 6.0 if kind != "transient" else 9.0
        rows.append({
            "frame_seq": seq0 + i,
            "time": _time_ref(source, night_start, moment),
            "x": round(x, 2), "y": round(y, 2), "w": size, "h": size if kind != "transient" else 4.0,
            "kind": "blob", "peak": round(peak, 1), "elongation": 1.1 if kind != "transient" else 3.4,
            "color_hint": "branco", "polarity": "claro", "local_background": 14.0,
            "sky_ratio": 0.12, "edge_sharpness": 38.5, "shape_area_px": 28,
            "shape_aspect_ratio": 1.1, "shape_fill_ratio": 0.71, "shape_edge_width_px": 1.6,
            "shape_status": "resolved", "shape_source": "blob",
        })
    return rows


def _features(template, observations):
    kind, _, _, duration, p0, p1, _, blink = template
    path = 0.0
    for a, b in zip(observations, observations[1:]):
        path += math.hypot(b["x"] - a["x"], b["y"] - a["y"])
    heading = math.degrees(math.atan2(p1[1] - p0[1], p1[0] - p0[0])) % 360.0
    return {
        "duration_s": duration, "path_length_px": round(path, 1),
        "mean_speed_px_s": round(path / duration, 1) if duration else 0.0,
        "speed_cv": 0.08, "linearity_r2": 0.97 if kind != "near_fixed" else 0.1,
        "heading_deg": round(heading, 1), "heading_change_deg": 4.0,
        "blink_ratio": 0.5 if blink else 0.0, "blink_period_s": 1.0 if blink else None,
        "peak_brightness": 235.0, "brightness_cv": 0.35 if blink else 0.06, "mean_elongation": 1.2,
        "streak_frames": 6 if kind == "transient" else 0, "color_hint": "branco",
        "image_speed_note": "Velocidade aparente compatível com objeto distante." if kind == "moving" else None,
        "polarity": "claro", "dark_fraction": 0.0, "mean_local_background": 14.0, "mean_sky_ratio": 0.12,
        "apparent_size_px": 6.0, "mean_edge_sharpness": 38.5,
        "morphology_note": "Ponto compacto.", "shape_observations": len(observations),
        "shape_resolved": len(observations) - 2, "shape_blurred": 2,
        "shape_resolved_fraction": round((len(observations) - 2) / float(len(observations)), 3),
        "shape_blurred_fraction": round(2 / float(len(observations)), 3),
        "shape_aspect_ratio": 1.1, "shape_variation": 0.05, "shape_fill_variation": 0.04,
        "shape_max_gap_s": 0.2, "shape_label": "ponto", "appearance_label": "Ponto claro compacto",
    }


def _clean(value):
    """Drops None members, recursively (absent fields are never written)."""
    if isinstance(value, dict):
        return {k: _clean(v) for k, v in value.items() if v is not None}
    if isinstance(value, list):
        return [_clean(v) for v in value]
    return value


def build():
    """All demo records: {kind: [(record, parent, sort)]} plus the events' media plans."""
    rng = random.Random(20250614)
    sources = {s["id"]: s for s in SOURCES}
    scene_of_source = {"src_norte": "scn_norte_2", "src_quintal": "scn_quintal_1", "src_arquivo": "scn_arquivo_1"}
    out = {"sources": [], "scenes": [], "events": [], "tracks": [], "reviews": [], "patterns": [],
           "recordings": [], "jobs": [], "validation_runs": []}
    for index, source in enumerate(SOURCES):
        out["sources"].append((_clean(dict(source)), None, float(index)))
    for index, scene in enumerate(SCENES):
        out["scenes"].append((_clean(dict(scene)), scene["source_id"], float(index)))

    count = 36
    moments = _event_times(rng, count)
    source_cycle = ["src_norte", "src_norte", "src_quintal", "src_norte", "src_arquivo", "src_norte"]
    seq = 1000
    for number, moment in enumerate(moments, start=1):
        event_id = "evt_%04d" % number
        source = sources[source_cycle[number % len(source_cycle)]]
        scene_id = scene_of_source[source["id"]]
        scene = next(s for s in SCENES if s["id"] == scene_id)
        night_start = moment.replace(hour=23, minute=0, second=0, microsecond=0)
        if moment < night_start:
            night_start -= dt.timedelta(days=1)
        template = TEMPLATES[number % len(TEMPLATES)]
        manual = number % 17 == 0
        qual_kind, hyp_kind, strength, duration = template[0], template[1], template[2], template[3]
        if manual:
            qual_kind = "manual"
        # Sequence numbers count the source's frames: lights seen in the same moment share them.
        first_seq = seq
        observations = _observations(rng, template, 0.0, night_start, source, moment, first_seq)
        seq += len(observations) + 50
        end_moment = moment + dt.timedelta(seconds=duration)
        start_ref = _time_ref(source, night_start, moment)
        end_ref = _time_ref(source, night_start, end_moment)
        track_id = "trk_%04d_1" % number
        features = _features(template, observations)
        track = {
            "id": track_id, "label": "Luz %d" % number, "state": "lost",
            "first_time": observations[0]["time"], "last_time": observations[-1]["time"],
            "n_observations": len(observations), "n_missed": 1 if template[7] else 0,
            "trail": [[o["x"], o["y"]] for o in observations[-20:]],
            "observations": observations,
            "velocity_px_s": [round((template[5][0] - template[4][0]) / duration, 2),
                              round((template[5][1] - template[4][1]) / duration, 2)],
            "features": features, "observed_ratio": 0.92 if template[7] else 1.0,
            "n_evaluated": len(observations) + (2 if template[7] else 0), "window_truncated": False,
        }
        tracks = [track]
        if number % 9 == 4:
            # A second, fainter light in the same moment.
            extra = _observations(rng, ("moving", None, None, min(duration, 4.0), (900, 150), (980, 180), 0, False),
                                  0.0, night_start, source, moment, first_seq)
            seq += len(extra) + 50
            tracks.append({"id": "trk_%04d_2" % number, "label": "Luz %d b" % number, "state": "lost",
                           "first_time": extra[0]["time"], "last_time": extra[-1]["time"],
                           "n_observations": len(extra), "n_missed": 0, "observations": extra,
                           "features": _features(("moving", None, None, min(duration, 4.0), (900, 150),
                                                  (980, 180), 0, False), extra),
                           "observed_ratio": 1.0, "n_evaluated": len(extra), "window_truncated": False})
        for t_index, t in enumerate(tracks):
            out["tracks"].append((_clean(t), event_id, float(t_index)))

        pre_roll, post_roll = 3.0, 3.0
        start_pts = start_ref["media_pts_s"]
        clip_state = "saved"
        if number % 7 == 0:
            clip_state = "none"
        elif number == 5:
            clip_state = "failed"
        elif number == 11:
            clip_state = "vetoed_by_zone"
        elif number == 17:
            clip_state = "partial"
        original = number % 2 == 0
        clip = {"state": clip_state}
        if clip_state in ("saved", "partial"):
            clip.update({
                "fidelity": "original_cut" if original else "reencoded_frames",
                "path": "clips/%s.mp4" % event_id, "pre_roll_s": pre_roll, "post_roll_s": post_roll,
                "clip_start_pts_s": round(start_pts - pre_roll, 3),
                "clip_end_pts_s": round(start_pts + duration + post_roll, 3),
                "bytes": 240000 + number * 1013, "protected": number in (3, 8, 20),
                "time_faithful": "original" if original else "resampled_cfr", "fps": CLIP_FPS,
                "frames_sidecar": None if original else "clips/%s.frames.json" % event_id,
                "message": "Clipe parcial: a conexão caiu no fim do evento." if clip_state == "partial" else None,
            })
        elif clip_state == "failed":
            clip["message"] = "Falha ao gravar o clipe: disco ocupado."
        elif clip_state == "vetoed_by_zone":
            clip["message"] = "Zona silenciada: sem vídeo para este evento."
        else:
            clip["message"] = "Sem trajetória medida: registro leve (evento, quadros-chave e trilha)."

        keyframes = [{"name": "before", "media_pts_s": round(start_pts - 1.0, 3)},
                     {"name": "edge", "media_pts_s": round(start_pts + duration / 2.0, 3)},
                     {"name": "after", "media_pts_s": round(start_pts + duration + 1.0, 3)}]
        hypotheses = [{"kind": hyp_kind, "strength": strength,
                       "reasons": ["trajetória retilínea" if qual_kind != "near_fixed" else "posição quase fixa",
                                   "duração de %.1f s" % duration],
                       "not_excluded": ["aeronave_possivel"] if hyp_kind.startswith("satelite") else []}]
        if number % 4 == 0:
            hypotheses.append({"kind": "indeterminado", "strength": "fraca",
                               "reasons": ["poucas medições"], "source": "llm"})
        limitations = []
        if source["time_origin"] == "source_metadata":
            limitations.append("no_capture_time" if number % 2 else "fast_replay")
        if template[7]:
            limitations.append("weak_signal")
        if scene.get("calibration") is None:
            limitations.append("no_calibration")
        regions_context = [{"id": r["id"], "kind": r["kind"], "label": r["label"]}
                           for r in scene.get("regions", []) if r["kind"] == "sky"][:1]
        event = {
            "id": event_id,
            "label": "%s %s" % ({"moving": "Luz em movimento", "transient": "Clarão breve",
                                 "near_fixed": "Luz quase fixa", "manual": "Marcação manual"}[qual_kind],
                                local_clock(moment, "%d/%m %H:%M")),
            "source_id": source["id"],
            "scene_id": scene_id,
            "calibration_version": (scene.get("calibration") or {}).get("version"),
            "state": "closed",
            "manual": manual,
            "start": start_ref,
            "end": end_ref,
            "duration_s": duration,
            "track_ids": [t["id"] for t in tracks],
            "primary_track_id": track_id,
            "features": features,
            "hypotheses": hypotheses,
            "limitations": limitations,
            "pattern_matches": [{"pattern_id": "pat_norte_poste", "label": "Poste do vizinho"}]
            if qual_kind == "near_fixed" and source["id"] == "src_norte" else [],
            "clip": clip,
            "keyframes": keyframes,
            "transient": qual_kind == "transient",
            "qualification": {"kind": qual_kind, "reasons": ["deslocamento líquido de %d px" % int(
                math.hypot(template[5][0] - template[4][0], template[5][1] - template[4][1]))],
                "masked_candidates": number % 3, "regions_context": regions_context},
            "regions_version": scene.get("regions_version"),
            "created_at": iso(moment),
            "updated_at": iso(end_moment + dt.timedelta(seconds=post_roll + 2)),
        }
        if number % 5 == 1:
            event["context"] = {
                "status": "matches" if hyp_kind.startswith("aeronave") else "no_match",
                "checked_at": iso(end_moment + dt.timedelta(minutes=1)),
                "matches": [{"summary": "Voo GLO1234 a 9.800 m, rumo 045°", "confidence": "alta",
                             "approximate": False}] if hyp_kind.startswith("aeronave") else [],
                "message": "Consulta de contexto público concluída.",
                "details": {"approximate": scene_id != "scn_norte_2"},
            }
        elif source["time_origin"] == "source_metadata":
            event["context"] = {"status": "no_capture_time", "details": {"reason": "unknown"},
                                "message": "Hora de captura desconhecida."}
        out["events"].append((_clean(event), source["id"], moment.timestamp()))

    _add_reviews(out)
    _add_jobs(out)
    _add_patterns(out)
    _add_recordings(out)
    _add_validation_runs(out)
    return out


def _add_reviews(out):
    events = {e["id"]: e for e, _, _ in out["events"]}
    plan = [("evt_0002", "aeronave", "Luzes de navegação visíveis.", True),
            ("evt_0004", "luz_fixa", "Poste do vizinho.", True),
            ("evt_0006", "aeronave", "", False),
            ("evt_0009", "meteoro", "Rastro curto e brilhante.", True),
            ("evt_0013", "satelite", "Passagem sem piscar.", True),
            ("evt_0016", "luz_fixa", "", True),
            ("evt_0021", "inseto_ou_ave", "Inseto perto da lente.", False),
            ("evt_0026", "aeronave", "Confirmado pelo contexto público.", True)]
    for index, (event_id, classification, note, example) in enumerate(plan):
        event = events[event_id]
        created = event["updated_at"]
        revisions = []
        if index == 0:
            revisions.append({"revision": 1, "event_id": event_id, "event_label": event["label"],
                              "classification": "indeterminado", "note": "Primeira impressão.",
                              "use_as_example": False, "created_at": created, "reverted": True,
                              "author": "operador"})
        revisions.append({"revision": len(revisions) + 1, "event_id": event_id, "event_label": event["label"],
                          "classification": classification, "note": note, "use_as_example": example,
                          "created_at": created, "reverted": False, "author": "operador"})
        for revision in revisions:
            revision_id = "%s#%d" % (event_id, revision["revision"])
            out["reviews"].append((dict(revision, id=revision_id), event_id, float(revision["revision"])))
        event["review"] = dict(revisions[-1])
    out["events"] = [(events[e["id"]], p, s) for e, p, s in out["events"]]


def _add_jobs(out):
    events = {e["id"]: e for e, _, _ in out["events"]}
    for number, event_id in enumerate(["evt_0002", "evt_0013"], start=1):
        event = events[event_id]
        job_id = "job_%04d" % number
        job = {"id": job_id, "event_id": event_id, "state": "done", "use_llm": False,
               "created_at": event["updated_at"], "started_at": event["updated_at"],
               "finished_at": event["updated_at"],
               "result": {"deterministic": {"summary": "Trajetória retilínea e regular; compatível com %s." % (
                   "aeronave" if number == 1 else "satélite"),
                   "hypotheses": event["hypotheses"][:1],
                   "similar_reviewed": [{"event_id": "evt_0026", "classification": "aeronave", "distance": 0.42}],
                   "notes": ["Análise determinística; nenhum dado saiu deste computador."],
                   "no_trajectory": False},
                   "llm": {"state": "skipped", "message": "IA não solicitada."}}}
        out["jobs"].append((job, event_id, float(number)))
        event["analysis"] = {"job_id": job_id, "state": "done"}


def _add_patterns(out):
    rows = [
        {"id": "pat_norte_poste", "scene_id": "scn_norte_2", "kind": "fixed_light_zone", "label": "Poste do vizinho",
         "origin": "human_review", "state": "active", "params": {"x": 0.55, "y": 0.655, "radius": 0.03},
         "evidence_event_ids": ["evt_0004", "evt_0016"], "use_as_context": True},
        {"id": "pat_norte_antena", "scene_id": "scn_norte_2", "kind": "recurring_blink", "label": "Antena piscante",
         "origin": "system_suggestion", "state": "review", "params": {"period_s": 1.5, "x": 0.91, "y": 0.62,
                                                                     "radius": 0.02},
         "evidence_event_ids": ["evt_0012"], "use_as_context": False},
        {"id": "pat_norte_rota", "scene_id": "scn_norte_2", "kind": "custom_note", "label": "Rota de aproximação",
         "origin": "human_review", "state": "active",
         "params": {"note": "Aviões descendo para o aeroporto passam da esquerda para a direita."},
         "evidence_event_ids": ["evt_0002", "evt_0026"], "use_as_context": True},
        {"id": "pat_norte_zona_arvore", "scene_id": "scn_norte_2", "kind": "ignore_zone", "label": "Copa da árvore",
         "origin": "human_review", "state": "active",
         "params": {"level": "ignorar", "acts_on": "all",
                    "polygon": [[0.86, 0.55], [0.95, 0.55], [0.95, 0.72], [0.86, 0.72]]},
         "evidence_event_ids": [], "use_as_context": True},
        {"id": "pat_norte_zona_rua", "scene_id": "scn_norte_2", "kind": "silence_zone", "label": "Farol da rua",
         "origin": "human_review", "state": "active",
         "params": {"level": "silenciar", "acts_on": "all",
                    "polygon": [[0.02, 0.70], [0.14, 0.70], [0.14, 0.80], [0.02, 0.80]]},
         "evidence_event_ids": ["evt_0011"], "use_as_context": True},
        {"id": "pat_quintal_janela", "scene_id": "scn_quintal_1", "kind": "reflection_zone", "label": "Reflexo da janela",
         "origin": "previous_scene", "state": "outdated", "params": {"x": 0.2, "y": 0.6, "radius": 0.05},
         "evidence_event_ids": [], "use_as_context": True},
        {"id": "pat_quintal_antigo", "scene_id": "scn_quintal_1", "kind": "ignore_zone", "label": "Varal",
         "origin": "human_review", "state": "forgotten", "params": {"x": 0.7, "y": 0.66, "radius": 0.04},
         "evidence_event_ids": [], "use_as_context": False},
    ]
    for index, pattern in enumerate(rows):
        pattern = dict(pattern)
        pattern["created_at"] = "2025-06-0%dT23:30:00.000Z" % (2 + index % 7)
        pattern["updated_at"] = pattern["created_at"]
        pattern["history"] = [{"at": pattern["created_at"], "action": "created", "origin": pattern["origin"]}]
        out["patterns"].append((pattern, pattern["scene_id"], float(index)))


RECORDING_END = dt.datetime(2025, 6, 15, 1, 0, tzinfo=UTC)


def _add_recordings(out):
    plans = [("src_norte", "norte", 90, 25.0), ("src_quintal", "quintal", 30, 30.0)]
    for source_id, short, minutes, fps in plans:
        for index in range(minutes):
            start = RECORDING_END - dt.timedelta(minutes=minutes - index)
            end = start + dt.timedelta(minutes=1)
            partial = index == minutes // 3
            dropped = 12 if index == minutes // 2 else 0
            segment = {"id": "seg_%s_%s" % (short, start.strftime("%Y%m%dT%H%M")), "source_id": source_id,
                       "start_utc": iso(start), "end_utc": iso(end),
                       "frames": int(60 * fps) - dropped - (300 if partial else 0), "fps": fps,
                       "bytes": 1850000 + (index * 7919) % 200000, "partial": partial, "dropped_frames": dropped}
            out["recordings"].append((segment, source_id, start.timestamp()))


def _add_validation_runs(out):
    runs = [
        {"id": "run_0001", "path": "/srv/orvane/referencia/avioes-2025-05.mp4", "state": "done",
         "fast": True, "annotate": True, "created_at": "2025-06-05T01:00:00.000Z",
         "finished_at": "2025-06-05T01:04:12.000Z",
         "metrics": {"events_detected": 14, "events_expected": 15, "recall": 0.933, "precision": 0.875,
                     "false_positives": 2, "median_onset_delay_s": 0.6},
         "annotated_path": "/srv/orvane/validacao/run_0001/anotado.mp4",
         "output_dir": "/srv/orvane/validacao/run_0001", "metrics_path": "/srv/orvane/validacao/run_0001/metricas.json",
         "message": "Validação concluída."},
        {"id": "run_0002", "path": "/srv/orvane/referencia/meteoros-2025-04.mp4", "state": "failed",
         "fast": False, "annotate": False, "created_at": "2025-06-08T02:00:00.000Z",
         "error": {"code": "decode_failed", "message": "O vídeo de referência não pôde ser lido."},
         "message": "Falha na validação."},
    ]
    for index, run in enumerate(runs):
        out["validation_runs"].append((run, None, float(index)))
