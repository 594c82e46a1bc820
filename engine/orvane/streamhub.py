"""Fan-out of event-stream messages to every connected GET /events/stream client."""

import queue
import threading

from .timefmt import dumps

KEEPALIVE_SECONDS = 10.0
QUEUE_LIMIT = 1000


class Subscription:
    def __init__(self, hub):
        self._hub = hub
        self._queue = queue.Queue(QUEUE_LIMIT)
        self.dropped = 0

    def offer(self, frame):
        try:
            self._queue.put_nowait(frame)
        except queue.Full:
            self.dropped += 1

    def next(self, timeout):
        """The next frame (bytes), or None when nothing came within `timeout` seconds."""
        try:
            return self._queue.get(timeout=timeout)
        except queue.Empty:
            return None

    def close(self):
        self._hub._remove(self)


def frame(event, data):
    """One server-sent event: `data` is a JSON value, or raw text sent as it is (split into lines)."""
    text = data if isinstance(data, str) else dumps(data)
    lines = ["event: %s" % event] if event else []
    lines += ["data: %s" % line for line in text.split("\n")]
    return ("\n".join(lines) + "\n\n").encode("utf-8")


class StreamHub:
    def __init__(self):
        self._lock = threading.Lock()
        self._subscribers = []
        self.closed = threading.Event()

    def subscribe(self):
        subscription = Subscription(self)
        with self._lock:
            self._subscribers.append(subscription)
        return subscription

    def _remove(self, subscription):
        with self._lock:
            if subscription in self._subscribers:
                self._subscribers.remove(subscription)

    @property
    def subscriber_count(self):
        with self._lock:
            return len(self._subscribers)

    def publish(self, event, data):
        self.publish_raw(frame(event, data))

    def publish_raw(self, payload):
        with self._lock:
            targets = list(self._subscribers)
        for subscription in targets:
            subscription.offer(payload)

    def close(self):
        """Ends every open stream: each subscriber gets the empty frame that tells it to stop."""
        self.closed.set()
        self.publish_raw(b"")
