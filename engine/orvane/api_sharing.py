"""Read keys this engine issues (shares), the servers linked into it (peers), and the gateway that
forwards a request to a linked server with the read key that server issued."""

import http.client
import json
import secrets
import urllib.parse

from . import netproblems, validation as check
from .auth import READ_KEY_SCOPES, Authenticator, new_token
from .routing import ApiError, StreamResponse, not_found
from .timefmt import now_iso

PROXY_TIMEOUT_S = 60.0
MAX_IDENTITY_BYTES = 1_000_000
FORWARDED_REQUEST_HEADERS = ("accept", "content-type", "range", "cache-control", "x-orvx-confirmation")
FORWARDED_ANSWER_HEADERS = ("content-type", "content-length", "content-range", "accept-ranges", "cache-control")
# The name under which the read key of a linked server is kept.
PEER_KEY = "peer:%s"


def register(router):
    router.add("GET", "/shares", list_shares)
    router.add("POST", "/shares", create_share)
    router.add("DELETE", "/shares/{id}", delete_share)
    router.add("GET", "/peers", list_peers)
    router.add("POST", "/peers", create_peer)
    router.add("DELETE", "/peers/{id}", delete_peer)
    for method in ("GET", "POST", "PUT", "PATCH", "DELETE"):
        router.add(method, "/peers/{id}/proxy/{*rest}", proxy)


def list_shares(engine, request):
    Authenticator.require_admin(request.access)
    return {"items": engine.catalog.list("shares")}


def create_share(engine, request):
    Authenticator.require_admin(request.access)
    body = request.json()
    name = check.field(body, "name", str, required=True).strip()
    if not name:
        raise ApiError(400, "invalid_share", "Informe quem recebe a chave.", {"field": "name"})
    token = new_token("orvr_")
    share = {"id": "shr_" + secrets.token_hex(5), "name": name[:120], "scopes": list(READ_KEY_SCOPES),
             "created_at": now_iso(), "read_only": True}
    engine.catalog.put("shares", share, None, engine.catalog.max_sort("shares") + 1)
    engine.auth.add_share(share["id"], token)
    engine.log.info("read key %s issued", share["id"])
    return dict(share, token=token)


def delete_share(engine, request):
    Authenticator.require_admin(request.access)
    if not engine.catalog.delete("shares", request.params["id"]):
        raise not_found("Chave de leitura não encontrada.")
    engine.auth.remove_share(request.params["id"])
    engine.log.info("read key %s revoked", request.params["id"])
    return {"ok": True, "id": request.params["id"]}


def list_peers(engine, request):
    Authenticator.require_admin(request.access)
    return {"items": engine.catalog.list("peers")}


def _origin(url):
    parts = urllib.parse.urlsplit(url.strip())
    if parts.scheme not in ("http", "https") or not parts.hostname or parts.username or parts.password:
        raise ApiError(400, "invalid_peer", "Endereço do servidor inválido.", {"field": "url"})
    if parts.path not in ("", "/") or parts.query or parts.fragment:
        raise ApiError(400, "invalid_peer", "Informe só o endereço do servidor, sem caminho.", {"field": "url"})
    host = parts.hostname if ":" not in parts.hostname else "[%s]" % parts.hostname
    port = parts.port or (443 if parts.scheme == "https" else 80)
    return parts.scheme, host, port


def _connection(scheme, host, port):
    plain_host = host.strip("[]")
    if scheme == "https":
        return http.client.HTTPSConnection(plain_host, port, timeout=PROXY_TIMEOUT_S)
    return http.client.HTTPConnection(plain_host, port, timeout=PROXY_TIMEOUT_S)


def _fetch_identity(url, token):
    scheme, host, port = _origin(url)
    connection = _connection(scheme, host, port)
    try:
        connection.request("GET", "/api/v1/processor", headers={"Accept": "application/json",
                                                                "Authorization": "Bearer " + token})
        answer = connection.getresponse()
        body = answer.read(MAX_IDENTITY_BYTES + 1)
    except (OSError, http.client.HTTPException) as error:
        raise ApiError(502, "peer_unreachable", "Não foi possível falar com o outro servidor: %s."
                       % netproblems.describe(error))
    finally:
        connection.close()
    if answer.status in (401, 403):
        raise ApiError(502, "peer_refused", "O outro servidor recusou a chave de leitura informada (HTTP %d)."
                       % answer.status, {"field": "token"})
    if answer.status != 200:
        raise ApiError(502, "peer_invalid", "O outro servidor não confirmou sua identidade (HTTP %d)." % answer.status)
    try:
        identity = json.loads(body.decode("utf-8")) if len(body) <= MAX_IDENTITY_BYTES else None
    except ValueError:
        identity = None
    if not isinstance(identity, dict) or not isinstance(identity.get("id"), str) or not identity["id"]:
        raise ApiError(502, "peer_invalid", "O outro servidor não informou sua identidade.")
    return identity


def create_peer(engine, request):
    Authenticator.require_admin(request.access)
    body = request.json()
    name = check.field(body, "name", str, required=True).strip()
    url = check.field(body, "url", str, required=True).strip().rstrip("/")
    token = check.field(body, "token", str, required=True).strip()
    if not name:
        raise ApiError(400, "invalid_peer", "Informe o nome do servidor vinculado.", {"field": "name"})
    if not token:
        raise ApiError(400, "invalid_peer", "Informe a chave de leitura gerada no outro servidor.", {"field": "token"})
    _origin(url)
    identity = _fetch_identity(url, token)
    access = identity.get("access") if isinstance(identity.get("access"), dict) else {}
    if access.get("read_only") is not True:
        # The link forwards what it is asked with this key: it must be one that only reads.
        raise ApiError(400, "invalid_peer", "Esta chave não é uma chave de leitura. Gere uma chave de leitura no "
                       "outro servidor e use-a aqui, nunca a chave de administrador dele.", {"field": "token"})
    now = now_iso()
    peer = {"id": "peer_" + secrets.token_hex(5), "name": name[:120], "url": url, "processor_id": identity["id"],
            "processor_name": identity.get("name") if isinstance(identity.get("name"), str) else None,
            "scopes": [s for s in access.get("scopes", []) if isinstance(s, str)] or ["read"],
            "created_at": now, "verified_at": now, "read_only": bool(access.get("read_only", True))}
    peer = {k: v for k, v in peer.items() if v is not None}
    engine.keys.set(PEER_KEY % peer["id"], token)
    engine.catalog.put("peers", peer, None, engine.catalog.max_sort("peers") + 1)
    engine.log.info("server %s linked as %s", peer["processor_id"], peer["id"])
    return peer


def delete_peer(engine, request):
    Authenticator.require_admin(request.access)
    if not engine.catalog.delete("peers", request.params["id"]):
        raise not_found("Servidor vinculado não encontrado.")
    engine.keys.set(PEER_KEY % request.params["id"], None)
    return {"ok": True, "id": request.params["id"]}


def proxy(engine, request):
    Authenticator.require_admin(request.access)
    peer = engine.catalog.get("peers", request.params["id"])
    token = engine.keys.get(PEER_KEY % request.params["id"])
    if peer is None or token is None:
        raise not_found("Servidor vinculado não encontrado.")
    rest = request.params["rest"]
    if any(segment in (".", "..") for segment in rest):
        raise not_found("Caminho não encontrado.")
    path = "/api/v1/" + "/".join(urllib.parse.quote(segment, safe="") for segment in rest)
    query = urllib.parse.urlencode([(k, v) for k, values in request.query.items() for v in values])
    if query:
        path += "?" + query
    scheme, host, port = _origin(peer["url"])
    headers = {name: request.headers[name] for name in FORWARDED_REQUEST_HEADERS if name in request.headers}
    headers["Authorization"] = "Bearer " + token
    connection = _connection(scheme, host, port)
    try:
        connection.request(request.method, path, body=request.body or None, headers=headers)
        answer = connection.getresponse()
    except (OSError, http.client.HTTPException) as error:
        connection.close()
        raise ApiError(502, "peer_unreachable", "O servidor vinculado não respondeu: %s."
                       % netproblems.describe(error))

    def write(handler):
        try:
            handler.send_response(answer.status)
            streaming = answer.getheader("content-length") is None
            for name in FORWARDED_ANSWER_HEADERS:
                value = answer.getheader(name)
                if value is not None:
                    handler.send_header(name.title(), value)
            if streaming:
                handler.send_header("Connection", "close")
                handler.close_connection = True
            handler.end_headers()
            while True:
                block = answer.read1(64 * 1024) if streaming else answer.read(64 * 1024)
                if not block:
                    break
                handler.wfile.write(block)
                if streaming:
                    handler.wfile.flush()
        finally:
            connection.close()

    return StreamResponse(write)
