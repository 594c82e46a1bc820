#!/usr/bin/env bash
# Runs a command in a network namespace of its own that has only the loopback interface, so that
# whatever it tries to reach beyond 127.0.0.0/8 and ::1 fails at once instead of leaving the
# machine. As root the namespace is made directly; as a user inside a user namespace that maps the
# user to root. Where no namespace can be made it says so and runs the command as it is.
set -euo pipefail

ip_tool=$(command -v ip || echo /usr/sbin/ip)

namespace=()
if [ "$(id -u)" -eq 0 ]; then
    namespace=(unshare --net)
else
    namespace=(unshare --map-root-user --net)
fi

if ! command -v unshare >/dev/null 2>&1 || [ ! -x "$ip_tool" ] ||
    ! "${namespace[@]}" "$ip_tool" link set lo up >/dev/null 2>&1; then
    echo "Aviso: não foi possível criar um espaço de rede só com loopback; os testes rodam na rede da máquina." >&2
    exec "$@"
fi

exec "${namespace[@]}" /bin/sh -c '"$0" link set lo up && shift && exec "$@"' "$ip_tool" -- "$@"
