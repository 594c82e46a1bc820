"""Bearer-token checking and the read keys (shares) that make a request read-only."""

import hashlib
import hmac
import secrets
import threading

from .routing import Access, ApiError

READ_METHODS = ("GET", "HEAD")

UNAUTHORIZED_MESSAGE = "Token ausente ou inválido. Informe o token do motor."
READ_ONLY_MESSAGE = ("Esta chave permite apenas leitura. Alterações devem ser feitas no servidor de origem "
                     "com acesso de administrador.")


def digest(token):
    return hashlib.sha256(token.encode("utf-8")).hexdigest()


def new_token(prefix):
    return prefix + secrets.token_urlsafe(24)


class Authenticator:
    """Decides the access of each request.

    The administrator token is the one given with --token (it may be changed or removed at run time by
    test control). Read keys are kept only as SHA-256 digests; their text is returned once, when made.

    When a token is required, every call must carry it or a read key. When none is required, a call
    without a key is the local operator's, with every right; a read key still reads only; and a key
    that is neither does what a call without a key does, except administer the sharing (the read keys
    and the linked servers): that takes the administrator's key or no key at all, so that a wrong key
    is never taken for the administrator's.

    `digests` are the read keys kept from earlier starts ({digest: share id}); `on_change` receives
    the whole map after every change, to keep it.
    """

    def __init__(self, token=None, digests=None, on_change=None):
        self._lock = threading.Lock()
        self._token = token or None
        self._shares = dict(digests or {})  # digest -> share id
        self._on_change = on_change

    @property
    def token_required(self):
        with self._lock:
            return self._token is not None

    def set_token(self, token):
        with self._lock:
            self._token = token or None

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
            token = self._token
            share_id = self._shares.get(digest(presented)) if presented else None
        if presented is not None and token is not None and hmac.compare_digest(
                presented.encode("utf-8"), token.encode("utf-8")):
            return Access()
        if share_id is not None:
            return Access(read_only=True, share_id=share_id, scopes=("read",))
        if token is None:
            if presented is None and not authorization_header:
                return Access()
            return Access(scopes=("read", "write"))
        raise ApiError(401, "unauthorized", UNAUTHORIZED_MESSAGE, headers={"WWW-Authenticate": "Bearer"})

    @staticmethod
    def check_method(access, method):
        if access.read_only and method not in READ_METHODS:
            raise ApiError(403, "read_only", READ_ONLY_MESSAGE)

    @staticmethod
    def require_admin(access):
        if access.read_only:
            raise ApiError(403, "administrator_required", READ_ONLY_MESSAGE)
        if not access.administrator:
            raise ApiError(401, "unauthorized", UNAUTHORIZED_MESSAGE, headers={"WWW-Authenticate": "Bearer"})
