#!/usr/bin/python3
"""Presses keys with xdotool and prints what a screen reader hears meanwhile over AT-SPI,
one event a line: "focus<TAB>name" for each object that takes the focus,
"checked<TAB>name<TAB>1 or 0" for each box ticked or cleared, and
"description<TAB>name<TAB>description" for each description that changes.

    heard.py KEY_OR_CLICK...
    heard.py --transcript PID KEY_OR_CLICK...

where "click:X,Y" clicks the left button at that point of the screen.

With --transcript the keys come one at a time, each announced by a line "key<TAB>KEY"; the
events name the object's role too ("focus<TAB>role<TAB>name"), "selected<TAB>name<TAB>1 or 0"
lines tell of selection changes, and after each key every object of program PID that holds
the focused state is listed as "focused<TAB>role<TAB>name".
"""
import subprocess
import sys

import pyatspi
from gi.repository import GLib

heard = []
transcript = len(sys.argv) > 2 and sys.argv[1] == "--transcript"
if transcript:
    pid = int(sys.argv[2])
    keys = sys.argv[3:]
else:
    keys = sys.argv[1:]


def name_of(source):
    try:
        return source.name
    except Exception:  # the object may be gone already
        return "(gone)"


def role_of(source):
    try:
        return source.getRoleName()
    except Exception:
        return "(gone)"


def on_focus(event):
    if event.detail1 != 1:
        return
    if transcript:
        heard.append(f"focus\t{role_of(event.source)}\t{name_of(event.source)}")
    else:
        heard.append(f"focus\t{name_of(event.source)}")


def on_checked(event):
    heard.append(f"checked\t{name_of(event.source)}\t{event.detail1}")


def on_selected(event):
    heard.append(f"selected\t{name_of(event.source)}\t{event.detail1}")


def on_description(event):
    try:
        description = event.source.description
    except Exception:
        description = "(gone)"
    heard.append(f"description\t{name_of(event.source)}\t{description}")


def act(what):
    if what.startswith("click:"):
        x, y = what[len("click:"):].split(",")
        subprocess.run(["xdotool", "mousemove", x, y, "click", "1"], check=True)
    else:
        subprocess.run(["xdotool", "key", what], check=True)


def press():
    for what in keys:
        act(what)
    return False


def focused_objects(node, found):
    try:
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            found.append(f"focused\t{role_of(node)}\t{name_of(node)}")
        children = list(node)
    except Exception:
        return
    for child in children:
        if child is not None:
            focused_objects(child, found)


def program():
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


pending = list(keys)


def next_key():
    if not pending:
        stop()
        return False
    what = pending.pop(0)
    heard.append(f"key\t{what}")
    act(what)
    GLib.timeout_add(700, list_focused)
    return False


def list_focused():
    app = program()
    if app is None:
        heard.append("focused\t(no program)")
    else:
        found = []
        focused_objects(app, found)
        heard.extend(found)
    GLib.idle_add(next_key)
    return False


def stop():
    pyatspi.Registry.stop()
    return False


pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
pyatspi.Registry.registerEventListener(on_checked, "object:state-changed:checked")
pyatspi.Registry.registerEventListener(on_description, "object:property-change:accessible-description")
if transcript:
    pyatspi.Registry.registerEventListener(on_selected, "object:state-changed:selected")
    GLib.timeout_add(500, next_key)
else:
    # Time for the registration to reach the program, then for its events to come.
    GLib.timeout_add(500, press)
    GLib.timeout_add(2000, stop)
pyatspi.Registry.start()
print("\n".join(heard))
