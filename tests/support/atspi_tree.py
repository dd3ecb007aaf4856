#!/usr/bin/python3
# Prints the accessibility tree of one process, as a screen reader reads it over AT-SPI: one JSON object
# per line with the object's depth, role, name, description and states, top-level windows first.
# usage: atspi_tree.py PID
import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

LIMIT = 20000


def walk(node, depth, out):
    if len(out) >= LIMIT:
        return
    states = node.get_state_set()
    out.append({
        "depth": depth,
        "role": node.get_role_name(),
        "name": node.get_name() or "",
        "description": node.get_description() or "",
        "states": sorted(Atspi.StateType(s).value_nick for s in states.get_states()),
    })
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, out)


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def main():
    pid = int(sys.argv[1])
    # The program joins the bus a moment after the bus has started.
    deadline = time.monotonic() + 30
    app = application(pid)
    while app is None and time.monotonic() < deadline:
        time.sleep(0.2)
        app = application(pid)
    if app is None:
        print("no application of process %d on the accessibility bus" % pid, file=sys.stderr)
        return 1
    out = []
    for w in range(app.get_child_count()):
        window = app.get_child_at_index(w)
        if window is not None:
            walk(window, 0, out)
    for line in out:
        print(json.dumps(line))
    return 0


sys.exit(main())
