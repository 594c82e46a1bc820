"""Event clips (MP4 made with ffmpeg), keyframe JPEGs and continuous-recording videos.

Everything is made on first request from the catalog's track observations and cached in the data
folder, so start-up stays fast and later requests are plain file reads.
"""

import hashlib
import os
import re
import shutil
import subprocess
import threading

from . import live, logsetup, sky
from .demo import CLIP_FPS, HEIGHT, WIDTH

SEGMENT_FPS = 5.0
SEGMENT_SECONDS = 60.0
SEGMENT_WIDTH = 640
_SAFE = re.compile(r"^[A-Za-z0-9_-][A-Za-z0-9_.-]{0,120}$")


def safe_name(record_id):
    """A file name for an id: the id itself when it is plain, else a digest of it."""
    if _SAFE.match(record_id):
        return record_id
    return "id_" + hashlib.sha256(record_id.encode("utf-8")).hexdigest()[:32]


def _seed_for(scene_id):
    return int(hashlib.sha256((scene_id or "").encode("utf-8")).hexdigest()[:8], 16)


class MediaStore:
    def __init__(self, data_dir):
        self.data_dir = data_dir
        self.clips_dir = os.path.join(data_dir, "clips")
        self.keyframes_dir = os.path.join(data_dir, "keyframes")
        self.recordings_dir = os.path.join(data_dir, "recordings")
        self._locks = {}
        self._locks_guard = threading.Lock()
        self._renderers = {}

    def _lock_for(self, key):
        with self._locks_guard:
            lock = self._locks.get(key)
            if lock is None:
                lock = self._locks[key] = threading.Lock()
            return lock

    def renderer(self, scene_id, width=WIDTH, height=HEIGHT):
        key = (scene_id, width, height)
        with self._locks_guard:
            renderer = self._renderers.get(key)
            if renderer is None:
                # The scenes of one camera share its sky; the seed only varies per scene.
                renderer = self._renderers[key] = sky.SkyRenderer(width, height, seed=7 + _seed_for(scene_id) % 5)
            return renderer

    # --- lights of a recorded event ---------------------------------------------------------------
    @staticmethod
    def lights_at(tracks, pts):
        lights = []
        for track in tracks:
            rows = [o for o in track.get("observations", [])
                    if isinstance((o.get("time") or {}).get("media_pts_s"), (int, float))]
            if not rows:
                continue
            first, last = rows[0]["time"]["media_pts_s"], rows[-1]["time"]["media_pts_s"]
            if pts < first or pts > last:
                continue
            for a, b in zip(rows, rows[1:]):
                ta, tb = a["time"]["media_pts_s"], b["time"]["media_pts_s"]
                if ta <= pts <= tb:
                    f = 0.0 if tb == ta else (pts - ta) / (tb - ta)
                    peak = (a.get("peak") or 200.0) if f < 0.5 else (b.get("peak") or 200.0)
                    lights.append((a["x"] + (b["x"] - a["x"]) * f, a["y"] + (b["y"] - a["y"]) * f, peak / 255.0))
                    break
            else:
                lights.append((rows[-1]["x"], rows[-1]["y"], (rows[-1].get("peak") or 200.0) / 255.0))
        return lights

    # --- keyframes ---------------------------------------------------------------------------
    def keyframe(self, event, tracks, keyframe):
        folder = os.path.join(self.keyframes_dir, safe_name(event["id"]))
        path = os.path.join(folder, safe_name(keyframe["name"]) + ".jpg")
        with self._lock_for(path):
            if not os.path.exists(path):
                os.makedirs(folder, exist_ok=True)
                renderer = self.renderer(event.get("scene_id"))
                pts = keyframe.get("media_pts_s") or 0.0
                image = renderer.render(self.lights_at(tracks, pts))
                _write_atomically(path, sky.jpeg(image, 85))
        return path

    def forget(self, event_id):
        """Removes the clip and keyframes made for an event."""
        name = safe_name(event_id)
        shutil.rmtree(os.path.join(self.keyframes_dir, name), ignore_errors=True)
        for path in (os.path.join(self.clips_dir, name + ".mp4"),):
            with self._lock_for(path):
                try:
                    os.remove(path)
                except FileNotFoundError:
                    pass

    # --- clips -------------------------------------------------------------------------------
    def clip(self, event, tracks):
        clip = event.get("clip") or {}
        path = os.path.join(self.clips_dir, safe_name(event["id"]) + ".mp4")
        with self._lock_for(path):
            if not os.path.exists(path):
                os.makedirs(self.clips_dir, exist_ok=True)
                start = clip.get("clip_start_pts_s") or 0.0
                end = clip.get("clip_end_pts_s") or start + 6.0
                fps = clip.get("fps") or CLIP_FPS
                count = max(1, int(round((end - start) * fps)))
                renderer = self.renderer(event.get("scene_id"))
                frames = (renderer.render(self.lights_at(tracks, start + i / fps)) for i in range(count))
                _encode(frames, renderer.width, renderer.height, fps, path)
        return path

    def clip_frame_count(self, event):
        clip = event.get("clip") or {}
        start = clip.get("clip_start_pts_s") or 0.0
        end = clip.get("clip_end_pts_s") or start + 6.0
        fps = clip.get("fps") or CLIP_FPS
        return max(1, int(round((end - start) * fps)))

    # --- continuous recordings -------------------------------------------------------------------
    def segment(self, segment, scene_id):
        path = os.path.join(self.recordings_dir, safe_name(segment["id"]) + ".mp4")
        with self._lock_for(path):
            if not os.path.exists(path):
                os.makedirs(self.recordings_dir, exist_ok=True)
                renderer = self.renderer(scene_id, WIDTH, HEIGHT)
                count = int(SEGMENT_SECONDS * SEGMENT_FPS)
                height = int(round(HEIGHT * SEGMENT_WIDTH / float(WIDTH)))

                def frames():
                    for i in range(count):
                        t = i / SEGMENT_FPS
                        cycle = t % live.CYCLE_S
                        lights = []
                        if live.PASS_START_S <= cycle <= live.PASS_END_S:
                            progress = (cycle - live.PASS_START_S) / (live.PASS_END_S - live.PASS_START_S)
                            x, y = live.pass_position(progress)
                            lights.append((x, y, 1.0 if int(cycle * 2) % 2 == 0 else 0.45))
                        yield renderer.render(lights, out_width=SEGMENT_WIDTH)

                _encode(frames(), SEGMENT_WIDTH, height, SEGMENT_FPS, path)
        return path


def _write_atomically(path, data):
    temporary = path + ".part-%d" % threading.get_ident()
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


def ffmpeg_path():
    return shutil.which("ffmpeg") or "/usr/bin/ffmpeg"


def _encode(frames, width, height, fps, path):
    """Encodes RGB frames into an H.264 MP4 (MPEG-4 part 2 when libx264 is missing) at `path`."""
    temporary = path + ".part-%d.mp4" % threading.get_ident()
    errors = []
    for codec in (["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"],
                  ["-c:v", "mpeg4", "-q:v", "5", "-pix_fmt", "yuv420p"]):
        command = [ffmpeg_path(), "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
                   "-pix_fmt", "rgb24", "-s", "%dx%d" % (width, height), "-r", "%g" % fps, "-i", "pipe:0"]
        command += codec + ["-movflags", "+faststart", "-f", "mp4", temporary]
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        try:
            for image in frames:
                process.stdin.write(image.tobytes())
            process.stdin.close()
        except BrokenPipeError:
            pass
        stderr = process.stderr.read()
        code = process.wait()
        if code == 0 and os.path.exists(temporary):
            os.replace(temporary, path)
            return
        errors.append(stderr.decode("utf-8", "replace").strip())
        if isinstance(frames, list):
            continue
        break
    try:
        os.remove(temporary)
    except FileNotFoundError:
        pass
    logsetup.get().error("ffmpeg failed: %s", " | ".join(errors))
    raise RuntimeError("ffmpeg failed")
