"""Events made from the live capture: a manual mark, and, in the demo, each pass of the moving light."""

import datetime as dt
import secrets
import threading
import time

from . import live
from .demo import CLIP_FPS
from .timefmt import iso, local_clock, utc_now

CLIP_READY_S = 2.0
PRE_ROLL_S = 3.0
POST_ROLL_S = 2.0


def _observations(reading, start_pts, end_pts, now):
    rows = []
    pts = start_pts
    seq_base = int(start_pts * live.CAPTURE_FPS)
    index = 0
    origin = (reading["source"] or {}).get("time_origin", "unknown")
    while pts <= end_pts + 1e-6:
        cycle = pts % live.CYCLE_S
        if live.PASS_START_S <= cycle <= live.PASS_END_S:
            progress = (cycle - live.PASS_START_S) / (live.PASS_END_S - live.PASS_START_S)
            x, y = live.pass_position(progress)
            moment = now - dt.timedelta(seconds=reading["media_pts"] - pts)
            rows.append({"frame_seq": seq_base + int(index * live.CAPTURE_FPS / CLIP_FPS),
                         "time": {"media_pts_s": round(pts, 3), "capture_utc": iso(moment), "time_origin": origin},
                         "x": round(x, 2), "y": round(y, 2), "w": 10.0, "h": 10.0, "kind": "blob",
                         "peak": 235.0 if int(cycle * 2) % 2 == 0 else 120.0, "polarity": "claro"})
        pts += 1.0 / CLIP_FPS
        index += 1
    return rows


def create(engine, manual, start_pts=None, end_pts=None, track_id=None):
    """Stores a new event of the active source over [start_pts, end_pts] and announces it."""
    reading = engine.capture.reading()
    source = reading["source"]
    now = utc_now()
    end_pts = reading["media_pts"] if end_pts is None else end_pts
    start_pts = max(0.0, end_pts - 3.0) if start_pts is None else start_pts
    scene = engine.active_scene(reading)
    event_id = "evt_live_" + secrets.token_hex(4)
    observations = _observations(reading, start_pts, end_pts, now)
    origin = (source or {}).get("time_origin", "unknown")

    def ref(pts):
        return {"media_pts_s": round(pts, 3), "capture_utc": iso(now - dt.timedelta(seconds=reading["media_pts"] - pts)),
                "time_origin": origin}

    tracks = []
    if observations:
        tracks.append({"id": track_id or "trk_%s_1" % event_id[4:], "label": "Luz em movimento", "state": "lost",
                       "first_time": observations[0]["time"], "last_time": observations[-1]["time"],
                       "n_observations": len(observations), "n_missed": 0, "observations": observations,
                       "trail": [[o["x"], o["y"]] for o in observations[-20:]], "observed_ratio": 1.0,
                       "n_evaluated": len(observations), "window_truncated": False})
    recording = engine.settings["recording"]["enabled"]
    clip = {"state": "preparing" if recording else "none"}
    if recording:
        clip.update({"fidelity": "reencoded_frames", "path": "clips/%s.mp4" % event_id, "pre_roll_s": PRE_ROLL_S,
                     "post_roll_s": POST_ROLL_S, "clip_start_pts_s": round(start_pts - PRE_ROLL_S, 3),
                     "clip_end_pts_s": round(end_pts + POST_ROLL_S, 3), "protected": False,
                     "time_faithful": "resampled_cfr", "fps": CLIP_FPS})
    duration = round(end_pts - start_pts, 3)
    event = {
        "id": event_id,
        "label": ("Marcação manual " if manual else "Luz em movimento ") + local_clock(now, "%d/%m %H:%M:%S"),
        "source_id": (source or {}).get("id"), "scene_id": (scene or {}).get("id"),
        "calibration_version": ((scene or {}).get("calibration") or {}).get("version"),
        "state": "closed", "manual": manual, "start": ref(start_pts), "end": ref(end_pts), "duration_s": duration,
        "track_ids": [t["id"] for t in tracks], "primary_track_id": tracks[0]["id"] if tracks else None,
        "hypotheses": [{"kind": "aeronave_possivel" if tracks else "indeterminado", "strength": "fraca",
                        "reasons": ["piscar regular" if tracks else "marcação do operador"]}],
        "limitations": [], "clip": clip,
        "keyframes": [{"name": "before", "media_pts_s": round(start_pts - 1.0, 3)},
                      {"name": "edge", "media_pts_s": round((start_pts + end_pts) / 2.0, 3)},
                      {"name": "after", "media_pts_s": round(end_pts + 1.0, 3)}],
        "transient": False,
        "qualification": {"kind": "manual" if manual else "moving",
                          "reasons": ["marcado pelo operador"] if manual else ["trajetória medida"]},
        "regions_version": (scene or {}).get("regions_version"),
        "created_at": iso(now), "updated_at": iso(now),
    }
    event = {k: v for k, v in event.items() if v is not None}
    with engine.catalog.lock:
        engine.catalog.put("events", event, event.get("source_id"), time.time())
        for index, track in enumerate(tracks):
            engine.catalog.put("tracks", track, event_id, float(index))
    engine.hub.publish("event", {"action": "created", "event": event})
    engine.hub.publish("narrator", {"text": ("Evento marcado: %s." if manual else "Nova luz registrada: %s.")
                                    % event["label"], "at": iso(now), "event_id": event_id})
    if recording:
        timer = threading.Timer(CLIP_READY_S, _clip_saved, args=(engine, event_id))
        timer.daemon = True
        timer.start()
    return event


def _clip_saved(engine, event_id):
    with engine.catalog.lock:
        event = engine.catalog.get("events", event_id)
        if event is None or (event.get("clip") or {}).get("state") != "preparing":
            return
        event["clip"]["state"] = "saved"
        event["clip"]["bytes"] = 250000
        event["updated_at"] = iso(utc_now())
        engine.catalog.update("events", event)
    engine.hub.publish("clip", {"event_id": event_id, "clip": event["clip"]})


# The newest events made from the passes that the demo keeps; older ones go, unless the operator
# protected or reviewed them, so that a demo left running keeps a bounded catalog.
LIVE_EVENTS_KEPT = 500


class PassWatcher:
    """In the demo, turns every completed pass of the moving light into an event."""

    def __init__(self, engine):
        self.engine = engine
        self._last = None

    def check(self):
        reading = self.engine.capture.reading()
        if reading["state"] not in live.OBSERVING or reading["source"] is None:
            self._last = None
            return
        key = (reading["generation"], int(reading["media_pts"] // live.CYCLE_S))
        cycle = reading["media_pts"] % live.CYCLE_S
        if cycle > live.PASS_END_S and self._last != key:
            self._last = key
            base = key[1] * live.CYCLE_S
            create(self.engine, False, base + live.PASS_START_S, base + live.PASS_END_S,
                   "trk_live_%d_%d" % (key[0], key[1] + 1))
            # The stream has no message for a removal: a client sees the old passes go at its next reading.
            for event_id in self.engine.catalog.live_events_beyond(LIVE_EVENTS_KEPT):
                self.engine.remove_event(event_id)
