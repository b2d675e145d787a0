#!/usr/bin/python3
"""Uses the installed program only as a screen reader does, through the
accessibility bus: reads its tree, puts a text into the source pane, presses
the encrypt button, reads the cipher back, opens the key dialog and closes the
program, whose stored window size is then read from its settings.

    screen_reader.py PROGRAM CIPHER_TOOL SETTINGS_DB
"""
import sqlite3
import struct
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

TITLE = "Тайнослов"
DEFAULT_KEY = "47rrKK26$$"
BUTTONS = ["Очистить все", "Очистить текущее", "Открыть", "Сохранить", "Шифровать",
           "Стоп", "Ключ", "О программе", "Выход"]
PANES = ["Исходный текст", "Шифрованный текст"]
STATUS = "Готов к работе"
# The start-up size, twips of the outer frame.
START_WIDTH, START_HEIGHT = 7220, 5000
# Texts of which one enciphers to printable characters only, so that its cipher
# reads back the same whatever a pane shows for control characters. Cyrillic
# letters and the key's characters differ in the high bit, so such texts abound.
CANDIDATES = ["ТайнаПереписки", "СекретноеСлово", "ПриветМир", "КлючОтСада", "ПисьмоДругу"]


class Failure(Exception):
    pass


def pump_events():
    # Events from the bus reach their listeners only while the main loop runs.
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(what, probe, timeout=20.0):
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        pump_events()
        try:
            found = probe()
            if found:
                return found
        except Exception as error:  # the bus answers with errors while things start
            last = error
        time.sleep(0.1)
    raise Failure(f"timed out waiting for {what}" + (f" (last error: {last})" if last else ""))


def code_page_text(data):
    # windows-1251 as the program reads it: 0x98, which Python's table lacks, is U+0098.
    return "".join("\u0098" if b == 0x98 else bytes([b]).decode("cp1251") for b in data)


def cipher_of(cipher_tool, text, key):
    result = subprocess.run([cipher_tool, key], input=text.encode("cp1251"),
                            capture_output=True, check=True)
    return code_page_text(result.stdout)


def printable(text):
    return all(ch >= " " and ch != "\x7f" and not "\x80" <= ch <= "\x9f" for ch in text)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "tainoslov":
            return app
    return None


def window(role, name):
    app = application()
    if app is None:
        return None
    for child in app:
        if child is not None and child.getRole() == role and child.name == name:
            if child.getState().contains(pyatspi.STATE_SHOWING):
                return child
    return None


def children(node):
    return [child for child in node if child is not None]


def descendant(node, role, name=None):
    return pyatspi.findDescendant(
        node, lambda a: a.getRole() == role and (name is None or a.name == name))


def named_child(node, name):
    return next(child for child in children(node) if child.name == name)


def press(node):
    actions = node.queryAction()
    for index in range(actions.nActions):
        if actions.getName(index) == "Press":
            actions.doAction(index)
            return
    raise Failure(f"{node.name!r} has no press action")


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_main_window(frame):
    named = {child.name: child for child in children(frame) if child.name}
    for name in BUTTONS:
        check(name in named and named[name].getRole() == pyatspi.ROLE_PUSH_BUTTON,
              f"no button named {name!r} in {sorted(named)}")
    for name in PANES:
        check(name in named, f"no pane named {name!r}")
        named[name].queryEditableText()  # raises NotImplementedError if it is not editable text
    check(STATUS in named and named[STATUS].getRole() == pyatspi.ROLE_LABEL,
          "no status line")
    nameless = [child.getRoleName() for child in children(frame)
                if not child.name and child.getRole() != pyatspi.ROLE_SEPARATOR]
    check(not nameless, f"nameless objects in the main window: {nameless}")
    print(f"main window: a frame named {TITLE!r} with {frame.childCount} children")


def check_cipher(frame, cipher_tool):
    plain = next((t for t in CANDIDATES
                  if printable(cipher_of(cipher_tool, t, DEFAULT_KEY))), None)
    check(plain is not None, "no candidate text enciphers to printable characters")
    expected = cipher_of(cipher_tool, plain, DEFAULT_KEY)
    source = named_child(frame, PANES[0])
    target = named_child(frame, PANES[1])
    source.queryEditableText().insertText(0, plain, len(plain))
    wait_for("the source pane to hold the text", lambda: text_of(source) == plain)
    press(descendant(frame, pyatspi.ROLE_PUSH_BUTTON, "Шифровать"))
    got = wait_for("the cipher in the encrypted pane", lambda: text_of(target))
    check(got == expected, f"the encrypted pane holds {got!r}, not {expected!r}")
    print(f"encrypted {plain!r} into {got!r}")


class EventsOf:
    """Records what the objects of one role announce while the key is shown."""

    KINDS = ("object:text-changed", "object:text-caret-moved",
             "object:property-change:accessible-value")

    def __init__(self, role):
        self.role = role
        self.heard = []
        pyatspi.Registry.registerEventListener(self.hear, *self.KINDS)

    def hear(self, event):
        try:
            if event.source.getRole() == self.role:
                self.heard.append((event.type, event.detail1, event.detail2, str(event.any_data)))
        except Exception as error:
            self.heard.append(("unreadable", 0, 0, str(error)))

    def stop(self):
        pump_events()
        pyatspi.Registry.deregisterEventListener(self.hear, *self.KINDS)
        return self.heard


def check_key_dialog(frame):
    # Cancel puts the key in force back into the field, an edit a screen reader hears.
    events = EventsOf(pyatspi.ROLE_PASSWORD_TEXT)
    press(descendant(frame, pyatspi.ROLE_PUSH_BUTTON, "Ключ"))
    dialog = wait_for("the key dialog", lambda: window(pyatspi.ROLE_DIALOG, "Ключ"))
    field = descendant(dialog, pyatspi.ROLE_PASSWORD_TEXT)
    check(field is not None, "the key dialog has no password field")
    check(field.name == "Ключ", f"the key field is named {field.name!r}")
    text = field.queryText()
    check(text.characterCount == 0, f"the key field tells {text.characterCount} characters")
    check(text.getText(0, -1) == "", "the key field tells its text")
    check(text.caretOffset == 0, f"the key field's caret stands at {text.caretOffset}")
    for node in [dialog] + list(pyatspi.findAllDescendants(dialog, lambda a: True)):
        for said in (node.name, node.description):
            check(DEFAULT_KEY not in said, f"{node.getRoleName()} tells the key")
    press(descendant(dialog, pyatspi.ROLE_PUSH_BUTTON, "Отмена"))
    wait_for("the key dialog to close", lambda: window(pyatspi.ROLE_DIALOG, "Ключ") is None)
    time.sleep(0.5)
    heard = events.stop()
    check(not heard, f"the key field announced {heard}")
    print("key dialog: the field tells neither the key nor its length")


def stored_size(settings_db):
    with sqlite3.connect(settings_db) as db:
        rows = dict(db.execute(
            "SELECT name, data FROM hive_values WHERE name IN ('MeWidth', 'MeHeight')"))
    return tuple(struct.unpack("<i", rows[name])[0] if name in rows else None
                 for name in ("MeWidth", "MeHeight"))


def main():
    program, cipher_tool, settings_db = sys.argv[1:4]
    process = subprocess.Popen([program])
    try:
        frame = wait_for("the main window on the accessibility bus",
                         lambda: window(pyatspi.ROLE_FRAME, TITLE))
        check_main_window(frame)
        check_cipher(frame, cipher_tool)
        check_key_dialog(frame)
        press(descendant(frame, pyatspi.ROLE_PUSH_BUTTON, "Выход"))
        check(process.wait(timeout=20) == 0, "the program did not end cleanly")
    except (Failure, NotImplementedError, StopIteration, subprocess.TimeoutExpired) as error:
        print(f"FAILED: {error}", file=sys.stderr)
        process.kill()
        return 1
    size = stored_size(settings_db)
    if size != (START_WIDTH, START_HEIGHT):
        print(f"FAILED: stored size {size}, not {(START_WIDTH, START_HEIGHT)}", file=sys.stderr)
        return 1
    print(f"shut-down stored the size {size[0]} x {size[1]} twips")
    return 0


if __name__ == "__main__":
    sys.exit(main())
