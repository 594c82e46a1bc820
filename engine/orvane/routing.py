"""Requests, answers, errors and the path router of the HTTP API."""

import json
import re
import urllib.parse

from .timefmt import dumps


class ApiError(Exception):
    """A failure answered with the error body {"error": {"code", "message", "details"}}."""

    def __init__(self, status, code, message, details=None, headers=None):
        super().__init__(message)
        self.status = status
        self.code = code
        self.message = message
        self.details = {} if details is None else details
        self.headers = headers or {}

    def body(self):
        return {"error": {"code": self.code, "message": self.message, "details": self.details}}


def not_found(message="Recurso não encontrado."):
    """The 404 answer; `message` is the whole sentence, since each noun takes its own agreement."""
    return ApiError(404, "not_found", message)


def bad_request(message, details=None):
    return ApiError(400, "invalid_request", message, details)


class Access:
    """Who made a request: the administrator key, a read key, or nobody when no key is required."""

    def __init__(self, read_only=False, share_id=None, scopes=("read", "write", "admin")):
        self.read_only = read_only
        self.share_id = share_id
        self.scopes = list(scopes)

    @property
    def administrator(self):
        return "admin" in self.scopes


class Request:
    def __init__(self, method, raw_path, query, headers, body, client_address=None):
        self.method = method.upper()
        self.raw_path = raw_path
        self.query = query  # name -> list of values
        self.headers = headers  # lower-case name -> value
        self.body = body or b""
        self.client_address = client_address
        self.access = Access()
        self.params = {}

    def header(self, name, default=None):
        return self.headers.get(name.lower(), default)

    def query_value(self, name, default=None):
        values = self.query.get(name)
        return values[0] if values else default

    def json(self, default=None):
        """The JSON object of the body; an absent or empty body gives `default` (an empty object)."""
        if not self.body.strip():
            return {} if default is None else default
        try:
            value = json.loads(self.body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            raise ApiError(400, "invalid_json", "O corpo da requisição não é JSON válido.")
        if not isinstance(value, dict):
            raise ApiError(400, "invalid_json", "O corpo da requisição deve ser um objeto JSON.")
        return value


class Response:
    def __init__(self, status=200, body=b"", content_type="application/json", headers=None):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.headers = dict(headers or {})


def json_response(value, status=200, headers=None):
    return Response(status, dumps(value).encode("utf-8"), "application/json; charset=utf-8", headers)


def error_response(error):
    response = json_response(error.body(), error.status, error.headers)
    return response


class StreamResponse:
    """An answer that writes itself to the connection (event stream, preview, files, proxy)."""

    def __init__(self, writer):
        self.writer = writer  # callable(handler)


def split_path(raw_path):
    """Percent-decoded path segments; empty segments are dropped. '.' and '..' are refused."""
    segments = []
    for piece in raw_path.split("/"):
        if piece == "":
            continue
        segment = urllib.parse.unquote(piece)
        if segment in (".", ".."):
            raise not_found("Caminho não encontrado.")
        segments.append(segment)
    return segments


_PARAM = re.compile(r"^\{(\*?)(\w+)\}$")


class Router:
    """Maps (method, path pattern) to handlers. Patterns: "/sources/{id}/activate", "/x/{*rest}"."""

    def __init__(self):
        self._routes = []

    def add(self, method, pattern, handler):
        parts = []
        for piece in pattern.strip("/").split("/"):
            match = _PARAM.match(piece)
            if match:
                parts.append(("rest" if match.group(1) else "param", match.group(2)))
            else:
                parts.append(("literal", piece))
        self._routes.append((method.upper(), parts, handler))

    def route(self, method, pattern):
        def register(handler):
            self.add(method, pattern, handler)
            return handler

        return register

    def resolve(self, method, segments):
        """(handler, params) for the request, or raises 404 / 405."""
        allowed = set()
        for route_method, parts, handler in self._routes:
            params = self._match(parts, segments)
            if params is None:
                continue
            if route_method == method or (method == "HEAD" and route_method == "GET"):
                return handler, params
            allowed.add(route_method)
        if allowed:
            raise ApiError(405, "method_not_allowed", "Método não permitido neste caminho.",
                           {"allowed": sorted(allowed)}, {"Allow": ", ".join(sorted(allowed))})
        raise ApiError(404, "not_found", "Caminho desconhecido: /" + "/".join(segments))

    @staticmethod
    def _match(parts, segments):
        params = {}
        for index, (kind, value) in enumerate(parts):
            if kind == "rest":
                params[value] = segments[index:]
                return params
            if index >= len(segments):
                return None
            if kind == "literal":
                if segments[index] != value:
                    return None
            else:
                params[value] = segments[index]
        return params if len(parts) == len(segments) else None
