#!/usr/bin/python3
"""Reads the real Tunemark's accessible tree over AT-SPI, as a screen reader
does, and listens for its description changes.

  atspi_read.py tree                 prints every object: role, name, description,
                                     [checkable, checked] where it has those states
  atspi_read.py wait NAME TEXT SECS  waits until the object NAME's description
                                     contains TEXT, having heard the change as an
                                     AT-SPI event (object:property-change:
                                     accessible-description); exit 0 when so

Runs on the session bus of dbus-run-session, the program started with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
"""
import sys
import time

import pyatspi
from gi.repository import GLib


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name.lower().startswith("tunemark"):
            return app
    return None


def walk(node, depth=0):
    yield depth, node
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def find(name):
    app = program()
    if app is None:
        return None
    for _, node in walk(app):
        if node.name == name:
            return node
    return None


def tree():
    app = program()
    if app is None:
        print("no tunemark on the accessibility bus")
        return 1
    for depth, node in walk(app):
        # The on/off states a screen reader says after the name.
        states = node.getState()
        marks = [name for name, state in (("checkable", pyatspi.STATE_CHECKABLE), ("checked", pyatspi.STATE_CHECKED))
                 if states.contains(state)]
        print("%s%s %r: %r%s" % ("  " * depth, node.getRoleName(), node.name, node.description,
                                 " [%s]" % ", ".join(marks) if marks else ""))
    return 0


def wait(name, text, seconds):
    heard = []

    def changed(event):
        if event.source is not None and event.source.name == name and text in (event.source.description or ""):
            heard.append(event.source.description)
            pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(changed, "object:property-change:accessible-description")
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()
    if heard:
        print("heard %s: %s" % (name, heard[0]))
        return 0
    node = find(name)
    print("no event for %s; its description is %r" % (name, node.description if node else None))
    return 1


if __name__ == "__main__":
    if sys.argv[1] == "tree":
        sys.exit(tree())
    sys.exit(wait(sys.argv[2], sys.argv[3], float(sys.argv[4])))
