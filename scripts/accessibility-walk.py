#!/usr/bin/python3
"""Reads Orvane's window as a screen reader does, with the keyboard alone: walks each screen with
Tab, reads what the focus lands on and the accessibility tree (AT-SPI) of the screen, and says what
it holds.

It goes through the screens as a keyboard-only operator would, reaching each one with Tab and Space
on the header's buttons: "Observar" (with its region editor, opened with "Áreas", and the camera
wizard, opened with "Adicionar câmera", from end to end: its USB form, a network camera tested and
saved; and Down, Down on the closed source picker, which must leave the engine's active source as
it was), "Eventos" (and the review of the chosen event, opened with "Ver evento"), "Aprendizado"
(and its sheet "Nova regra nesta cena"), "Estação" (each of its tabs), an area drawn in the region
editor by keys alone, then the settings ("Ajustes") and each of their tabs, chosen with the arrows
on the tab bar; then, on "Processadores", that Tab goes through the page without coming back to the
tab bar, and the profile editor's refused test ("Adicionar servidor…", an address where nothing
listens, "Testar e parear"), whose failure must be spoken with the focus kept on the button; last,
the four section shortcuts (Ctrl+1 … Ctrl+4) pressed on the header, and the notice center opened
from its bell.

On each screen it presses Tab until the focus comes round to a stop it met, then Shift+Tab once.
For each screen it writes the tree (role, name, description of every object shown) to NAME.txt in
the output folder, the Tab stops in order (role, name, value, description) to NAME-tab.txt and,
when ImageMagick's `import` is there, a picture of the display to NAME.png, to be read side by
side. What a screen reader says when a notification is shown is written to notifications.txt.

It fails when
- an object is named by an icon-font symbol (a private-use character), or a button goes unnamed;
- a Tab lands on nothing (no object takes the focus), on an object without a name or text, on a
  field, list or slider without a name (its label), or on an object not shown in its window;
- Tab moves from item to item of one table or list instead of leaving it (arrows move inside);
- Tab does not come round to a stop it met, or Shift+Tab from there moves the focus to nothing (a
  Shift+Tab that lands elsewhere than on the stop before is said as a note: a screen that changes
  meanwhile moves its stops);
- a radio button has no group that names it, or a page tab has no tab list;
- Down on the closed source picker changes the engine's active source (GET /api/v1/state);
- a screen or a button that leads to it cannot be reached with Tab (a choice of a group of options or
  a row of tabs, one Tab stop, with the arrows inside it);
- a section's shortcut leaves the focus in the header, or moves it outside a pane named after the
  section;
- the notice center does not open as a popup named "Mensagens" with the focus in it, a remove
  button of it does not name its notice, or Escape does not bring the focus back to the bell.

Run it on a display with a session bus and the accessibility bus, with Orvane started on it with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 (tests/app/run-accessibility-walk.sh does all of it), for
example:

    dbus-run-session -- bash -c '
        /usr/libexec/at-spi-bus-launcher --launch-immediately &
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 build/Orvane.app/Contents/MacOS/orvane &
        sleep 10; /usr/bin/python3 scripts/accessibility-walk.py --out /tmp/walk'

Needs Debian's python3-pyatspi and at-spi2-core, and xdotool for the keys.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import time
import urllib.request

import pyatspi
from gi.repository import GLib

BUTTON_ROLES = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
                pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PAGE_TAB}
# Objects whose contents are not their name: they need one of their own (the label beside them).
LABELLED_ROLES = {pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_ENTRY, pyatspi.ROLE_SPIN_BUTTON,
                  pyatspi.ROLE_SLIDER, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TABLE,
                  pyatspi.ROLE_LIST, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE}
ITEM_ROLES = {pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM}
WINDOW_ROLES = {pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW, pyatspi.ROLE_ALERT,
                pyatspi.ROLE_FILE_CHOOSER}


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
    except Exception:
        return ""


def focusable(node):
    return has_state(node, pyatspi.STATE_FOCUSABLE)


def extents(node):
    try:
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (e.x, e.y, e.width, e.height)
    except Exception:
        return None


def value_of(node):
    try:
        return node.queryValue().currentValue
    except Exception:
        return None


def label_of(node):
    """The name of the label tied to `node` (its "labelled by" relation), or None."""
    try:
        for relation in node.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
                return relation.getTarget(0).name or ""
    except Exception:
        pass
    return None


def window_of(node):
    for _ in range(200):
        try:
            if node is None or node.getRole() in WINDOW_ROLES:
                return node
            node = node.parent
        except Exception:
            return None
    return None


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


def key(name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)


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


class Listener:
    """What the application tells the bus: each move of the focus, and each notification shown (what
    a screen reader speaks without moving the focus)."""

    def __init__(self):
        self.focused = []
        self.notifications = []
        pyatspi.Registry.registerEventListener(self._focus, "object:state-changed:focused")
        pyatspi.Registry.registerEventListener(self._shown, "object:state-changed:showing")

    def _focus(self, event):
        if event.detail1:
            self.focused.append(event.source)

    def _shown(self, event):
        try:
            if event.detail1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
                said = read(event.source)
                texts = [said[2]] if said and said[2] else []
                texts += [read(c)[2] for c in children(event.source) if read(c)]
                self.notifications.append(" ".join(t for t in texts if t))
        except Exception:
            pass

    def pump(self, seconds):
        context = GLib.MainContext.default()
        deadline = time.time() + seconds
        while True:
            while context.iteration(False):
                pass
            if time.time() >= deadline:
                return
            time.sleep(0.01)

    def press(self, name, timeout=2.0):
        """Presses the key `name` and answers the object the focus went to, or None when no object
        took it within `timeout` seconds."""
        self.pump(0)
        seen = len(self.focused)
        key(name)
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.pump(0.02)
            if len(self.focused) > seen:
                self.pump(0.1)  # a focus handed on at once (to a child) settles
                return self.focused[-1]
        return None

    def current(self):
        return self.focused[-1] if self.focused else None


class Stop:
    """One place Tab stopped, read at once (the object may go later)."""

    def __init__(self, node):
        said = read(node)
        if said is None:
            raise LookupError("gone")
        self.node = node
        self.role, self.role_name, self.name, self.description, self.text = said
        self.value = value_of(node) if self.role == pyatspi.ROLE_SLIDER else None
        self.label = label_of(node) if self.role in LABELLED_ROLES else None
        self.box = extents(node)
        self.showing = showing(node)
        try:
            index = node.getIndexInParent()
            parent = node.parent
            self.parent_key = (parent.getRole(), parent.name or "", parent.getIndexInParent())
        except Exception:
            index, self.parent_key = None, None
        # Which object it is, also once a scroll moved it: its place in the tree.
        self.key = (self.role, self.name, index, self.parent_key)

    def said(self):
        parts = [self.role_name, repr(self.name)]
        if self.label:
            parts.append("label=" + repr(self.label))
        if self.value is not None:
            parts.append(f"value={self.value:g}")
        if self.description:
            parts.append("desc=" + repr(self.description))
        if self.text and self.text != self.name:
            parts.append("text=" + repr(self.text[:80]))
        return " ".join(parts)


def stop_faults(stop, previous, where):
    """What is wrong with the focus landing on `stop` (after `previous`, None at the first)."""
    faults = []
    label = f"{where}: Tab to {stop.role_name} {stop.name!r}"
    if not stop.name.strip() and not stop.text.strip():
        faults.append(f"{label} lands on an object without a name")
    elif stop.role == pyatspi.ROLE_COMBO_BOX and not (stop.label or "").strip():
        # A combo box is read by its choice; what it chooses is said by the label tied to it.
        faults.append(f"{label} has no label tied to it")
    elif stop.role in LABELLED_ROLES and not stop.name.strip() and not (stop.label or "").strip():
        faults.append(f"{label} (showing {stop.text[:40]!r}) has no name of its own (its label)")
    if private_use(stop.name) or private_use(stop.description):
        faults.append(f"{label} is named by an icon-font symbol")
    if not stop.showing:
        faults.append(f"{label} lands on an object not shown")
    window = window_of(stop.node)
    frame = extents(window) if window is not None else None
    if stop.box is not None and frame is not None:
        x, y, w, h = stop.box
        fx, fy, fw, fh = frame
        if w <= 0 or h <= 0 or x + w <= fx or y + h <= fy or x >= fx + fw or y >= fy + fh:
            faults.append(f"{label} lands out of view at {stop.box}, its window at {frame}")
    if (previous is not None and stop.role in ITEM_ROLES and previous.role in ITEM_ROLES
            and stop.parent_key is not None and stop.parent_key == previous.parent_key):
        faults.append(f"{label} moves from item to item of {stop.parent_key[1]!r} instead of leaving it")
    return faults


def tab_round(listener, screen, out_dir, faults, limit):
    """Presses Tab until the focus comes round to a stop it met, then Shift+Tab once; writes the
    stops to SCREEN-tab.txt and answers them."""
    stops = []
    closed = False
    # The round starts where the focus is.
    try:
        start = Stop(listener.current()) if listener.current() is not None else None
    except LookupError:
        start = None
    if start is not None and start.showing:
        faults.extend(stop_faults(start, None, screen))
        stops.append(start)
    for _ in range(limit):
        node = listener.press("Tab")
        if node is None:
            if len(stops) == 1:
                closed = True  # one stop: Tab stays on it
            else:
                after = f"{stops[-1].role_name} {stops[-1].name!r}" if stops else "the start"
                faults.append(f"{screen}: Tab after {after} moves the focus to nothing")
            break
        try:
            stop = Stop(node)
        except LookupError:
            continue
        # Round: back at a stop already met (the first, or the first Tab stop when the round began
        # inside one, on a row of a table).
        if any(stop.key == met.key for met in stops):
            closed = True
            break
        faults.extend(stop_faults(stop, stops[-1] if stops else None, screen))
        stops.append(stop)
    if not closed and stops and len(stops) >= limit:
        faults.append(f"{screen}: Tab does not come round in {limit} presses")
    if closed and len(stops) > 1:
        node = listener.press("shift+Tab")
        try:
            back = Stop(node) if node is not None else None
        except LookupError:
            back = None
        if back is None:
            faults.append(f"{screen}: Shift+Tab from {stop.said()} moves the focus to nothing")
        elif back.key != stops[-1].key:
            # A screen that changes meanwhile (the newest event's inspector made anew) moves its
            # stops: said, not failed.
            print(f"NOTE: {screen}: Shift+Tab from {stop.said()} goes to {back.said()}, not back to "
                  f"{stops[-1].said()}")
        listener.press("Tab")
    with open(os.path.join(out_dir, screen + "-tab.txt"), "w", encoding="utf-8") as f:
        f.write("".join(stop.said() + "\n" for stop in stops))
    print(f"{screen}: {len(stops)} Tab stops")
    return stops


def reach(listener, app, name, faults, why, roles=None, limit=200, keys=("space",)):
    """Tabs to the object named `name` (of one of `roles`) and presses `keys` on it (Space). When
    Tab never reaches it, says so and presses it through the bus instead, so that the walk goes on."""
    first = None
    current = listener.current()
    for _ in range(limit):
        try:
            stop = Stop(current) if current is not None else None
        except LookupError:
            stop = None
        if stop is not None and stop.name == name and (roles is None or stop.role in roles):
            for pressed in keys:
                key(pressed)
                listener.pump(0.3)
            return True
        if stop is not None and stop.role in CHOICE_ROLES and arrow_to(listener, stop, name, roles):
            for pressed in keys:
                key(pressed)
                listener.pump(0.3)
            return True
        if stop is not None:
            if first is None:
                first = stop.key
            elif stop.key == first:
                break
        current = listener.press("Tab")
        if current is None:
            break
    faults.append(f"Tab never reaches {name!r} to {why}")
    return press_through_bus(app, name, roles or BUTTON_ROLES | {pyatspi.ROLE_LIST_ITEM})


# A group of options or a row of tabs is one Tab stop, entered at its chosen choice: the arrows move
# within it.
CHOICE_ROLES = {pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PAGE_TAB}


def arrow_to(listener, stop, name, roles):
    """Moves by the arrows from `stop` to the choice of its group named `name`; False when the group
    holds no such choice or the arrows never reach it."""
    try:
        choices = [(child.name or "", child.getRole()) for child in children(stop.node.parent)]
    except Exception:
        return False
    if stop.name == name or not any(n == name and (roles is None or r in roles) for n, r in choices):
        return False
    for direction in ("Right", "Left"):
        for _ in range(len(choices)):
            current = listener.press(direction)
            if current is None:
                break  # the end of the row
            try:
                now = Stop(current)
            except LookupError:
                continue
            if now.name == name and (roles is None or now.role in roles):
                return True
    return False


def find(app, predicate):
    for window in windows(app):
        for _, node in walk(window):
            try:
                if predicate(node):
                    return node
            except Exception:
                continue  # gone while the window changed
    return None


def press_through_bus(app, name, roles):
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
    return False


def dump(app, listener, screen, out_dir, faults, settle):
    listener.pump(settle)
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
            try:
                parent = node.parent
                parent_role, parent_name = parent.getRole(), parent.name or ""
            except Exception:
                continue
            if role == pyatspi.ROLE_RADIO_BUTTON and not parent_name.strip():
                faults.append(f"{where} is in no group that names it")
            if role == pyatspi.ROLE_PAGE_TAB and parent_role != pyatspi.ROLE_PAGE_TAB_LIST:
                faults.append(f"{where} is in no tab list")
    with open(os.path.join(out_dir, screen + ".txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    if shutil.which("import"):
        subprocess.run(["import", "-window", "root", os.path.join(out_dir, screen + ".png")], check=False)
    print(f"{screen}: {len(lines)} objects, {named} named")


def screen(app, listener, name, args, faults):
    dump(app, listener, name, args.out, faults, args.settle)
    return tab_round(listener, name, args.out, faults, args.limit)


def settings(app, listener, args, faults):
    """The settings window: its tab bar is a Tab stop; the arrows go from tab to tab."""
    if not reach(listener, app, "Ajustes", faults, "open the settings"):
        faults.append("no settings button named 'Ajustes'")
        return
    listener.pump(args.settle)
    # The tabs of the settings window: the window the focus went to.
    window = window_of(listener.current()) if listener.current() is not None else None
    if window is None or "Ajustes" not in (window.name or ""):
        window = next((w for w in windows(app) if "Ajustes" in (w.name or "")), None)
    if window is None:
        faults.append("no settings window named 'Ajustes'")
        return
    tabs = [n.name for _, n in walk(window) if n.getRole() == pyatspi.ROLE_PAGE_TAB and n.name]
    tabs = list(dict.fromkeys(tabs))
    if not tabs:
        faults.append("the settings window shows no tabs")
        return
    for i, tab in enumerate(tabs):
        if i > 0:
            # To the tab bar (the stop that is the current tab), then to the next tab.
            if not reach_tab_bar(listener, tabs[i - 1]):
                faults.append(f"Tab never reaches the settings tab bar to go to {tab!r}")
                press_through_bus(app, tab, {pyatspi.ROLE_PAGE_TAB})
            else:
                listener.press("Right")
        screen(app, listener, f"ajustes-{i}", args, faults)
    key("Escape")
    listener.pump(args.settle)


def heard(listener, seen, start, timeout):
    """The first notification after the `seen` first ones that starts with `start`, waiting up to
    `timeout` seconds for it; None when none came."""
    deadline = time.time() + timeout
    while True:
        for text in listener.notifications[seen:]:
            if text.startswith(start):
                return text
        if time.time() >= deadline:
            return None
        listener.pump(0.1)


def type_into(listener, app, name, text, faults, why):
    """Tabs to the field named `name` and types `text` into it, as the operator does."""
    if reach(listener, app, name, faults, why, roles={pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT}, keys=()):
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
        listener.pump(0.3)


def camera_wizard(app, listener, args, faults):
    """The camera wizard from end to end with the keys alone: the origin step, a network camera's
    connection step (the address typed, "Testar conexão" pressed with Return), the review step and
    "Salvar câmera"; each step's title and the outcomes are heard as notifications."""
    if not reach(listener, app, "Adicionar câmera", faults, "open the camera wizard"):
        return
    screen(app, listener, "assistente-origem", args, faults)
    # The USB form: each camera row is a stop named in words, the one in use by another program too.
    reach(listener, app, "USB", faults, "choose a USB camera")
    seen = len(listener.notifications)
    reach(listener, app, "Continuar", faults, "reach the USB form")
    if heard(listener, seen, "Conectar câmera.", args.settle + 2) is None:
        faults.append("the connection step's title is not said when it comes")
    screen(app, listener, "assistente-usb", args, faults)
    for row in ("USB Camera", "Captura HDMI, indisponível"):
        if find(app, lambda n, row=row: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and (n.name or "") == row
                and focusable(n)) is None:
            faults.append(f"the camera wizard shows no row {row!r} that takes the focus")
    reach(listener, app, "Voltar", faults, "go back to the origin step")
    listener.pump(args.settle)
    reach(listener, app, "Rede / Wi-Fi", faults, "choose a network camera")
    reach(listener, app, "Continuar", faults, "reach the connection step")
    screen(app, listener, "assistente-conexao", args, faults)
    type_into(listener, app, "Nome da câmera", "Céu do walk", faults, "name the camera")
    type_into(listener, app, "Endereço do vídeo (RTSP)", "rtsp://192.168.0.40:554/stream1", faults,
              "type the camera's address")
    seen = len(listener.notifications)
    key("Return")  # "Testar conexão", the sheet's default button
    said = heard(listener, seen, "Revisar e salvar.", 20)
    if said is None:
        faults.append("the passing test and the review step are not said")
    elif said.count("Teste aprovado para esta conexão") != 1:
        faults.append(f"the passing test is not said once: {said!r}")
    screen(app, listener, "assistente-revisao", args, faults)
    seen = len(listener.notifications)
    if reach(listener, app, "Salvar câmera", faults, "save the camera"):
        if heard(listener, seen, "\u201CCéu do walk\u201D cadastrada em", 20) is None:
            faults.append("the saved camera's outcome is not said")
    listener.pump(args.settle)
    # The sheet is gone: without a window manager nothing gives the keyboard back.
    focus_main_window(args.app)


def station(app, listener, args, faults):
    """Estação: its three tabs (Fontes, Cena, Validação), one Tab stop chosen with the arrows, each
    walked."""
    reach(listener, app, "Estação", faults, "reach Estação")
    screen(app, listener, "estacao", args, faults)
    for name, tab in (("estacao-cena", "Cena"), ("estacao-validacao", "Validação")):
        if reach(listener, app, tab, faults, f"reach the station's {tab} tab",
                 roles=CHOICE_ROLES | BUTTON_ROLES):
            screen(app, listener, name, args, faults)
    # Back to the list, where the walk found the station.
    reach(listener, app, "Fontes", faults, "go back to the station's Fontes tab", roles=CHOICE_ROLES | BUTTON_ROLES)


def type_text(text):
    subprocess.run(["xdotool", "type", "--clearmodifiers", "--delay", "30", text], check=True)


def open_settings_tab(app, listener, args, faults, tab):
    """Opens the settings from the main window and goes by keys to its tab named `tab`: Tab to the
    tab bar, which must be read as its chosen tab (a page tab in a tab list, "name, tab N of M"), not
    as the whole list, then the arrows. Answers the settings window, or None."""
    focus_main_window(args.app)
    listener.pump(args.settle)
    if not reach(listener, app, "Ajustes", faults, f"open the settings for {tab!r}"):
        return None
    listener.pump(args.settle)
    window = next((w for w in windows(app) if "Ajustes" in (w.name or "")), None)
    if window is None:
        faults.append(f"no settings window named 'Ajustes' to reach {tab!r}")
        return None
    node = listener.current()
    for _ in range(args.limit):
        try:
            stop = Stop(node) if node is not None else None
        except LookupError:
            stop = None
        if stop is not None and stop.role == pyatspi.ROLE_PAGE_TAB_LIST:
            faults.append(f"settings: the tab bar is read as {stop.name!r} page tab list, not as its chosen "
                          "tab")
            break
        if stop is not None and stop.role == pyatspi.ROLE_PAGE_TAB:
            if stop.name != tab and not arrow_to(listener, stop, tab, {pyatspi.ROLE_PAGE_TAB}):
                faults.append(f"settings: the arrows on the tab bar never reach {tab!r}")
                break
            return window
        node = listener.press("Tab")
    press_through_bus(app, tab, {pyatspi.ROLE_PAGE_TAB})
    listener.pump(args.settle)
    return window


def settings_tab_stays(app, listener, args, faults):
    """On "Processadores", Tab from the tab bar goes through the page (its picker, the profiles, down
    to "Adicionar servidor…") without coming back to the tab bar on the way."""
    if open_settings_tab(app, listener, args, faults, "Processadores") is None:
        return
    listener.pump(args.settle)
    seen = []
    for _ in range(args.limit):
        node = listener.press("Tab")
        try:
            stop = Stop(node) if node is not None else None
        except LookupError:
            continue
        if stop is None:
            faults.append("settings › Processadores: Tab moves the focus to nothing")
            break
        if stop.name == "Adicionar servidor…":
            print(f"settings › Processadores: Tab goes through {len(seen)} stops to \"Adicionar servidor…\"")
            break
        if stop.role in (pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_PAGE_TAB_LIST):
            after = seen[-1] if seen else "the tab bar"
            faults.append(f"settings › Processadores: Tab after {after} goes back to the tab bar before "
                          "\"Adicionar servidor…\"")
            break
        seen.append(stop.said())
    key("Escape")
    listener.pump(args.settle)


def profile_editor_refusal(app, listener, args, faults):
    """The profile editor ("Adicionar servidor…") against an address where no engine listens: the
    address problem is the field's description, read with it; after "Testar e parear" the focus is on
    that button again and the failure is spoken as a notification."""
    if open_settings_tab(app, listener, args, faults, "Processadores") is None:
        return
    listener.pump(args.settle)
    if not reach(listener, app, "Adicionar servidor…", faults, "open the profile editor"):
        return
    listener.pump(args.settle)
    address = None
    node = listener.current()
    for _ in range(20):
        try:
            stop = Stop(node) if node is not None else None
        except LookupError:
            stop = None
        if stop is not None and stop.name == "Endereço (esquema, host e porta)":
            address = stop
            break
        node = listener.press("Tab")
    if address is None:
        faults.append("profile editor: Tab never reaches the address field")
    else:
        if not address.description.strip():
            faults.append("profile editor: the empty address field is read without its problem")
        # A port on this computer where nothing listens: the connection is refused.
        type_text("http://127.0.0.1:9")
        listener.pump(0.5)
    seen = len(listener.notifications)
    if not reach(listener, app, "Testar e parear", faults, "test the address"):
        return
    listener.pump(max(args.settle, 3.0))
    said = listener.notifications[seen:]
    print(f"profile editor: the refused test said {said!r}")
    if not any("recusou" in text or "não" in text for text in said):
        faults.append(f"profile editor: the refused test is not spoken (notifications: {said!r})")
    try:
        now = Stop(listener.current()) if listener.current() is not None else None
    except LookupError:
        now = None
    if now is None or now.name != "Testar e parear":
        faults.append("profile editor: after the refused test the focus is on "
                      f"{now.said() if now else 'nothing'}, not on \"Testar e parear\"")
    key("Escape")
    listener.pump(args.settle)
    key("Escape")
    listener.pump(args.settle)


def reach_tab_bar(listener, current_tab, limit=200):
    first = None
    node = listener.current()
    for _ in range(limit):
        try:
            stop = Stop(node) if node is not None else None
        except LookupError:
            stop = None
        if stop is not None:
            if stop.role == pyatspi.ROLE_PAGE_TAB and stop.name == current_tab:
                return True
            if stop.role == pyatspi.ROLE_PAGE_TAB_LIST:
                return True
            if first is None:
                first = stop.key
            elif stop.key == first:
                return False
        node = listener.press("Tab")
        if node is None:
            return False
    return False


def engine_source(port):
    """The engine's active source, as its state says (None when it does not answer)."""
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/api/v1/state", timeout=5) as answer:
            return json.load(answer).get("active_source_id")
    except Exception:
        return None


def source_picker_keys(app, listener, faults):
    """Down, Down on the closed source picker only moves through the sources (each one said): the
    engine keeps its camera until Return; Escape steps back to the one in force."""
    port = os.environ.get("ORVANE_LOCAL_PORT")
    if not port:
        print("source picker: ORVANE_LOCAL_PORT is not set, the engine's state is not read")
        return
    before = engine_source(port)
    if not reach(listener, app, "Fonte", faults, "reach the source picker", roles={pyatspi.ROLE_COMBO_BOX},
                 keys=()):
        return
    for _ in range(2):
        key("Down")
        listener.pump(1.0)
    after = engine_source(port)
    print(f"source picker: the engine's source {before!r} before Down, Down, {after!r} after")
    if after != before:
        faults.append(f"Down on the closed source picker switched the engine's source ({before!r} to {after!r})")
    key("Escape")
    listener.pump(0.5)


def ancestors(node, limit=60):
    """The objects above `node`, nearest first, up to its window."""
    out = []
    for _ in range(limit):
        try:
            node = node.parent
            if node is None:
                break
            out.append(node)
            if node.getRole() in WINDOW_ROLES:
                break
        except Exception:
            break
    return out


def tab_to(listener, predicate, limit=200):
    """Tabs until the focus is on an object for which `predicate` holds (answered), or comes round."""
    first = None
    node = listener.current()
    for _ in range(limit):
        try:
            stop = Stop(node) if node is not None else None
        except LookupError:
            stop = None
        if stop is not None:
            try:
                if predicate(stop):
                    return stop
            except Exception:
                pass
            if first is None:
                first = stop.key
            elif stop.key == first:
                return None
        node = listener.press("Tab")
        if node is None:
            return None
    return None


SECTIONS = (("ctrl+1", "Observar"), ("ctrl+2", "Eventos"), ("ctrl+3", "Aprendizado"), ("ctrl+4", "Estação"))


def section_shortcuts(app, listener, args, faults):
    """Ctrl+1 … Ctrl+4, pressed with the focus on the header's tabs: each moves the focus into its
    section's screen, inside a pane named after the section (what a screen reader says as the
    focus comes in)."""
    for keys, name in SECTIONS:
        # From the header: the section tabs are one stop.
        if tab_to(listener, lambda stop: stop.role == pyatspi.ROLE_PAGE_TAB and stop.parent_key is not None
                  and stop.parent_key[1] == "Seções") is None:
            faults.append(f"Tab never reaches the header's section tabs to press {keys}")
            return
        node = listener.press(keys, timeout=args.settle + 2)
        if node is None:
            faults.append(f"{keys} ({name}): the focus stays where it was")
            continue
        try:
            landed = Stop(node)
        except LookupError:
            faults.append(f"{keys} ({name}): the focus went to an object that is gone")
            continue
        names = []
        for above in ancestors(node):
            try:
                names.append((above.getRole(), above.name or ""))
            except Exception:
                continue
        if landed.role == pyatspi.ROLE_PAGE_TAB:
            faults.append(f"{keys} ({name}): the focus stays on the header's tab {landed.name!r}")
        elif not any(n == name and role not in WINDOW_ROLES for role, n in names):
            faults.append(f"{keys} ({name}): the focus went to {landed.said()}, in no pane named {name!r}")
        else:
            print(f"{keys}: {name} > {landed.said()}")
        listener.pump(args.settle)


def notice_center(app, listener, args, faults):
    """The bell opens the notice center: a popup of its own named "Mensagens" that takes the focus,
    where each notice's remove button names the notice; Escape closes it and the focus is back on
    the bell. A notice is made first (an event marked with Ctrl+M) so the history is not empty."""
    key("ctrl+m")
    listener.pump(args.settle)
    bell = tab_to(listener, lambda stop: stop.role == pyatspi.ROLE_PUSH_BUTTON
                  and ("mensage" in stop.name.lower()))
    if bell is None:
        faults.append("Tab never reaches the notice center's bell")
        return
    node = listener.press("space", timeout=args.settle + 2)
    if node is None:
        faults.append("the notice center opens without taking the focus")
        return
    window = window_of(node)
    try:
        window_name = window.name if window is not None else ""
        window_role = window.getRole() if window is not None else None
    except Exception:
        window_name, window_role = "", None
    if window_name != "Mensagens" or window_role not in WINDOW_ROLES:
        faults.append(f"the notice center opens as {window_name!r} (a {window_role}), not as a window of its "
                      f"own named 'Mensagens'")
    screen(app, listener, "mensagens", args, faults)
    removes = [n for _, n in walk(window) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON
               and (n.name or "").startswith("Apagar")] if window is not None else []
    names = [n.name for n in removes]
    if not removes:
        faults.append("the notice center shows no notice to remove after a mark")
    for name in names:
        if name.strip() in ("Apagar do histórico", "Apagar"):
            faults.append(f"the notice center's remove button {name!r} does not name its notice")
    if len(set(names)) != len(names):
        faults.append(f"the notice center's remove buttons share names: {names}")
    back = listener.press("Escape", timeout=args.settle + 2)
    try:
        if back is None or "mensage" not in (back.name or "").lower():
            faults.append("Escape does not bring the focus back to the bell")
    except Exception:
        faults.append("Escape does not bring the focus back to the bell")
    listener.pump(args.settle)


def said_since(listener, seen):
    """The notifications shown since the first `seen` of them, joined."""
    return " | ".join(listener.notifications[seen:])


def draw_area_by_keys(app, listener, args, faults):
    """The region editor from the keyboard alone: "Nova área", then on the picture Space marks a
    corner where the keyboard's point is, the arrows move that point, Return closes the area; each step
    is said as a notification. Escape drops the drawing and Escape again leaves the editor, so that
    nothing is saved on the engine."""
    if not reach(listener, app, "Áreas", faults, "open the region editor to draw by keys"):
        return
    listener.pump(args.settle)
    if not reach(listener, app, "Nova área", faults, "start drawing an area by keys"):
        return
    listener.pump(1.0)
    focus = listener.current()
    try:
        focused = Stop(focus) if focus is not None else None
    except LookupError:
        focused = None
    if focused is None or focused.name != "Edição das regiões sobre a imagem":
        got = focused.said() if focused is not None else "nothing"
        faults.append(f"drawing by keys: after \"Nova área\" the focus is on {got}, not on the picture")
        return
    if not focused.description.startswith("Desenho de uma área nova"):
        faults.append(f"drawing by keys: the picture does not say its keys ({focused.description!r})")
    seen = len(listener.notifications)
    for pressed in ("space", "shift+Right", "shift+Right", "space", "shift+Down", "shift+Down", "space",
                    "shift+Left", "shift+Left", "space", "Return"):
        key(pressed)
        listener.pump(0.4)
    listener.pump(1.0)
    heard = said_since(listener, seen)
    with open(os.path.join(args.out, "desenho-teclado.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(listener.notifications[seen:]) + "\n")
    for expected in ("Canto 1 em x 50 %, y 50 %", "x 60 %, y 50 %", "Canto 4 em", "Polígono fechado (4 pontos)"):
        if expected not in heard:
            faults.append(f"drawing by keys: {expected!r} is never said (heard: {heard!r})")
    if shutil.which("import"):
        subprocess.run(["import", "-window", "root", os.path.join(args.out, "desenho-teclado.png")],
                       check=False)
    print(f"desenho-teclado: {len(listener.notifications) - seen} notifications")
    # The drawing goes, then the editor (nothing else was changed, so it asks nothing).
    key("Escape")
    listener.pump(0.5)
    key("Escape")
    listener.pump(args.settle)
    focus_main_window(args.app)


def memory_screen(app, listener, args, faults):
    """"Aprendizado" and its sheet "Nova regra nesta cena": every field of the sheet is read with its
    label; the sheet is left with Escape, creating nothing."""
    reach(listener, app, "Aprendizado", faults, "reach Aprendizado")
    screen(app, listener, "aprendizado", args, faults)
    if not reach(listener, app, "Nova regra…", faults, "open the new rule sheet"):
        return
    listener.pump(args.settle)
    stops = screen(app, listener, "nova-regra", args, faults)
    # A picker is read by its choice; its label is the one tied to it.
    names = [stop.name for stop in stops] + [stop.label for stop in stops if stop.label]
    for expected in ("Tipo", "Rótulo", "x, fração da largura da imagem, de 0 a 1",
                     "y, fração da altura da imagem, de 0 a 1", "raio, fração da imagem, de 0 a 0,5"):
        if expected not in names:
            faults.append(f"nova-regra: no Tab stop is named {expected!r} (stops: {names!r})")
    key("Escape")
    listener.pump(args.settle)
    focus_main_window(args.app)


def focus_main_window(name):
    """Gives the keyboard to the largest shown window of the application's class."""
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class", name],
                           capture_output=True, text=True, timeout=60).stdout.split()
    sizes = []
    for window in found:
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                  capture_output=True, text=True, timeout=10).stdout
        fields = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        sizes.append((int(fields.get("WIDTH", 0)) * int(fields.get("HEIGHT", 0)), window))
    if sizes:
        subprocess.run(["xdotool", "windowfocus", "--sync", max(sizes)[1]], check=False, timeout=30)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default="accessibility-walk", help="folder for the trees and pictures")
    parser.add_argument("--app", default="orvane", help="the application's name on the bus")
    parser.add_argument("--settle", type=float, default=3.0, help="seconds to let a screen load")
    parser.add_argument("--limit", type=int, default=150, help="most Tab presses on one screen")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    app = application(args.app, 60)
    listener = Listener()
    faults = []

    # The main window takes the keyboard (there may be no window manager to give it).
    focus_main_window(args.app)
    listener.pump(args.settle)
    if listener.current() is None:
        listener.press("Tab")

    reach(listener, app, "Observar", faults, "reach Observar")
    screen(app, listener, "observar", args, faults)
    source_picker_keys(app, listener, faults)

    # The region editor over the live picture, left with its "Cancelar".
    if reach(listener, app, "Áreas", faults, "open the region editor"):
        screen(app, listener, "editor-regioes", args, faults)
        reach(listener, app, "Cancelar", faults, "leave the region editor")
        listener.pump(args.settle)
        focus_main_window(args.app)

    camera_wizard(app, listener, args, faults)

    reach(listener, app, "Eventos", faults, "reach Eventos")
    screen(app, listener, "eventos", args, faults)
    # A review: the arrow chooses a row of the catalogue, Enter opens its review.
    if reach(listener, app, "Eventos", faults, "open a review", roles={pyatspi.ROLE_TABLE},
             keys=("Down", "Return")):
        screen(app, listener, "revisao", args, faults)
        reach(listener, app, "Voltar para Eventos", faults, "leave the review")

    memory_screen(app, listener, args, faults)
    station(app, listener, args, faults)

    reach(listener, app, "Observar", faults, "go back to Observar to draw an area")
    draw_area_by_keys(app, listener, args, faults)

    settings(app, listener, args, faults)
    settings_tab_stays(app, listener, args, faults)
    profile_editor_refusal(app, listener, args, faults)

    focus_main_window(args.app)
    listener.pump(args.settle)
    section_shortcuts(app, listener, args, faults)
    notice_center(app, listener, args, faults)

    listener.pump(0.5)
    with open(os.path.join(args.out, "notifications.txt"), "w", encoding="utf-8") as f:
        f.write("".join(text + "\n" for text in listener.notifications))
    for fault in dict.fromkeys(faults):
        print("FAULT:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
