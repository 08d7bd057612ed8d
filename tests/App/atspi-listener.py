#!/usr/bin/python3
# A screen reader's part in the application's end, without its speech: registers on the
# accessibility bus for the events a screen reader follows (the focus, states, names, children,
# windows) and, as one does, reads each focused object (its name, role, states and description),
# its parents up to the application (kept as met first) and its siblings. Prints "READY" once
# registered, one "FOCUS <role> <name>" line per focus event read (with " IN-DIALOG <name>" when
# a dialog stands among its parents; "FOCUSED ..." for the focused state that comes with it: one
# focus told is one "FOCUS" line), and one "WINDOW <role> <name> | <texts>" line per window made
# active, with the names of the labels inside it (what a reader says of a dialog as it comes);
# ends when its input closes or on SIGTERM.
import signal
import sys
import threading

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

EVENTS = [
    "focus:",
    "object:state-changed:focused",
    "object:state-changed:showing",
    "object:state-changed:selected",
    "object:children-changed",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:text-changed",
    "window:activate",
    "window:deactivate",
]


def read(obj):
    try:
        parts = [obj.get_role_name(), obj.get_name(), obj.get_description()]
        obj.get_state_set()
        # Kept from now on, as a reader keeps the parent it met an object with.
        obj.get_parent()
        return parts
    except GLib.Error:
        return None


def labels(obj, depth=0):
    """The names of the labels inside obj, in order."""
    found = []
    try:
        for i in range(min(obj.get_child_count(), 64)):
            child = obj.get_child_at_index(i)
            if child is None:
                continue
            if child.get_role() == Atspi.Role.LABEL and child.get_name():
                found.append(child.get_name())
            if depth < 6:
                found.extend(labels(child, depth + 1))
    except GLib.Error:
        pass
    return found


def on_event(event):
    source = event.source
    if source is None:
        return
    if event.type.startswith("window:activate"):
        parts = read(source)
        if parts is not None:
            print("WINDOW %s %s | %s" % (parts[0], parts[1], " ".join(labels(source))), flush=True)
        return
    focused = event.type.startswith("focus:") or (
        event.type.startswith("object:state-changed:focused") and event.detail1 == 1)
    if not focused:
        read(source)
        return
    parts = read(source)
    if parts is None:
        return
    # Where the object stands, as a reader says it: its parents, and the siblings around it.
    dialog = None
    try:
        parent = source.get_parent()
        depth = 0
        while parent is not None and depth < 64:
            around = read(parent)
            if dialog is None and around is not None and around[0] == "dialog":
                dialog = around[1]
            count = parent.get_child_count()
            for i in range(min(count, 32)):
                child = parent.get_child_at_index(i)
                if child is not None:
                    read(child)
            parent = parent.get_parent()
            depth += 1
    except GLib.Error:
        pass
    kind = "FOCUS" if event.type.startswith("focus:") else "FOCUSED"
    print("%s %s %s%s" % (kind, parts[0], parts[1], " IN-DIALOG " + dialog if dialog else ""), flush=True)


def main():
    listener = Atspi.EventListener.new(on_event)
    for name in EVENTS:
        listener.register(name)
    print("READY", flush=True)

    def stop(*_):
        Atspi.event_quit()

    signal.signal(signal.SIGTERM, stop)

    def watch_input():
        sys.stdin.read()
        GLib.idle_add(stop)

    threading.Thread(target=watch_input, daemon=True).start()
    Atspi.event_main()
    for name in EVENTS:
        listener.deregister(name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
