#!/usr/bin/python3
# A small GTK 3 program for the drag-and-drop tests; prints "READY x y w h" (its window in root
# coordinates) once shown.
#   gtk_dnd.py target copy|move FOLDER   a drop target that copies or moves dropped files into FOLDER
#                                        and reports that action; prints "DROP <uri>..." per drop
#   gtk_dnd.py source uris URI...        a drag source offering text/uri-list
#   gtk_dnd.py source text TEXT          a drag source offering only plain text
#                                        (sources print "END" when a drag of theirs has ended)
import os
import shutil
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def report_when_shown(window):
    def report():
        gdk_window = window.get_window()
        if gdk_window is None or not window.get_mapped():
            return True
        _, x, y = gdk_window.get_origin()
        width, height = window.get_size()
        print(f"READY {x} {y} {width} {height}", flush=True)
        return False

    GLib.timeout_add(300, report)


def target(mode, folder):
    window = Gtk.Window(title="gtk drop target")
    window.set_default_size(240, 160)
    action = Gdk.DragAction.MOVE if mode == "move" else Gdk.DragAction.COPY
    window.drag_dest_set(0, [Gtk.TargetEntry.new("text/uri-list", 0, 0)],
                         Gdk.DragAction.COPY | Gdk.DragAction.MOVE)

    def motion(widget, context, x, y, time):
        Gdk.drag_status(context, action, time)
        return True

    def drop(widget, context, x, y, time):
        widget.drag_get_data(context, Gdk.Atom.intern("text/uri-list", False), time)
        return True

    def received(widget, context, x, y, data, info, time):
        uris = data.get_uris()
        for uri in uris:
            path = GLib.filename_from_uri(uri)[0]
            destination = os.path.join(folder, os.path.basename(path))
            if mode == "move":
                os.rename(path, destination)
            else:
                shutil.copy2(path, destination)
        print("DROP " + " ".join(uris), flush=True)
        Gtk.drag_finish(context, True, False, time)

    window.connect("drag-motion", motion)
    window.connect("drag-drop", drop)
    window.connect("drag-data-received", received)
    return window


def source(kind, items):
    window = Gtk.Window(title="gtk drag source")
    box = Gtk.EventBox()
    box.set_size_request(200, 120)
    window.add(box)
    targets = Gtk.TargetList.new([])
    if kind == "uris":
        targets.add_uri_targets(0)
    else:
        targets.add_text_targets(0)
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, None, Gdk.DragAction.COPY)
    box.drag_source_set_target_list(targets)

    def data_get(widget, context, data, info, time):
        if kind == "uris":
            data.set_uris(items)
        else:
            data.set_text(items[0], -1)

    box.connect("drag-data-get", data_get)
    box.connect("drag-end", lambda *args: print("END", flush=True))
    return window


def main():
    role = sys.argv[1]
    window = target(sys.argv[2], sys.argv[3]) if role == "target" else source(sys.argv[2], sys.argv[3:])
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    report_when_shown(window)
    Gtk.main()


main()
