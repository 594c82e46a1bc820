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

from . import adminkey, demo, live, logsetup, settings as settings_mod
from .auth import Authenticator
from .catalog import Catalog
from .keystore import KeyStore
from .media import MediaStore
from .providers import Providers
from .streamhub import StreamHub
from .timefmt import iso, now_iso, parse_iso, utc_now

API_VERSION = "1"
ENGINE_VERSION = "0.9.0"

BIND_HOST = "127.0.0.1"
TRACKS_INTERVAL_S = 0.25
STATE_INTERVAL_S = 2.0
# The port of a data folder whose settings name none, when no port is given at start.
DEFAULT_PORT = 8765
# What is left unfinished when the engine stops, and how a later start closes it.
INTERRUPTED_JOB = {"code": "interrupted", "message": "Análise interrompida: o motor foi encerrado antes do fim."}
INTERRUPTED_RUN = {"code": "interrupted", "message": "Validação interrompida: o motor foi encerrado antes do fim."}
INTERRUPTED_CLIP = "O motor foi encerrado antes de terminar o clipe."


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
    """The engine over one data folder. `port` is the port given at start; None listens on the port
    the folder's settings name, so that a saved port takes effect at the next start."""

    def __init__(self, data_dir, port, token=None, test_control=False, benchmark_widths=None):
        self.data_dir = os.path.realpath(data_dir)
        self.port_given = port is not None
        self.test_control_enabled = test_control
        self.benchmark_widths = benchmark_widths
        self.log = logsetup.get()
        self.started_mono = time.monotonic()
        self.started_at = now_iso()
        self.instance_id = str(uuid.uuid4())
        self.processor_id = "orvx-" + hashlib.sha256(self.data_dir.encode("utf-8")).hexdigest()[:16]
        self.supervisor = os.environ.get("ORVANE_SUPERVISOR") or "none"
        self.build = _build_info()
        self.hub = StreamHub()
        self.catalog = Catalog(self.data_dir)
        self.keys = KeyStore(self.data_dir)
        # The administrator's key: the token given at start, else the one kept in the data folder.
        if token:
            admin_key, self.admin_key_path = token, None
        else:
            admin_key, self.admin_key_path, _ = adminkey.load_or_create(self.data_dir)
        self.auth = Authenticator(admin_key, bool(token), self.catalog.get_value("share_keys"),
                                  lambda kept: self.catalog.put_value("share_keys", kept))
        self.media = MediaStore(self.data_dir)
        self.providers = Providers(self.catalog.get_value("provider"), self.keys,
                                   lambda kept: self.catalog.put_value("provider", kept))
        self.settings = settings_mod.restored(self.media.clips_dir, DEFAULT_PORT, self.catalog.get_value("settings"))
        self.port = port if port is not None else int(self.settings["server"]["port"])
        self.state_lock = threading.RLock()
        self.wake_notice = None
        # Set by the test control: no periodic stream messages of the engine's own. A tick holds the
        # lock while it sends, so once the flag is set under it no periodic message follows.
        self.stream_quiet = False
        self.stream_lock = threading.Lock()
        # Time calibrations held back until revalidated, for this run of the engine.
        self.suspended_calibrations = {"src_quintal"}
        self.shutdown_requested = threading.Event()
        self.test = None  # TestControl, set by the server when enabled
        self.ready = threading.Event()
        self.capture = None
        self.jobs = None  # set by the analysis module
        self.pass_watcher = None  # demo only: events made from the live passes
        self.router = None
        self._ticker = threading.Thread(target=self._tick, name="orvane-ticker", daemon=True)

    def load(self):
        """Lays the demo data into a new data folder (or closes what an earlier run left unfinished)
        and opens the source to capture. The listener already answers GET /health meanwhile; every
        other request waits for `ready`."""
        if not self.catalog.laid:
            self.catalog.lay(demo.build(), {"active_source_id": demo.ACTIVE_SOURCE_ID})
            self.log.info("new data folder laid with the demo data")
        else:
            self._close_unfinished()
        source, start = self._source_at_start()
        self.capture = live.Capture(source, demo.WIDTH, demo.HEIGHT, start=start)
        self.ready.set()
        self._ticker.start()

    def _close_unfinished(self):
        now = now_iso()
        with self.catalog.lock:
            for job in self.catalog.having("jobs", "$.state", ("queued", "running")):
                job.update(state="failed", finished_at=now, error=dict(INTERRUPTED_JOB))
                self.catalog.update("jobs", job)
                event = self.catalog.get("events", job.get("event_id") or "")
                if event is not None and (event.get("analysis") or {}).get("job_id") == job["id"]:
                    event["analysis"] = {"job_id": job["id"], "state": "failed"}
                    self.catalog.update("events", event)
            for run in self.catalog.having("validation_runs", "$.state", ("queued", "running")):
                run.update(state="failed", finished_at=now, error=dict(INTERRUPTED_RUN), message="Falha na validação.")
                self.catalog.update("validation_runs", run)
            for event in self.catalog.having("events", "$.clip.state", ("preparing",)):
                event["clip"]["state"] = "failed"
                event["clip"]["message"] = INTERRUPTED_CLIP
                event["updated_at"] = now
                self.catalog.update("events", event)

    def _source_at_start(self):
        """The source that was active and asked to be reopened, else the first that asks it, else the
        one that was active, with its capture stopped; only one source is reopened."""
        def reopens(source):
            return bool((source.get("options") or {}).get("resume_on_start"))

        last_id = self.catalog.get_value("active_source_id")
        last = self.catalog.get("sources", last_id) if isinstance(last_id, str) else None
        if last is not None and reopens(last):
            return last, True
        for source in self.catalog.list("sources"):
            if reopens(source):
                return source, True
        return last, False

    def remove_event(self, event_id):
        """Removes an event with its tracks, revisions and analysis jobs, and the files made for it."""
        with self.catalog.lock:
            for kind in ("tracks", "reviews", "jobs"):
                for child in self.catalog.list(kind, event_id):
                    self.catalog.delete(kind, child["id"])
            removed = self.catalog.delete("events", event_id)
        self.media.forget(event_id)
        return removed

    def remember_active(self, source):
        self.catalog.put_value("active_source_id", source["id"])

    def save_settings(self):
        """Keeps the settings in force in the catalog; called with `state_lock` held."""
        self.catalog.put_value("settings", settings_mod.stored(self.settings))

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
        clips, clip_bytes, protected_bytes = self.catalog.clip_usage()
        used = clip_bytes / 1e6 + 180.0
        protected = protected_bytes / 1e6
        try:
            free = shutil.disk_usage(self.data_dir).free / 1e6
        except OSError:
            free = 0.0
        budget = float(self.settings["storage"]["budget_mb"])
        state = "ok"
        if budget > 0 and used / budget > 0.9:
            state = "warning"
        return {"used_mb": round(used, 1), "budget_mb": budget, "free_disk_mb": round(free, 1),
                "protected_mb": round(protected, 2), "clips": clips, "state": state}

    def continuous_status(self, reading=None):
        """The continuous recorder: it writes only while recording is on, the history is on and the
        capture is observing."""
        reading = reading or self.capture.reading()
        segments = self.catalog.list("recordings")
        recording = self.settings["recording"]
        enabled = recording["enabled"] and recording["continuous"]["enabled"]
        observing = reading["state"] in live.OBSERVING
        if not enabled:
            state, message = "disabled", "Histórico contínuo desligado."
        elif reading["source"] is None:
            state, message = "idle", "Sem fonte ativa: o histórico contínuo não está gravando."
        elif reading["state"] == "paused":
            state, message = "paused", "Captura pausada: o histórico contínuo não está gravando."
        elif not observing:
            state, message = "idle", "Captura parada: o histórico contínuo não está gravando."
        else:
            state, message = "recording", "Gravando o histórico contínuo."
        status = {"state": state, "message": message,
                  "retention_hours": recording["continuous"]["retention_hours"],
                  "used_mb": round(sum(s.get("bytes", 0) for s in segments) / 1e6, 1),
                  "segments": len(segments), "dropped_frames": sum(s.get("dropped_frames", 0) for s in segments)}
        if state == "recording":
            status["current_frames"] = int(reading["elapsed"] * live.CAPTURE_FPS) % 1500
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
                              "continuous": self.continuous_status(reading)},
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
        server["effective"] = {"bind_host": BIND_HOST, "port": self.port,
                               "auth_required": self.auth.token_required,
                               "restart_required": self.next_port() != self.port}
        answer["provider"] = self.providers.config()
        return settings_mod.strip_none(answer)

    def next_port(self):
        """The port a restart with the same command would listen on: the port given at start, else the
        saved one. The listener serves loopback alone whatever the saved address and LAN mode say, so
        those change nothing at a restart."""
        if self.port_given:
            return self.port
        return int(self.settings["server"]["port"])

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
            with self.stream_lock:
                if self.hub.subscriber_count and not self.stream_quiet:
                    try:
                        reading = self.capture.reading()
                        scene = self.active_scene(reading)
                        regions, version = self.overlay_regions(scene)
                        message = {"frame_seq": self.capture.frame_seq(reading),
                                   "time": {"media_pts_s": round(reading["media_pts"], 3),
                                            "capture_utc": iso(utc_now())},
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
