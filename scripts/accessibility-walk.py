#!/usr/bin/python3
"""Reads Orvane's window as a screen reader does: walks the accessibility tree (AT-SPI) of each
screen and says what it holds.

It goes through the screens as an operator would, pressing the header's buttons through the
accessibility bus itself: "Observar" (with its region editor, opened with "Áreas", and the camera
wizard, opened with "Adicionar câmera", on its first two steps), "Eventos" (and a review, opened
with a double click on the first row), "Aprendizado", "Estação", then the settings ("Ajustes") and
each of their tabs. For
each screen it writes the tree (role, name, description of every object shown) to NAME.txt in the
output folder and a picture of the display to NAME.png, to be read side by side. It fails when an
object is named by an icon-font symbol (a private-use character), when a button or any other
object that takes the keyboard focus is announced without a name, or when a screen cannot be
reached.

Run it on a display with a session bus and the accessibility bus, with Orvane started on it with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, for example:

    dbus-run-session -- bash -c '
        /usr/libexec/at-spi-bus-launcher --launch-immediately &
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 build/Orvane.app/Contents/MacOS/orvane &
        sleep 10; /usr/bin/python3 scripts/accessibility-walk.py --out /tmp/walk'

Needs Debian's python3-pyatspi and at-spi2-core, and xdotool and ImageMagick's `import` for the
double click and the pictures.
"""

import argparse
import os
import subprocess
import sys
import time

import pyatspi

BUTTON_ROLES = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
                pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PAGE_TAB}


def private_use(text):
    return any(0xE000 <= ord(c) <= 0xF8FF for c in text or "")


def children(node):
    try:
        count = node.childCount
    except Exception:
        return []
    out = []
    for i in range(min(count, 5000)):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            out.append(child)
    return out


def has_state(node, state):
    try:
        return node.getState().contains(state)
    except Exception:
        return False


def showing(node):
    return has_state(node, pyatspi.STATE_SHOWING)


def shown_text(node):
    try:
        t = node.queryText()
        return t.getText(0, min(t.characterCount, 400))
    except NotImplementedError:
        return ""


def focusable(node):
    return has_state(node, pyatspi.STATE_FOCUSABLE)


def walk(node, depth=0, limit=20000, out=None):
    """The shown objects below `node` as (depth, node), depth first."""
    if out is None:
        out = []
    if len(out) >= limit or not showing(node):
        return out
    out.append((depth, node))
    for child in children(node):
        walk(child, depth + 1, limit, out)
    return out


def application(name, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            if (app.name or "").lower() == name.lower():
                return app
        time.sleep(0.5)
    sys.exit(f"no application named {name!r} on the accessibility bus")


def windows(app):
    return [w for w in children(app) if showing(w)]


def find(app, predicate):
    for window in windows(app):
        for _, node in walk(window):
            try:
                if predicate(node):
                    return node
            except Exception:
                continue  # gone while the window changed
    return None


def press(app, name, roles=BUTTON_ROLES):
    node = find(app, lambda n: n.getRole() in roles and (n.name or "") == name)
    if node is None:
        return False
    try:
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i).lower() in ("press", "click", "toggle"):
                action.doAction(i)
                return True
    except NotImplementedError:
        pass
    click(node)
    return True


def click(node, double=False):
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    args = ["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click"]
    if double:
        args += ["--repeat", "2"]
    subprocess.run(args + ["1"], check=True)


def read(node):
    """What `node` says as (role, role name, name, description, text), or None when it is gone (the
    window changes under the walk)."""
    try:
        return (node.getRole(), node.getRoleName(), node.name or "", node.description or "",
                shown_text(node))
    except Exception:
        return None


def describe(role_name, name, description, text):
    parts = [role_name, repr(name)]
    if description:
        parts.append("desc=" + repr(description))
    if text and text != name:
        parts.append("text=" + repr(text))
    return " ".join(parts)


def dump(app, screen, out_dir, faults, settle):
    time.sleep(settle)
    lines = []
    named = 0
    for window in windows(app):
        for depth, node in walk(window):
            said = read(node)
            if said is None:
                continue
            role, role_name, name, description, text = said
            lines.append("  " * depth + describe(role_name, name, description, text))
            named += bool(name.strip())
            where = f"{screen}: {role_name} {name!r}"
            if private_use(name) or private_use(description):
                faults.append(f"{where} is named by an icon-font symbol")
            if role in BUTTON_ROLES and not name.strip():
                faults.append(f"{where} has no name")
            elif focusable(node) and not name.strip() and not text.strip():
                faults.append(f"{where} takes the focus without a name")
    with open(os.path.join(out_dir, screen + ".txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run(["import", "-window", "root", os.path.join(out_dir, screen + ".png")], check=False)
    print(f"{screen}: {len(lines)} objects, {named} named")


# What Observar opens over itself: the button that opens it, then each step to read as
# (screen, the presses that reach it from the step before).
EXCURSIONS = (
    ("Áreas", (("editor-regioes", ()),)),
    ("Adicionar câmera", (
        ("assistente-origem", ()),
        ("assistente-conexao", (("Rede / Wi-Fi", BUTTON_ROLES | {pyatspi.ROLE_LIST_ITEM}),
                                ("Continuar", BUTTON_ROLES))),
    )),
)


def visit(app, opener, steps, out_dir, faults, settle):
    """Opens a sheet or an editor with its button, reads each of its steps, and leaves it with its
    "Cancelar"."""
    if not press(app, opener):
        faults.append(f"no button {opener!r} to open {steps[0][0]}")
        return
    for screen, presses in steps:
        for name, roles in presses:
            if not press(app, name, roles):
                faults.append(f"no button {name!r} to reach {screen}")
        dump(app, screen, out_dir, faults, settle)
    if not press(app, "Cancelar"):
        faults.append(f"no button 'Cancelar' to leave {steps[-1][0]}")
    time.sleep(settle)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default="accessibility-walk", help="folder for the trees and pictures")
    parser.add_argument("--app", default="orvane", help="the application's name on the bus")
    parser.add_argument("--settle", type=float, default=3.0, help="seconds to let a screen load")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    app = application(args.app, 60)
    faults = []

    if not press(app, "Observar"):
        faults.append("no button 'Observar' to reach observar")
    dump(app, "observar", args.out, faults, args.settle)

    # The region editor over the live picture and the camera wizard (its origin step, then the
    # connection step of a network camera), each left with its "Cancelar".
    for opener, steps in EXCURSIONS:
        visit(app, opener, steps, args.out, faults, args.settle)

    if not press(app, "Eventos"):
        faults.append("no button 'Eventos' to reach eventos")
    dump(app, "eventos", args.out, faults, args.settle)

    # A review: a double click on the first row of the catalogue.
    row = find(app, lambda n: n.getRole() in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL) and bool(n.name))
    if row is None:
        faults.append("no event row to open a review from")
    else:
        click(row, double=True)
        dump(app, "revisao", args.out, faults, args.settle)
        press(app, "Eventos")

    for screen, button in (("aprendizado", "Aprendizado"), ("estacao", "Estação")):
        if not press(app, button):
            faults.append(f"no button {button!r} to reach {screen}")
        dump(app, screen, args.out, faults, args.settle)

    if not press(app, "Ajustes"):
        faults.append("no settings button named 'Ajustes'")
    else:
        time.sleep(args.settle)
        tabs = []
        for window in windows(app):
            tabs += [n.name for _, n in walk(window) if n.getRole() == pyatspi.ROLE_PAGE_TAB and n.name]
        if not tabs:
            faults.append("the settings window shows no tabs")
        for i, tab in enumerate(dict.fromkeys(tabs)):
            node = find(app, lambda n, tab=tab: n.getRole() == pyatspi.ROLE_PAGE_TAB and n.name == tab)
            if node is not None:
                click(node)
            dump(app, f"ajustes-{i}", args.out, faults, args.settle)

    for fault in faults:
        print("FAULT:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
