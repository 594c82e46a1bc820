"""Command line: python3 -m orvane serve --data-dir D [--port P] [--token T] [--test-control]
[--benchmark-preview [WIDTHS]]. The data folder, port and token may also come from ORVANE_DATA_DIR,
ORVANE_LOCAL_PORT and ORVANE_ENGINE_TOKEN."""

import argparse
import os
import sys

from . import dataperms, server


def _widths(text):
    try:
        widths = sorted({int(part) for part in text.split(",") if part.strip()})
    except ValueError:
        raise argparse.ArgumentTypeError("widths must be integers separated by commas")
    if not widths or any(w < 16 or w > 7680 for w in widths):
        raise argparse.ArgumentTypeError("widths must be between 16 and 7680")
    return widths


def main(argv=None):
    parser = argparse.ArgumentParser(prog="orvane")
    commands = parser.add_subparsers(dest="command", required=True)
    serve = commands.add_parser("serve", help="run the engine's HTTP server")
    serve.add_argument("--data-dir", default=os.environ.get("ORVANE_DATA_DIR"))
    serve.add_argument("--port", type=int, default=None,
                       help="listen on this port (default: ORVANE_LOCAL_PORT, else the port the data folder's "
                            "settings name, 8765 in a new folder)")
    serve.add_argument("--token", default=os.environ.get("ORVANE_ENGINE_TOKEN") or None,
                       help="require this bearer token on every API call but /health, as the administrator's key "
                            "(default: ORVANE_ENGINE_TOKEN); without one, calls need no key and the "
                            "administrator's key, which managing the sharing takes, is kept in the data "
                            "folder's admin.key")
    serve.add_argument("--test-control", action="store_true", help="serve the test commands under /_test/")
    serve.add_argument("--benchmark-preview", nargs="?", const=[1920, 1280], type=_widths, default=None,
                       metavar="WIDTHS", help="serve pre-encoded preview frames (comma-separated widths) "
                                              "as fast as they are read")
    args = parser.parse_args(argv)
    if not args.data_dir:
        parser.error("--data-dir is required")
    port = args.port
    if port is None and os.environ.get("ORVANE_LOCAL_PORT"):
        try:
            port = int(os.environ["ORVANE_LOCAL_PORT"])
        except ValueError:
            parser.error("ORVANE_LOCAL_PORT must be a port number")
    if port is not None and not 0 <= port <= 65535:
        parser.error("--port must be between 0 and 65535")
    data_dir = os.path.abspath(args.data_dir)
    # Everything the engine writes is its owner's alone (see dataperms).
    os.umask(dataperms.UMASK)
    os.makedirs(data_dir, mode=0o700, exist_ok=True)
    return server.serve(data_dir, port, args.token, args.test_control, args.benchmark_preview)


if __name__ == "__main__":
    sys.exit(main())
