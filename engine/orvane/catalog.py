"""The engine's catalog in catalog.sqlite3: one table per kind of record, each row a JSON document,
and a small table of named values (settings, provider, active source, read-key digests).

Every record table has the columns id, parent (the owning source, scene or event), sort (the listing
order) and body (the record's JSON). The "sources" table is the one that the application's
data-folder probe counts. The catalog lives as long as its data folder: a new folder is laid with
the demo data once (see `Catalog.laid`), and every later start goes on from what was kept.
"""

import json
import os
import sqlite3
import threading

from .timefmt import dumps

KINDS = ("sources", "scenes", "events", "tracks", "reviews", "patterns", "recordings", "jobs",
         "validation_runs", "shares", "peers")

FILE_NAME = "catalog.sqlite3"
# The named value that says the demo data was laid into this catalog.
LAID_KEY = "demo_laid"


class Catalog:
    def __init__(self, data_dir):
        self.path = os.path.join(data_dir, FILE_NAME)
        self._lock = threading.RLock()
        self._db = sqlite3.connect(self.path, check_same_thread=False, isolation_level=None)
        try:
            self._db.execute("PRAGMA journal_mode=WAL")
            # Each committed write survives the process; WAL keeps the file whole if the machine stops.
            self._db.execute("PRAGMA synchronous=NORMAL")
            self._db.execute("PRAGMA busy_timeout=2000")
            for kind in KINDS:
                self._db.execute(
                    "CREATE TABLE IF NOT EXISTS %s (id TEXT PRIMARY KEY, parent TEXT, sort REAL NOT NULL DEFAULT 0, "
                    "body TEXT NOT NULL)" % kind)
                self._db.execute("CREATE INDEX IF NOT EXISTS %s_parent ON %s (parent, sort)" % (kind, kind))
            self._db.execute("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)")
        except sqlite3.Error:
            self._db.close()
            raise

    @property
    def lock(self):
        """Held around read-modify-write sequences of the handlers."""
        return self._lock

    @staticmethod
    def _table(kind):
        if kind not in KINDS:
            raise ValueError("unknown catalog kind: %s" % kind)
        return kind

    # --- the demo data ---------------------------------------------------------------------------
    @property
    def laid(self):
        """Whether this catalog was already laid with the demo data (at its first start)."""
        return self.get_value(LAID_KEY) is not None

    def lay(self, records, values):
        """Lays `records` {kind: [(record, parent, sort)]} and the named `values` in one transaction,
        marking the catalog as laid, so that an interrupted first start lays everything again."""
        with self._lock:
            self._db.execute("BEGIN")
            try:
                for kind, rows in records.items():
                    self._db.executemany(
                        "INSERT OR REPLACE INTO %s (id, parent, sort, body) VALUES (?, ?, ?, ?)" % self._table(kind),
                        [(r["id"], p, s, dumps(r)) for r, p, s in rows])
                for key, value in dict(values, **{LAID_KEY: True}).items():
                    self._db.execute("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)", (key, dumps(value)))
                self._db.execute("COMMIT")
            except Exception:
                self._db.execute("ROLLBACK")
                raise

    # --- named values ----------------------------------------------------------------------------
    def get_value(self, key, default=None):
        with self._lock:
            row = self._db.execute("SELECT value FROM meta WHERE key=?", (key,)).fetchone()
        return json.loads(row[0]) if row else default

    def put_value(self, key, value):
        with self._lock:
            self._db.execute("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)", (key, dumps(value)))

    # --- records ---------------------------------------------------------------------------------
    def put(self, kind, record, parent=None, sort=0.0):
        with self._lock:
            self._db.execute(
                "INSERT INTO %s (id, parent, sort, body) VALUES (?, ?, ?, ?) ON CONFLICT(id) DO UPDATE "
                "SET parent=excluded.parent, sort=excluded.sort, body=excluded.body" % self._table(kind),
                (record["id"], parent, sort, dumps(record)))

    def update(self, kind, record):
        """Replaces the body of an existing row, keeping its parent and order."""
        with self._lock:
            self._db.execute("UPDATE %s SET body=? WHERE id=?" % self._table(kind), (dumps(record), record["id"]))

    def put_many(self, kind, rows):
        """rows: iterable of (record, parent, sort)."""
        with self._lock:
            self._db.execute("BEGIN")
            try:
                self._db.executemany(
                    "INSERT OR REPLACE INTO %s (id, parent, sort, body) VALUES (?, ?, ?, ?)" % self._table(kind),
                    [(r["id"], p, s, dumps(r)) for r, p, s in rows])
                self._db.execute("COMMIT")
            except Exception:
                self._db.execute("ROLLBACK")
                raise

    def get(self, kind, record_id):
        with self._lock:
            row = self._db.execute("SELECT body FROM %s WHERE id=?" % self._table(kind), (record_id,)).fetchone()
        return json.loads(row[0]) if row else None

    def parent_of(self, kind, record_id):
        with self._lock:
            row = self._db.execute("SELECT parent FROM %s WHERE id=?" % self._table(kind), (record_id,)).fetchone()
        return row[0] if row else None

    def delete(self, kind, record_id):
        with self._lock:
            cursor = self._db.execute("DELETE FROM %s WHERE id=?" % self._table(kind), (record_id,))
        return cursor.rowcount > 0

    def list(self, kind, parent=None, descending=False, limit=None, offset=0):
        order = "DESC" if descending else "ASC"
        sql = "SELECT body FROM %s" % self._table(kind)
        args = []
        if parent is not None:
            sql += " WHERE parent=?"
            args.append(parent)
        sql += " ORDER BY sort %s, rowid %s" % (order, order)
        if limit is not None:
            sql += " LIMIT ? OFFSET ?"
            args += [int(limit), int(offset)]
        with self._lock:
            rows = self._db.execute(sql, args).fetchall()
        return [json.loads(r[0]) for r in rows]

    def having(self, kind, json_path, values):
        """The records whose member at `json_path` (for example "$.clip.state") is one of `values`."""
        marks = ", ".join("?" for _ in values)
        with self._lock:
            rows = self._db.execute("SELECT body FROM %s WHERE json_extract(body, ?) IN (%s) ORDER BY sort, rowid"
                                    % (self._table(kind), marks), [json_path] + list(values)).fetchall()
        return [json.loads(r[0]) for r in rows]

    def clip_usage(self):
        """(clips, bytes, protected bytes) of the events whose clip file is kept."""
        with self._lock:
            row = self._db.execute(
                "SELECT count(*), total(coalesce(json_extract(body, '$.clip.bytes'), 0)), "
                "total(CASE WHEN json_extract(body, '$.clip.protected') THEN "
                "coalesce(json_extract(body, '$.clip.bytes'), 0) ELSE 0 END) "
                "FROM events WHERE json_extract(body, '$.clip.state') IN ('saved', 'partial')").fetchone()
        return int(row[0]), float(row[1]), float(row[2])

    def live_events_beyond(self, kept):
        """The ids of the events made from the live passes, oldest first, beyond the newest `kept`;
        marks, and events the operator protected or reviewed, are never among them."""
        with self._lock:
            rows = self._db.execute(
                "SELECT id FROM events WHERE id LIKE 'evt\\_live\\_%' ESCAPE '\\' "
                "AND NOT coalesce(json_extract(body, '$.manual'), 0) "
                "AND NOT coalesce(json_extract(body, '$.clip.protected'), 0) "
                "AND json_extract(body, '$.review') IS NULL ORDER BY sort DESC, rowid DESC LIMIT -1 OFFSET ?",
                (int(kept),)).fetchall()
        return [r[0] for r in reversed(rows)]

    def count(self, kind, parent=None):
        sql = "SELECT count(*) FROM %s" % self._table(kind)
        args = []
        if parent is not None:
            sql += " WHERE parent=?"
            args.append(parent)
        with self._lock:
            return self._db.execute(sql, args).fetchone()[0]

    def max_sort(self, kind, parent=None):
        sql = "SELECT max(sort) FROM %s" % self._table(kind)
        args = []
        if parent is not None:
            sql += " WHERE parent=?"
            args.append(parent)
        with self._lock:
            value = self._db.execute(sql, args).fetchone()[0]
        return value or 0.0

    def close(self):
        with self._lock:
            self._db.close()
