"""The long-lived answers: the server-sent event stream and the MJPEG live preview."""

import threading
import time

from . import live, streamhub
from .routing import StreamResponse
from .timefmt import dumps, iso, utc_now

BOUNDARY = "qorframe"
DEFAULT_FPS = 10
MAX_FPS = 30
DEFAULT_WIDTH = 1280
MIN_WIDTH = 160
MAX_WIDTH = 3840
BENCHMARK_FRAMES = 48


def register(router):
    router.add("GET", "/events/stream", event_stream)
    router.add("GET", "/preview.mjpeg", preview)


def _start_stream(handler, content_type):
    handler.close_connection = True
    handler.send_response(200)
    handler.send_header("Content-Type", content_type)
    handler.send_header("Cache-Control", "no-cache")
    handler.send_header("Connection", "close")
    handler.send_header("X-Accel-Buffering", "no")
    handler.end_headers()


def event_stream(engine, request):
    def write(handler):
        subscription = engine.hub.subscribe()
        try:
            _start_stream(handler, "text/event-stream; charset=utf-8")
            handler.wfile.write(b": connected\n\n")
            handler.wfile.write(streamhub.frame("state", engine.state()))
            handler.wfile.flush()
            while not engine.hub.closed.is_set():
                payload = subscription.next(streamhub.KEEPALIVE_SECONDS)
                if payload == b"":
                    break
                handler.wfile.write(payload if payload is not None else b": keep-alive\n\n")
                handler.wfile.flush()
        except OSError:
            pass
        finally:
            subscription.close()

    return StreamResponse(write)


def _query_int(request, name, default, low, high):
    try:
        value = int(float(request.query_value(name, default)))
    except (TypeError, ValueError):
        value = default
    return max(low, min(high, value))


def _part(jpeg, seq, pts, capture_utc, overlay):
    headers = ["Content-Type: image/jpeg", "content-length: %d" % len(jpeg), "x-frame-seq: %d" % seq,
               "x-media-pts: %.3f" % pts, "x-capture-utc: %s" % capture_utc, "x-overlay: %s" % dumps(overlay)]
    return ("--%s\r\n%s\r\n\r\n" % (BOUNDARY, "\r\n".join(headers))).encode("utf-8") + jpeg + b"\r\n"


# What the picture says while nothing is observed, in the operator's language (the bitmap font
# draws ASCII only, so the words are chosen without accents).
STILL_CAPTIONS = {"idle": "Captura parada", "paused": "Captura pausada"}


def still_caption(reading):
    if reading["source"] is None:
        return "Sem fonte ativa"
    if reading["state"] in live.OBSERVING:
        return None
    return STILL_CAPTIONS.get(reading["state"], "Captura parada")


def _live_frame(engine, max_width):
    reading = engine.capture.reading()
    scene = engine.active_scene(reading)
    renderer = engine.media.renderer((scene or {}).get("id"))
    lights = [(x, y, b) for _, x, y, b, _, _, _, _ in engine.capture.lights(reading)]
    image = renderer.render(lights, out_width=max_width, caption=still_caption(reading))
    from .sky import jpeg
    regions, version = engine.overlay_regions(scene)
    overlay = engine.capture.overlay(reading, regions, version, engine.stars(scene))
    return jpeg(image, 78), engine.capture.frame_seq(reading), reading["media_pts"], overlay


def preview(engine, request):
    fps = _query_int(request, "fps", DEFAULT_FPS, 1, MAX_FPS)
    max_width = _query_int(request, "max_width", DEFAULT_WIDTH, MIN_WIDTH, MAX_WIDTH)
    if engine.benchmark_widths:
        return _benchmark(engine, max_width, _query_int(request, "pace", 0, 0, 240))

    def write(handler):
        try:
            _start_stream(handler, "multipart/x-mixed-replace; boundary=%s" % BOUNDARY)
            interval = 1.0 / fps
            next_time = time.monotonic()
            while not engine.hub.closed.is_set():
                data, seq, pts, overlay = _live_frame(engine, max_width)
                handler.wfile.write(_part(data, seq, pts, iso(utc_now()), overlay))
                handler.wfile.flush()
                next_time += interval
                delay = next_time - time.monotonic()
                if delay > 0:
                    engine.hub.closed.wait(delay)
                else:
                    next_time = time.monotonic()
        except OSError:
            pass

    return StreamResponse(write)


class BenchmarkFrames:
    """Pre-encoded preview frames at a few widths, made once on first use."""

    def __init__(self, engine, widths):
        self.engine = engine
        self.widths = sorted(widths)
        self._frames = {}
        self._lock = threading.Lock()

    def frames_for(self, max_width):
        fitting = [w for w in self.widths if w <= max_width]
        width = fitting[-1] if fitting else self.widths[0]
        with self._lock:
            frames = self._frames.get(width)
            if frames is None:
                frames = self._frames[width] = self._encode(width)
        return frames

    def _encode(self, width):
        from .sky import jpeg
        engine = self.engine
        scene = engine.active_scene()
        renderer = engine.media.renderer((scene or {}).get("id"))
        scale = width / float(renderer.width)
        picture = engine.media.renderer((scene or {}).get("id"), width, int(round(renderer.height * scale)))
        regions, version = engine.overlay_regions(scene)
        stars = engine.stars(scene)
        out = []
        for index in range(BENCHMARK_FRAMES):
            progress = index / float(BENCHMARK_FRAMES - 1)
            x, y = live.pass_position(progress)
            image = picture.render([(x * scale, y * scale, 1.0),
                                    (live.LAMP[0] * scale, live.LAMP[1] * scale, 0.9)])
            overlay = {"generation": 1, "w": float(renderer.width), "h": float(renderer.height),
                       "tracks": [{"id": "trk_bench", "state": "confirmed", "x": round(x, 1), "y": round(y, 1),
                                   "w": 10.0, "h": 10.0, "observed_this_frame": True,
                                   "trail": live.Capture.trail(progress)}],
                       "regions": regions or [], "regions_version": version or 0, "stars": stars}
            out.append((jpeg(image, 80), overlay))
        return out


def _benchmark(engine, max_width, pace):
    """Pre-encoded frames, `pace` per second, or as fast as the client reads them when `pace` is 0;
    the client's "fps" is not read."""
    if getattr(engine, "benchmark_frames", None) is None:
        engine.benchmark_frames = BenchmarkFrames(engine, engine.benchmark_widths)
    frames = engine.benchmark_frames.frames_for(max_width)

    def write(handler):
        try:
            _start_stream(handler, "multipart/x-mixed-replace; boundary=%s" % BOUNDARY)
            seq = 0
            started = time.monotonic()
            while not engine.hub.closed.is_set():
                data, overlay = frames[seq % len(frames)]
                overlay = dict(overlay, tracks=[dict(t, frame_seq=seq) for t in overlay["tracks"]])
                handler.wfile.write(_part(data, seq, time.monotonic() - started, iso(utc_now()), overlay))
                seq += 1
                if pace:
                    handler.wfile.flush()
                    delay = started + seq / float(pace) - time.monotonic()
                    if delay > 0:
                        engine.hub.closed.wait(delay)
        except OSError:
            pass

    return StreamResponse(write)
