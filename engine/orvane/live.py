"""The simulated capture: the active source, its state and generation, and the lights it sees.

A bright light crosses the sky once every CYCLE_S seconds while capture is observing, blinking like
an aircraft; the lamp on the roof is a fixed light of the scene. Positions are a pure function of the
time since the capture started, so the preview, the overlay and the "tracks" messages agree.
"""

import math
import threading
import time

from . import sky
from .timefmt import iso, utc_now

CAPTURE_FPS = 25.0
CYCLE_S = 24.0
PASS_START_S = 2.0
PASS_END_S = 18.0
PATH_START = (80.0, 430.0)
PATH_END = (1200.0, 330.0)
PATH_ARC = 170.0
LAMP = (704.0, 471.0)
OBSERVING = ("live", "replaying")


def pass_position(progress):
    return sky.moving_light(progress, PATH_START, PATH_END, PATH_ARC)


class Capture:
    """`start`: open `source` at once; otherwise it is the active source with the capture stopped."""

    def __init__(self, source, width, height, start=True):
        self._lock = threading.Lock()
        self.width = width
        self.height = height
        self.generation = 1
        self.source = source
        self.state = "idle"
        self.replay_mode = None
        self.paused = False
        self.reconnects = 0
        self._started = time.monotonic()
        self._frozen_elapsed = None
        self._offset = 0.0
        self.wall_started = utc_now()
        if source is not None and start:
            self._start(source, None, 0.0, new_generation=False)

    # --- commands -----------------------------------------------------------------------------
    def _start(self, source, replay_mode, offset, new_generation=True):
        self.source = source
        if new_generation:
            self.generation += 1
        self._started = time.monotonic()
        self.wall_started = utc_now()
        self._frozen_elapsed = None
        self._offset = max(0.0, float(offset or 0.0))
        self.paused = False
        if source.get("kind") == "file":
            self.state = "replaying"
            self.replay_mode = replay_mode if replay_mode in ("fast", "realtime") else "realtime"
        else:
            self.state = "live"
            self.replay_mode = None

    def activate(self, source, replay_mode=None, offset=0.0):
        with self._lock:
            self._start(source, replay_mode, offset)

    def stop(self):
        with self._lock:
            if self.state != "idle":
                self._frozen_elapsed = self._elapsed_locked()
            self.state = "idle"
            self.paused = False

    def pause(self):
        with self._lock:
            if self.state in OBSERVING:
                self._frozen_elapsed = self._elapsed_locked()
                self.state = "paused"
                self.paused = True

    def resume(self):
        with self._lock:
            if self.source is None:
                return
            if self.state == "paused" and self._frozen_elapsed is not None:
                frozen = self._frozen_elapsed
                self._started = time.monotonic() - frozen
                self._frozen_elapsed = None
                self.paused = False
                self.state = "replaying" if self.source.get("kind") == "file" else "live"
            elif self.state in ("idle", "ended", "error"):
                self._start(self.source, self.replay_mode, 0.0)

    def forget_source(self, source_id):
        with self._lock:
            if self.source is not None and self.source.get("id") == source_id:
                self._frozen_elapsed = self._elapsed_locked()
                self.source = None
                self.state = "idle"
                self.paused = False

    def update_source(self, source):
        with self._lock:
            if self.source is not None and self.source.get("id") == source.get("id"):
                self.source = source

    # --- readings -----------------------------------------------------------------------------
    def _elapsed_locked(self):
        if self._frozen_elapsed is not None:
            return self._frozen_elapsed
        return time.monotonic() - self._started

    def reading(self):
        """A consistent snapshot: (state, source, generation, elapsed seconds, media position)."""
        with self._lock:
            elapsed = self._elapsed_locked()
            speed = 4.0 if self.replay_mode == "fast" else 1.0
            return {"state": self.state, "source": self.source, "generation": self.generation,
                    "elapsed": elapsed, "media_pts": self._offset + elapsed * speed,
                    "replay_mode": self.replay_mode, "paused": self.paused, "reconnects": self.reconnects,
                    "wall_started": self.wall_started}

    def frame_seq(self, reading):
        return int(reading["elapsed"] * CAPTURE_FPS)

    def lights(self, reading):
        """The lights at this instant: [(track id, x, y, brightness, state, observed, visibility, pass progress)]."""
        if reading["source"] is None:
            return []
        elapsed = reading["media_pts"]
        out = [("trk_live_lamp", LAMP[0], LAMP[1], 0.9, "confirmed", True, "scene_context", None)]
        if reading["state"] not in OBSERVING and reading["state"] != "paused":
            return out
        cycle = elapsed % CYCLE_S
        number = int(elapsed // CYCLE_S)
        if PASS_START_S <= cycle <= PASS_END_S:
            progress = (cycle - PASS_START_S) / (PASS_END_S - PASS_START_S)
            x, y = pass_position(progress)
            lit = int(cycle * 2) % 2 == 0
            state = "tentative" if cycle - PASS_START_S < 0.6 else "confirmed"
            track_id = "trk_live_%d_%d" % (reading["generation"], number + 1)
            out.append((track_id, x, y, 1.0 if lit else 0.45, state, lit, None, progress))
        return out

    def capture_status(self, reading, time_calibration):
        source = reading["source"]
        seq = self.frame_seq(reading)
        status = {
            "generation": reading["generation"],
            "state": reading["state"],
            "fps_in": CAPTURE_FPS if reading["state"] in OBSERVING else 0.0,
            "fps_proc": CAPTURE_FPS if reading["state"] in OBSERVING else 0.0,
            "last_frame": {"media_pts_s": round(reading["media_pts"], 3), "capture_utc": iso(utc_now()),
                           "capture_utc_uncertainty_s": 0.25,
                           "time_origin": (source or {}).get("time_origin", "unknown")},
            "last_frame_age_s": 0.04 if reading["state"] in OBSERVING else round(
                max(0.0, time.monotonic() - self._started - reading["elapsed"]), 3),
            "frames_total": seq,
            "frames_dropped": seq // 5000,
            "reconnects": reading["reconnects"],
            "limitations": [],
            "width": self.width,
            "height": self.height,
            "paused": reading["paused"],
        }
        if reading["replay_mode"]:
            status["replay_mode"] = reading["replay_mode"]
        if source is not None and source.get("kind") == "file":
            status["media_duration_s"] = 3600.0
            status["media_position_s"] = round(reading["media_pts"] % 3600.0, 3)
            if reading["replay_mode"] == "fast":
                status["limitations"].append("fast_replay")
        if source is not None and source.get("kind") == "usb":
            status["device"] = dict(source.get("device") or {"id": "usb-0"})
        if time_calibration is not None:
            status["time_calibration"] = time_calibration
        if reading["state"] == "idle":
            status["message"] = "Captura parada."
        return status

    def track_records(self, reading, event_start=None):
        """Live tracks as track records for the "tracks" message."""
        records = []
        for track_id, x, y, brightness, state, observed, visibility, progress in self.lights(reading):
            time_ref = {"media_pts_s": round(reading["media_pts"], 3), "capture_utc": iso(utc_now()),
                        "time_origin": (reading["source"] or {}).get("time_origin", "unknown")}
            record = {"id": track_id, "label": "Poste" if visibility else "Luz em movimento", "state": state,
                      "last_time": time_ref, "n_observations": int(reading["elapsed"] * CAPTURE_FPS) % 100000,
                      "n_missed": 0, "trail": self.trail(progress) if progress is not None else [[x, y]]}
            if progress is not None:
                start_pts = reading["media_pts"] - progress * (PASS_END_S - PASS_START_S)
                record["first_time"] = {"media_pts_s": round(start_pts, 3)}
                record["n_observations"] = max(1, int(progress * (PASS_END_S - PASS_START_S) * CAPTURE_FPS))
            records.append(record)
        return records

    @staticmethod
    def trail(progress, points=12):
        if progress is None:
            return []
        out = []
        step = 0.01
        for i in range(points, -1, -1):
            p = progress - i * step
            if p < 0:
                continue
            x, y = pass_position(p)
            out.append([round(x, 1), round(y, 1)])
        return out

    def overlay(self, reading, regions, regions_version, stars):
        seq = self.frame_seq(reading)
        tracks = []
        observations = []
        for track_id, x, y, brightness, state, observed, visibility, progress in self.lights(reading):
            track = {"id": track_id, "label": "Poste" if visibility else "Luz em movimento", "state": state,
                     "x": round(x, 1), "y": round(y, 1), "w": 10.0, "h": 10.0, "frame_seq": seq,
                     "media_pts_s": round(reading["media_pts"], 3), "observed_this_frame": observed,
                     "polarity": "claro"}
            if progress is not None:
                track["trail"] = self.trail(progress)
            if visibility:
                track["visibility"] = visibility
            tracks.append(track)
            if observed:
                observations.append([round(x, 1), round(y, 1), 10.0, 10.0, 1.0 if visibility is None else 0.0])
        payload = {"generation": reading["generation"], "tracks": tracks, "w": float(self.width),
                   "h": float(self.height), "observations": observations}
        if regions is not None:
            payload["regions"] = regions
            payload["regions_version"] = regions_version
        if stars is not None:
            payload["stars"] = stars
        return payload

    @staticmethod
    def distance_travelled(progress):
        x0, y0 = pass_position(0.0)
        x1, y1 = pass_position(progress)
        return math.hypot(x1 - x0, y1 - y0)
