"""Bearer-token checking and the read keys (shares) that make a request read-only."""

import hashlib
import hmac
import secrets
import threading

from .routing import Access, ApiError

READ_METHODS = ("GET", "HEAD")
# What a read key lets its holder observe: the live picture, the state, the sources, the scenes and
# the events.
READ_KEY_SCOPES = ("preview", "state", "sources", "scenes", "events")

UNAUTHORIZED_MESSAGE = "Token ausente ou inválido. Informe o token do motor."
ADMINISTRATOR_MESSAGE = ("Gerenciar o compartilhamento exige a chave de administrador deste motor. Sem token "
                         "definido na partida, ela fica no arquivo admin.key da pasta de dados do motor.")
READ_ONLY_MESSAGE = ("Esta chave permite apenas leitura. Alterações devem ser feitas no servidor de origem "
                     "com acesso de administrador.")


def digest(token):
    return hashlib.sha256(token.encode("utf-8")).hexdigest()


def new_token(prefix):
    return prefix + secrets.token_urlsafe(24)


class Authenticator:
    """Decides the access of each request.

    The administrator's key is the token given with --token, else the key the engine keeps in its
    data folder (see adminkey); test control may replace it at run time. Read keys are kept only as
    SHA-256 digests; their text is returned once, when made.

    When a token was given, every call must carry it or a read key. Otherwise a call without a key,
    or with a key that is neither, observes and operates the engine as its local operator does, but
    never administers its sharing (the read keys and the linked servers): that takes the
    administrator's key. A read key reads only, in every case.

    `digests` are the read keys kept from earlier starts ({digest: share id}); `on_change` receives
    the whole map after every change, to keep it.
    """

    def __init__(self, admin_key, required=False, digests=None, on_change=None):
        if not admin_key:
            raise ValueError("an administrator key is needed")
        self._lock = threading.Lock()
        self._kept_key = admin_key
        self._admin_key = admin_key
        self._required = bool(required)
        self._shares = dict(digests or {})  # digest -> share id
        self._on_change = on_change

    @property
    def token_required(self):
        with self._lock:
            return self._required

    def set_token(self, token):
        """Requires `token` on every call from now on, as the administrator's key; None requires
        none again, with the key the engine started with as the administrator's."""
        with self._lock:
            self._required = bool(token)
            self._admin_key = token or self._kept_key

    def add_share(self, share_id, token):
        with self._lock:
            self._shares[digest(token)] = share_id
            kept = dict(self._shares)
        self._changed(kept)

    def remove_share(self, share_id):
        with self._lock:
            for key in [k for k, v in self._shares.items() if v == share_id]:
                del self._shares[key]
            kept = dict(self._shares)
        self._changed(kept)

    def _changed(self, kept):
        if self._on_change is not None:
            self._on_change(kept)

    def _bearer(self, header):
        if not header:
            return None
        scheme, _, value = header.partition(" ")
        if scheme.lower() != "bearer":
            return None
        value = value.strip()
        return value or None

    def access_for(self, authorization_header):
        """The access of a request, or raises 401 when a required token is missing or wrong."""
        presented = self._bearer(authorization_header)
        with self._lock:
            admin_key = self._admin_key
            required = self._required
            share_id = self._shares.get(digest(presented)) if presented else None
        if presented is not None and hmac.compare_digest(presented.encode("utf-8"), admin_key.encode("utf-8")):
            return Access()
        if share_id is not None:
            return Access(read_only=True, share_id=share_id, scopes=READ_KEY_SCOPES)
        if required:
            raise ApiError(401, "unauthorized", UNAUTHORIZED_MESSAGE, headers={"WWW-Authenticate": "Bearer"})
        return Access(scopes=("read", "write"))

    @staticmethod
    def anonymous_access():
        """The access of a caller whose key is not looked at: no scope at all."""
        return Access(scopes=())

    @staticmethod
    def check_method(access, method):
        if access.read_only and method not in READ_METHODS:
            raise ApiError(403, "read_only", READ_ONLY_MESSAGE)

    @staticmethod
    def require_admin(access):
        if access.read_only:
            raise ApiError(403, "administrator_required", READ_ONLY_MESSAGE)
        if not access.administrator:
            raise ApiError(401, "unauthorized", ADMINISTRATOR_MESSAGE, headers={"WWW-Authenticate": "Bearer"})
