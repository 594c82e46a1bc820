"""The running engine: every component and the state records assembled from them."""

import copy
import hashlib
import os
import platform
import shutil
import socket
import threading
import time
import uuid

from . import demo, live, logsetup, settings as settings_mod
from .auth import Authenticator
from .catalog import Catalog
from .media import MediaStore
from .providers import Providers
from .streamhub import StreamHub
from .timefmt import iso, now_iso, utc_now

API_VERSION = "1"
ENGINE_VERSION = "0.9.0"

TRACKS_INTERVAL_S = 0.25
STATE_INTERVAL_S = 2.0


def _git_commit(root):
    """The commit of a source checkout, read from its files (no git process at start-up)."""
    git = os.path.join(root, ".git")
    try:
        if os.path.isfile(git):
            with open(git, encoding="utf-8") as pointer:
                line = pointer.read().strip()
            if not line.startswith("gitdir:"):
                return None
            git = os.path.join(root, line[7:].strip())
        with open(os.path.join(git, "HEAD"), encoding="utf-8") as head:
            value = head.read().strip()
        if not value.startswith("ref:"):
            return value or None
        ref = value[4:].strip()
        common = git
        if os.path.isfile(os.path.join(git, "commondir")):
            with open(os.path.join(git, "commondir"), encoding="utf-8") as pointer:
                common = os.path.join(git, pointer.read().strip())
        for folder in (git, common):
            path = os.path.join(folder, ref)
            if os.path.isfile(path):
                with open(path, encoding="utf-8") as target:
                    return target.read().strip() or None
        with open(os.path.join(common, "packed-refs"), encoding="utf-8") as packed:
            for line in packed:
                parts = line.split()
                if len(parts) == 2 and parts[1] == ref:
                    return parts[0]
    except OSError:
        return None
    return None


def _build_info():
    commit = os.environ.get("ORVANE_BUILD_COMMIT") or None
    source = "environment" if commit else None
    if commit is None:
        root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        commit = _git_commit(root)
        source = "git" if commit else None
    info = {"version": ENGINE_VERSION, "source": source or "package", "dirty": False}
    if commit:
        info["commit"] = commit
    if os.environ.get("ORVANE_BUILD_DATE"):
        info["build_date"] = os.environ["ORVANE_BUILD_DATE"]
    return info


class Engine:
    def __init__(self, data_dir, port, token=None, test_control=False, benchmark_widths=None):
        self.data_dir = os.path.realpath(data_dir)
        self.port = port
        self.test_control_enabled = test_control
        self.benchmark_widths = benchmark_widths
        self.log = logsetup.get()
        self.started_mono = time.monotonic()
        self.started_at = now_iso()
        self.instance_id = str(uuid.uuid4())
        self.processor_id = "orvx-" + hashlib.sha256(self.data_dir.encode("utf-8")).hexdigest()[:16]
        self.supervisor = os.environ.get("ORVANE_SUPERVISOR") or "none"
        self.build = _build_info()
        self.auth = Authenticator(token)
        self.hub = StreamHub()
        self.catalog = Catalog(self.data_dir)
        self.media = MediaStore(self.data_dir)
        self.providers = Providers()
        self.settings = settings_mod.defaults(self.media.clips_dir, 8765)
        self.state_lock = threading.RLock()
        self.wake_notice = None
        self.suspended_calibrations = {"src_quintal"}
        self.peer_tokens = {}  # peer id -> read key of the linked engine (memory only)
        self.shutdown_requested = threading.Event()
        self.test = None  # TestControl, set by the server when enabled
        self.ready = threading.Event()
        self.capture = None
        self.jobs = None  # set by the analysis module
        self.pass_watcher = None  # demo only: events made from the live passes
        self.router = None
        self._ticker = threading.Thread(target=self._tick, name="orvane-ticker", daemon=True)

    def load(self):
        """Lays the demo catalog and starts the capture. The listener already answers GET /health meanwhile;
        every other request waits for `ready`."""
        for kind, rows in demo.build().items():
            self.catalog.put_many(kind, rows)
        active = self.catalog.get("sources", demo.ACTIVE_SOURCE_ID)
        self.capture = live.Capture(active, demo.WIDTH, demo.HEIGHT)
        self.ready.set()
        self._ticker.start()

    # --- identity -------------------------------------------------------------------------------
    def uptime_s(self):
        return round(time.monotonic() - self.started_mono, 3)

    def health(self):
        return {"ok": True, "api_version": API_VERSION, "engine_version": ENGINE_VERSION,
                "instance_id": self.instance_id, "data_dir": self.data_dir, "pid": os.getpid(),
                "build": dict(self.build), "supervisor": self.supervisor}

    def processor(self, access):
        return {
            "id": self.processor_id, "name": "Motor de demonstração (%s)" % socket.gethostname(),
            "platform": "%s %s" % (platform.system().lower(), platform.machine()),
            "api_version": API_VERSION, "engine_version": ENGINE_VERSION,
            "auth_required": self.auth.token_required,
            "capabilities": {"max_active_sources": 1, "usb": True, "network": True, "online": True, "file": True,
                             "discovery": True, "source_kinds": ["usb", "rtsp", "online", "file"]},
            "instance_id": self.instance_id, "data_dir": self.data_dir, "started_at": self.started_at,
            "access": {"read_only": access.read_only, "scopes": list(access.scopes)},
        }

    # --- state ----------------------------------------------------------------------------------
    def active_scene(self, reading=None):
        reading = reading or self.capture.reading()
        source = reading["source"]
        if source is None or not source.get("scene_id"):
            return None
        return self.catalog.get("scenes", source["scene_id"])

    def time_calibration_state(self, source):
        calibration = (source or {}).get("time_calibration")
        if not calibration:
            return {"state": "off", "message": "Sem calibração de tempo declarada."}
        state = {"latency_s": calibration.get("latency_s"), "uncertainty_s": calibration.get("uncertainty_s"),
                 "valid_until": calibration.get("valid_until"), "version": calibration.get("version"),
                 "method": calibration.get("method")}
        remaining = None
        from .timefmt import parse_iso
        until = parse_iso(calibration.get("valid_until"))
        if until is not None:
            remaining = round((until - utc_now()).total_seconds(), 1)
            state["remaining_s"] = remaining
        active = self.capture.reading()["source"]
        if remaining is not None and remaining <= 0:
            state.update({"state": "expired", "reason": "validity_ended",
                          "message": "A validade da calibração terminou."})
        elif source["id"] in self.suspended_calibrations:
            state.update({"state": "suspended", "reason": "reconnected",
                          "message": "Suspensa após reconexão da câmera; revalide para esta sessão."})
        elif active is not None and active.get("id") == source["id"]:
            state.update({"state": "active", "reason": "applied",
                          "message": "Aplicada aos horários dos quadros."})
        else:
            state.update({"state": "configured", "reason": "source_inactive",
                          "message": "Declarada; será aplicada quando a fonte estiver ativa."})
        return settings_mod.strip_none(state)

    def storage_status(self):
        clips = [e for e in self.catalog.list("events") if (e.get("clip") or {}).get("state") in ("saved", "partial")]
        used = sum((e["clip"].get("bytes") or 0) for e in clips) / 1e6 + 180.0
        protected = sum((e["clip"].get("bytes") or 0) for e in clips if e["clip"].get("protected")) / 1e6
        try:
            free = shutil.disk_usage(self.data_dir).free / 1e6
        except OSError:
            free = 0.0
        budget = float(self.settings["storage"]["budget_mb"])
        state = "ok"
        if budget > 0 and used / budget > 0.9:
            state = "warning"
        return {"used_mb": round(used, 1), "budget_mb": budget, "free_disk_mb": round(free, 1),
                "protected_mb": round(protected, 2), "clips": len(clips), "state": state}

    def continuous_status(self):
        segments = self.catalog.list("recordings")
        enabled = self.settings["recording"]["continuous"]["enabled"]
        status = {"state": "recording" if enabled else "disabled",
                  "message": "Gravando o histórico contínuo." if enabled else "Histórico contínuo desligado.",
                  "retention_hours": self.settings["recording"]["continuous"]["retention_hours"],
                  "used_mb": round(sum(s.get("bytes", 0) for s in segments) / 1e6, 1),
                  "segments": len(segments), "dropped_frames": sum(s.get("dropped_frames", 0) for s in segments),
                  "current_frames": int((time.monotonic() - self.started_mono) * 25) % 1500}
        if segments:
            status["oldest_utc"] = min(s["start_utc"] for s in segments)
            status["newest_utc"] = max(s["end_utc"] for s in segments)
        return status

    def state(self):
        with self.state_lock:
            reading = self.capture.reading()
            source = reading["source"]
            scene = self.active_scene(reading)
            patterns = self.catalog.list("patterns", scene["id"]) if scene else []
            observing = reading["state"] in live.OBSERVING
            recording_enabled = self.settings["recording"]["enabled"]
            lights = self.capture.lights(reading)
            detection_settings = self.settings["detection"]
            jobs = self.catalog.list("jobs")
            queued = sum(1 for j in jobs if j.get("state") == "queued")
            running = [j for j in jobs if j.get("state") == "running"]
            state = {
                "api_version": API_VERSION, "engine_version": ENGINE_VERSION, "uptime_s": self.uptime_s(),
                "capture": self.capture.capture_status(reading, self.time_calibration_state(source) if source else None),
                "recording": {"state": ("armed" if observing else "idle") if recording_enabled else "disabled",
                              "message": "Pronto para gravar o próximo evento." if recording_enabled and observing
                              else ("Gravação desligada." if not recording_enabled else "Captura parada."),
                              "continuous": self.continuous_status()},
                "storage": self.storage_status(),
                "memory": {"active_patterns": sum(1 for p in patterns if p.get("state") == "active"),
                           "review_patterns": sum(1 for p in patterns if p.get("state") == "review")},
                "analysis": {"queued": queued},
                "provider": self.providers.status(),
                "public_context": {"enabled": self.settings["public_context"]["enabled"],
                                   "adsb": "ok" if self.settings["public_context"]["adsb_enabled"] else "disabled",
                                   "satellites": "cache" if self.settings["public_context"]["satellites_enabled"]
                                   else "disabled",
                                   "auto": "on" if self.settings["public_context"]["auto_context"] else "off",
                                   "auto_queue": {"enabled": self.settings["public_context"]["auto_context"],
                                                  "pending": 0, "submitted": 4, "processed": 4, "dropped": 0,
                                                  "skipped": 0, "failures": 0, "last_status": "no_match",
                                                  "last_event_id": "evt_0036"}},
                "active_tracks": sum(1 for light in lights if light[6] is None),
                "active_events": 0,
                "detection": {"floor_sky": float(detection_settings["floor_sky"]),
                              "floor_ground": float(detection_settings["floor_ground"]),
                              "floor_mode": "degrau" if scene and scene.get("regions") else "faixa_unica",
                              "floor_reason": "Degrau entre céu e chão ao longo do horizonte das regiões anotadas."
                              if scene and scene.get("regions") else "Faixa única: a cena não tem regiões anotadas.",
                              "floor_regions_version": (scene or {}).get("regions_version", 0),
                              "floor_horizon_y": 0.72,
                              "sensitivity_ignored": False,
                              "sky_reserve": int(detection_settings["sky_reserve"]),
                              "max_candidates": 64,
                              "n_observations": len([l for l in lights if l[5]]),
                              "n_raw": len(lights) + 3,
                              "n_observations_by_band": {"ceu": len([l for l in lights if l[6] is None and l[5]]),
                                                         "chao": 1 if lights else 0}},
            }
            if running:
                state["analysis"]["running"] = running[0]["id"]
            if source is not None:
                state["active_source_id"] = source["id"]
            if scene is not None:
                state["memory"]["scene_id"] = scene["id"]
            if self.wake_notice is not None:
                state["wake_notice"] = dict(self.wake_notice)
            return state

    def publish_state(self):
        self.hub.publish("state", self.state())

    # --- settings -------------------------------------------------------------------------------
    def settings_answer(self):
        with self.state_lock:
            answer = copy.deepcopy(self.settings)
        server = answer.setdefault("server", {})
        server["effective"] = {"bind_host": "127.0.0.1", "port": self.port,
                               "auth_required": self.auth.token_required,
                               "restart_required": bool(server.get("lan_mode")) or
                               server.get("bind_host") not in ("127.0.0.1", None) or server.get("port") != self.port}
        answer["provider"] = self.providers.config()
        return settings_mod.strip_none(answer)

    def overlay_regions(self, scene):
        if scene is None:
            return None, None
        regions = [{"kind": r.get("kind", "terrain"), "polygon": r.get("polygon", [])}
                   for r in scene.get("regions", []) if r.get("enabled", True) is not False and r.get("polygon")]
        return regions, scene.get("regions_version")

    def stars(self, scene):
        if scene is None or not scene.get("calibration"):
            return {"status": "no_calibration", "message": "A cena não tem calibração de direção.",
                    "at_utc": now_iso()}
        renderer = self.media.renderer(scene["id"])
        return {"status": "ok", "at_utc": now_iso(), "approximate": scene["calibration"].get("quality") != "validated",
                "items": renderer.star_positions()}

    # --- background -----------------------------------------------------------------------------
    def _tick(self):
        next_state = time.monotonic()
        while not self.hub.closed.is_set():
            now = time.monotonic()
            if self.pass_watcher is not None:
                try:
                    self.pass_watcher.check()
                except Exception:
                    self.log.exception("live event failed")
            if self.hub.subscriber_count:
                try:
                    reading = self.capture.reading()
                    scene = self.active_scene(reading)
                    regions, version = self.overlay_regions(scene)
                    message = {"frame_seq": self.capture.frame_seq(reading),
                               "time": {"media_pts_s": round(reading["media_pts"], 3), "capture_utc": iso(utc_now())},
                               "tracks": self.capture.track_records(reading)}
                    if regions is not None:
                        message["regions"] = regions
                        message["regions_version"] = version
                    self.hub.publish("tracks", message)
                    if now >= next_state:
                        next_state = now + STATE_INTERVAL_S
                        self.publish_state()
                except Exception:  # the stream must keep going whatever one message does
                    self.log.exception("stream tick failed")
            self.hub.closed.wait(TRACKS_INTERVAL_S)
