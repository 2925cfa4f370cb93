#!/usr/bin/python3
"""Reads the shown card of a running Perchlight from the desktop's
accessibility bus, the way a screen reader does, and checks it.

    accessibility_tree.py CARD [EXPECTATION...]

CARD is the card's accessible name ("Reminders", "AI Usage", ...), or "-"
for the app's whole shown tree (the minimised corner hides the card). Each
EXPECTATION is one of
    name=TEXT              an element of the card is named TEXT
    name~TEXT              an element's name contains TEXT
    help:NAME=TEXT         the element named NAME has the description TEXT
    help:NAME~TEXT         ... a description that contains TEXT
    value:NAME=NUMBER      the element named NAME has the numeric value NUMBER
    action:NAME=ACTION     the element named NAME offers ACTION
    do:NAME=ACTION         invokes ACTION on the element named NAME (then waits)
    focused:NAME           the element named NAME has the keyboard focus
    hidden:TEXT            no shown element is named TEXT
and are checked in order. A NAME ending in "~" matches the first element
whose name contains the rest; "help:NAME~~TEXT" matches both by containing. Prints the card's tree, then one line per failed
expectation; exits 1 when any failed.
"""
import sys
import time

import pyatspi


def app_named(name, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name.lower() == name.lower():
                return app
        time.sleep(0.2)
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node, depth
    for index in range(node.childCount):
        yield from walk(node.getChildAtIndex(index), depth + 1)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def find_card(app, card, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        for node, _ in walk(app):
            if node.name == card and showing(node):
                return node
        time.sleep(0.2)
    return None


def actions_of(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(index) for index in range(action.nActions)]


def elements(card):
    found = []
    for node, depth in walk(card):
        if not showing(node):
            continue
        found.append({
            "node": node,
            "depth": depth,
            "role": node.getRoleName(),
            "name": node.name or "",
            "help": node.description or "",
            "actions": actions_of(node),
        })
    return found


def print_tree(items):
    for item in items:
        line = "  " * item["depth"] + f"[{item['role']}] {item['name']!r}"
        if item["help"]:
            line += f" help={item['help']!r}"
        if item["actions"]:
            line += f" actions={item['actions']}"
        print(line)


def named(items, name):
    if name.endswith("~"):
        return [item for item in items if name[:-1] in item["name"]]
    return [item for item in items if item["name"] == name]


def check(card_node, expectation):
    items = elements(card_node)
    if expectation.startswith("focused:"):
        name = expectation[len("focused:"):]
        matches = named(items, name)
        if not matches:
            return f"no element named {name!r}"
        state = matches[0]["node"].getState()
        return None if state.contains(pyatspi.STATE_FOCUSED) else f"{name!r} does not have the focus"
    if expectation.startswith("hidden:"):
        name = expectation[len("hidden:"):]
        return f"{name!r} is shown" if named(items, name) else None
    if expectation.startswith(("help:", "action:", "do:", "value:")):
        kind, rest = expectation.split(":", 1)
        if "~~" in rest:  # a name and a text that each contain what is given
            name, wanted = rest.split("~~", 1)
            name, separator = name + "~", "~"
        else:
            for separator in ("=", "~"):
                if separator in rest:
                    name, wanted = rest.split(separator, 1)
                    break
            else:
                return f"unreadable expectation {expectation!r}"
        matches = named(items, name)
        if not matches:
            return f"no element named {name!r}"
        item = matches[0]
        if kind == "value":
            try:
                value = item["node"].queryValue().currentValue
            except NotImplementedError:
                return f"{name!r} has no value"
            return None if abs(value - float(wanted)) < 1e-6 else f"{name!r} has the value {value}, not {wanted}"
        if kind == "help":
            ok = item["help"] == wanted if separator == "=" else wanted in item["help"]
            return None if ok else f"{name!r} has the help {item['help']!r}, not {wanted!r}"
        if kind == "action":
            return None if wanted in item["actions"] else f"{name!r} offers {item['actions']}, not {wanted!r}"
        if wanted not in item["actions"]:
            return f"{name!r} offers {item['actions']}, not {wanted!r}"
        action = item["node"].queryAction()
        action.doAction(item["actions"].index(wanted))
        time.sleep(0.6)
        return None
    if expectation.startswith("name="):
        wanted = expectation[len("name="):]
        return None if any(item["name"] == wanted for item in items) else f"no element named {wanted!r}"
    if expectation.startswith("name~"):
        wanted = expectation[len("name~"):]
        return None if any(wanted in item["name"] for item in items) else f"no element name contains {wanted!r}"
    return f"unreadable expectation {expectation!r}"


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    card = sys.argv[1]
    app = app_named("perchlight")
    if app is None:
        print("the app is not on the accessibility bus")
        return 1
    card_node = app if card == "-" else find_card(app, card)
    if card_node is None:
        print(f"no shown element named {card!r}; the app's tree:")
        print_tree(elements(app))
        return 1
    items = elements(card_node)
    print_tree(items)
    # A screen reader reads names and descriptions as they are: markup in
    # them (a rich-text tooltip taken as the description) is read out.
    failures = [f"{item['name']!r} reads markup: {text!r}" for item in items
                for text in (item["name"], item["help"]) if text.lstrip().startswith("<") and "</" in text]
    failures += [failure for failure in (check(card_node, e) for e in sys.argv[2:]) if failure]
    for failure in failures:
        print("FAIL", card + ":", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
