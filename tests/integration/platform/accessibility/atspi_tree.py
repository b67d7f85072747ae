#!/usr/bin/env python3
"""Reads the accessibility tree of one application through AT-SPI, as a screen reader does.

  atspi_tree.py APP dump          prints the tree as JSON: role, name, description, states, children
  atspi_tree.py APP press NAME    runs the first action of the first object named NAME
  atspi_tree.py APP focus         prints the focused object and its window as JSON: name, role and
                                  extents on the screen (x, y, width, height)
"""
import json
import sys

import pyatspi


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    return None


def node(accessible, depth=0):
    states = accessible.getState().getStates()
    result = {
        "role": accessible.getRoleName(),
        "name": accessible.name or "",
        "description": accessible.description or "",
        "states": sorted(pyatspi.stateToString(s) for s in states),
        "children": [],
    }
    if depth < 40:
        for child in accessible:
            if child is not None:
                result["children"].append(node(child, depth + 1))
    return result


def find(accessible, name):
    if (accessible.name or "") == name:
        return accessible
    for child in accessible:
        if child is not None:
            found = find(child, name)
            if found is not None:
                return found
    return None


def focused(accessible):
    if accessible.getState().contains(pyatspi.STATE_FOCUSED):
        return accessible
    for child in accessible:
        if child is not None:
            found = focused(child)
            if found is not None:
                return found
    return None


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return {"name": accessible.name or "", "role": accessible.getRoleName(),
            "x": box.x, "y": box.y, "width": box.width, "height": box.height}


def main():
    app = application(sys.argv[1])
    if app is None:
        print("no application %s" % sys.argv[1], file=sys.stderr)
        return 2
    if sys.argv[2] == "dump":
        print(json.dumps(node(app)))
        return 0
    if sys.argv[2] == "focus":
        target = focused(app)
        if target is None:
            print("nothing has the focus", file=sys.stderr)
            return 3
        window = target
        while window.parent is not None and window.parent.getRoleName() != "application":
            window = window.parent
        print(json.dumps({"focused": extents(target), "window": extents(window)}))
        return 0
    if sys.argv[2] == "press":
        target = find(app, sys.argv[3])
        if target is None:
            print("nothing named %s" % sys.argv[3], file=sys.stderr)
            return 3
        action = target.queryAction()
        return 0 if action.nActions > 0 and action.doAction(0) else 4
    return 1


if __name__ == "__main__":
    sys.exit(main())
