#!/usr/bin/python3
"""A stand-in logind on a private bus, for the cost scripts: "answering"
serves the manager's session lookups, Inhibit and one active session;
"silent" takes the name and never reads a message, as a hung logind does.
Needs the python3-dbus and python3-gi packages (the system's python3).

    bench/fake_logind.py answering|silent BUS_ADDRESS
"""
import os
import sys
import time

import dbus
import dbus.service

mode, address = sys.argv[1], sys.argv[2]
NAME = "org.freedesktop.login1"
SESSION = "/org/freedesktop/login1/session/_31"

if mode == "silent":
    bus = dbus.bus.BusConnection(address)
    bus.request_name(NAME)
    print("ready", flush=True)
    while True:
        time.sleep(3600)

from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(address)


class Manager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="s", out_signature="o")
    def GetSession(self, _id):
        return dbus.ObjectPath(SESSION)

    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="u", out_signature="o")
    def GetSessionByPID(self, _pid):
        return dbus.ObjectPath(SESSION)

    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="ssss", out_signature="h")
    def Inhibit(self, _what, _who, _why, _mode):
        read_end, write_end = os.pipe()
        os.close(write_end)
        return dbus.types.UnixFd(read_end)


class Session(dbus.service.Object):
    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, _interface, _name):
        return dbus.Boolean(True)


name = dbus.service.BusName(NAME, bus)
manager = Manager(bus, "/org/freedesktop/login1")
session = Session(bus, SESSION)
print("ready", flush=True)
GLib.MainLoop().run()
