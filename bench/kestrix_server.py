#!/usr/bin/env python3
"""A small stand-in for a local Kestrix session, for the cost scripts: one
Codex agent answering the socket protocol (one JSON line asked, one JSON
line answered, per connection) until it is stopped. Its state (idle,
working, blocked or done) is read from STATE_FILE at each request, so a
script changes it by writing the file; "working" while the file is missing.

    bench/kestrix_server.py SOCKET_PATH STATE_FILE
"""
import json
import os
import socket
import sys

path, state_file = sys.argv[1], sys.argv[2]


def agent():
    try:
        with open(state_file) as f:
            state = f.read().strip() or "working"
    except OSError:
        state = "working"
    return {
        "pane_id": "%1", "terminal_id": "T1", "workspace_id": "ws", "tab_id": "1",
        "agent": "codex", "agent_status": state, "revision": 1, "state_change_seq": 1,
        "interactive_ready": state != "working", "cwd": "/home/bench/project",
    }

SCREEN = "Reading the tests\u2026\nRunning 51 tests\n\n  esc to interrupt"


def answer(method, params):
    if method == "ping":
        return {"version": "0.9.3", "protocol": 22}
    if method == "agent.list":
        return {"agents": [agent()]}
    if method == "workspace.list":
        return {"workspaces": [{"workspace_id": "ws", "label": "bench"}]}
    if method == "agent.get":
        return {"agent": agent()}
    if method == "pane.process_info":
        return {"process_info": {"pane_id": params.get("pane_id"), "foreground_process_group_id": 900,
                                 "shell_pid": 800}}
    if method == "agent.read":
        return {"read": {"pane_id": params.get("target"), "text": SCREEN, "revision": 1, "truncated": False,
                         "metadata_verified": params.get("format") == "ansi"}}
    return None


def serve(connection):
    data = b""
    while b"\n" not in data:
        chunk = connection.recv(65536)
        if not chunk:
            return  # a peer lookup connects without asking anything
        data += chunk
    request = json.loads(data.split(b"\n", 1)[0])
    result = answer(request.get("method"), request.get("params") or {})
    reply = {"id": request.get("id")}
    if result is None:
        reply["error"] = {"code": "unknown_method", "message": "Unknown method."}
    else:
        reply["result"] = result
    connection.sendall((json.dumps(reply) + "\n").encode())


os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
if os.path.exists(path):
    os.unlink(path)
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
os.chmod(path, 0o600)
server.listen(8)
while True:
    connection, _ = server.accept()
    with connection:
        try:
            serve(connection)
        except (OSError, ValueError):
            pass
