"""Clips, keyframes, recordings, the event stream and the MJPEG preview."""

import io
import json
import time
import unittest

from PIL import Image

from support import EngineProcess, read_sse_messages


def setUpModule():
    global ENGINE
    ENGINE = EngineProcess("--test-control").start()


def tearDownModule():
    ENGINE.stop()


def read_part(response):
    """One multipart part: (headers with lower-case names, body)."""
    line = response.fp.readline()
    while line.strip() == b"":
        line = response.fp.readline()
    assert line.strip() == b"--qorframe", line
    headers = {}
    while True:
        line = response.fp.readline().rstrip(b"\r\n")
        if not line:
            break
        name, _, value = line.decode("utf-8").partition(":")
        headers[name.strip().lower()] = value.strip()
    body = response.fp.read(int(headers["content-length"]))
    return headers, body


class ClipAndImageTests(unittest.TestCase):
    def test_clip_is_an_mp4_with_length_and_ranges(self):
        whole = ENGINE.request("GET", "/api/v1/events/evt_0002/clip", timeout=60)
        self.assertEqual(whole.status, 200)
        self.assertEqual(whole.headers["content-type"], "video/mp4")
        self.assertEqual(int(whole.headers["content-length"]), len(whole.body))
        self.assertEqual(whole.body[4:8], b"ftyp")
        part = ENGINE.request("GET", "/api/v1/events/evt_0002/clip", headers={"Range": "bytes=100-199"})
        self.assertEqual(part.status, 206)
        self.assertEqual(part.body, whole.body[100:200])
        self.assertEqual(part.headers["content-range"], "bytes 100-199/%d" % len(whole.body))
        tail = ENGINE.request("GET", "/api/v1/events/evt_0002/clip", headers={"Range": "bytes=-16"})
        self.assertEqual(tail.body, whole.body[-16:])
        beyond = ENGINE.request("GET", "/api/v1/events/evt_0002/clip", headers={"Range": "bytes=%d-" % len(whole.body)})
        self.assertEqual(beyond.status, 416)
        again = ENGINE.request("GET", "/api/v1/events/evt_0002/clip")
        self.assertEqual(again.body, whole.body, "the clip is made once and cached")

    def test_events_without_a_clip_file_have_none(self):
        for event_id in ("evt_0007", "evt_0005"):
            with self.subTest(event_id=event_id):
                reply = ENGINE.request("GET", "/api/v1/events/%s/clip" % event_id)
                self.assertEqual(reply.status, 404)
                self.assertEqual(reply.json()["error"]["code"], "clip_unavailable")

    def test_keyframes_are_jpegs_of_the_clip_size(self):
        for name in ("before", "edge", "after"):
            with self.subTest(name=name):
                reply = ENGINE.request("GET", "/api/v1/events/evt_0001/keyframes/%s.jpg" % name)
                self.assertEqual(reply.status, 200)
                self.assertEqual(reply.headers["content-type"], "image/jpeg")
                self.assertEqual(Image.open(io.BytesIO(reply.body)).size, (1280, 720))
        for name in ("other.jpg", "edge.png", "edge"):
            with self.subTest(name=name):
                self.assertEqual(ENGINE.request("GET", "/api/v1/events/evt_0001/keyframes/" + name).status, 404)

    def test_replay_frame_map_covers_the_clip(self):
        event = ENGINE.api("GET", "/events/evt_0001")
        replay = ENGINE.api("GET", "/events/evt_0001/replay")
        rows = replay["time_map"]["frames"]
        self.assertEqual(replay["time_map"]["kind"], "frame_index")
        self.assertEqual(len(rows), replay["clip"]["frames"])
        self.assertEqual([r[0] for r in rows], list(range(len(rows))))
        self.assertAlmostEqual(rows[0][1], event["clip"]["clip_start_pts_s"], places=3)
        self.assertTrue(all(a[1] < b[1] for a, b in zip(rows, rows[1:])))
        self.assertEqual(ENGINE.api("GET", "/events/evt_0007/replay")["time_map"]["reason"], "clip_unavailable")

    def test_replay_rows_carry_the_sequence_numbers_of_the_measurements(self):
        # evt_0013 is re-encoded and has a second light in the same moment (13 % 9 == 4).
        for event_id in ("evt_0001", "evt_0013"):
            with self.subTest(event=event_id):
                rows = ENGINE.api("GET", "/events/%s/replay" % event_id)["time_map"]["frames"]
                by_seq = {row[3]: row[1] for row in rows}
                tracks = ENGINE.api("GET", "/events/%s/tracks" % event_id)
                self.assertGreaterEqual(len(tracks), 1)
                for track in tracks:
                    for o in track["observations"]:
                        self.assertIn(o["frame_seq"], by_seq)
                        self.assertAlmostEqual(by_seq[o["frame_seq"]], o["time"]["media_pts_s"], delta=0.002)
                self.assertEqual(len(set(by_seq)), len(rows), "one source frame per clip frame")

    def test_recording_segment_video(self):
        segment = ENGINE.api("GET", "/recordings?source_id=src_quintal")["items"][0]
        reply = ENGINE.request("GET", "/api/v1/recordings/%s/video" % segment["id"], timeout=120)
        self.assertEqual(reply.status, 200)
        self.assertEqual(reply.body[4:8], b"ftyp")


class EventStreamTests(unittest.TestCase):
    def open_stream(self):
        connection = ENGINE.connection()
        connection.request("GET", "/api/v1/events/stream",
                           headers={"Accept": "text/event-stream", "Cache-Control": "no-cache"})
        response = connection.getresponse()
        self.addCleanup(connection.close)
        return response

    def test_stream_starts_with_the_state_and_carries_tracks(self):
        response = self.open_stream()
        self.assertEqual(response.status, 200)
        self.assertTrue(response.getheader("Content-Type").startswith("text/event-stream"))
        messages = [m for m in read_sse_messages(response, 6) if m[0]]
        self.assertEqual(messages[0][0], "state")
        self.assertEqual(json.loads(messages[0][1])["active_source_id"], "src_norte")
        tracks = [json.loads(data) for name, data in messages if name == "tracks"]
        self.assertTrue(tracks)
        self.assertTrue(all("id" in t for m in tracks for t in m["tracks"]))

    def test_writes_are_announced(self):
        response = self.open_stream()
        read_sse_messages(response, 2)
        ENGINE.api("POST", "/events/evt_0001/protect", {"protected": False})
        ENGINE.api("POST", "/events/evt_0004/reviews", {"classification": "luz_fixa", "note": "", "use_as_example": True})
        wanted = {"clip", "event"}
        seen = {}
        deadline = time.monotonic() + 10
        while wanted - set(seen) and time.monotonic() < deadline:
            for name, data in read_sse_messages(response, 1):
                seen.setdefault(name, json.loads(data) if name else None)
        self.assertEqual(seen["clip"]["event_id"], "evt_0001")
        self.assertFalse(seen["clip"]["clip"]["protected"])
        self.assertEqual(seen["event"]["event"]["review"]["classification"], "luz_fixa")


class PreviewTests(unittest.TestCase):
    def test_parts_carry_every_header_and_a_jpeg(self):
        connection = ENGINE.connection()
        self.addCleanup(connection.close)
        connection.request("GET", "/api/v1/preview.mjpeg?fps=10&max_width=640", headers={"Accept": "application/json"})
        response = connection.getresponse()
        self.assertEqual(response.status, 200)
        self.assertEqual(response.getheader("Content-Type"), "multipart/x-mixed-replace; boundary=qorframe")
        sequences = []
        for _ in range(4):
            headers, body = read_part(response)
            for name in ("x-frame-seq", "x-media-pts", "x-capture-utc", "x-overlay", "content-length"):
                self.assertIn(name, headers)
            image = Image.open(io.BytesIO(body))
            self.assertEqual(image.format, "JPEG")
            self.assertEqual(image.size[0], 640)
            overlay = json.loads(headers["x-overlay"])
            self.assertEqual((overlay["w"], overlay["h"]), (1280.0, 720.0))
            self.assertIsInstance(overlay["generation"], int)
            self.assertTrue(all("id" in t for t in overlay["tracks"]))
            self.assertEqual(overlay["stars"]["status"], "ok")
            sequences.append(int(headers["x-frame-seq"]))
            float(headers["x-media-pts"])
        self.assertEqual(sequences, sorted(sequences))
        self.assertGreater(sequences[-1], sequences[0])


class BenchmarkPreviewTests(unittest.TestCase):
    def test_pre_encoded_frames_come_as_fast_as_read(self):
        engine = EngineProcess("--benchmark-preview", "1920,1280").start()
        try:
            connection = engine.connection()
            connection.request("GET", "/api/v1/preview.mjpeg?fps=1&max_width=1920")
            response = connection.getresponse()
            read_part(response)
            began = time.monotonic()
            parts = [read_part(response) for _ in range(60)]
            self.assertLess(time.monotonic() - began, 5.0, "fps=1 must not pace the benchmark")
            self.assertEqual(Image.open(io.BytesIO(parts[0][1])).size[0], 1920)
            self.assertEqual([int(h["x-frame-seq"]) for h, _ in parts], list(range(1, 61)))
            connection.close()
            connection = engine.connection()
            connection.request("GET", "/api/v1/preview.mjpeg?fps=1&max_width=1400")
            self.assertEqual(Image.open(io.BytesIO(read_part(connection.getresponse())[1])).size[0], 1280)
            connection.close()
            connection = engine.connection()
            connection.request("GET", "/api/v1/preview.mjpeg?pace=20&max_width=1280")
            response = connection.getresponse()
            began = time.monotonic()
            for _ in range(11):
                read_part(response)
            self.assertGreater(time.monotonic() - began, 0.45, "pace=20 sends 20 parts a second")
            connection.close()
        finally:
            engine.stop()


if __name__ == "__main__":
    unittest.main()
