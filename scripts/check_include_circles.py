#!/usr/bin/env python3
"""Fails when folders of the source tree include each other in a circle.

Each `#include "a/b/c.h"` line in a file under FOLDER makes FOLDER depend on a/b. A circle
(host/run -> host/capture -> host/run) means neither folder can be built, linked or
understood without the other, so each folder's CMake library would need the other's.

    check_include_circles.py [SOURCE_ROOT [FOLDER]]

FOLDER (default host) limits the check to circles through FOLDER and the folders under it.
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SKIPPED_TOP_FOLDERS = {"build", ".git", "node_modules"}


def folder_graph(root):
    graph = {}
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = [d for d in dirnames if d not in SKIPPED_TOP_FOLDERS and not d.startswith(".")]
        folder = os.path.relpath(dirpath, root)
        for name in filenames:
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match or "/" not in match.group(1):
                        continue
                    target = os.path.dirname(match.group(1))
                    if target != folder and os.path.isdir(os.path.join(root, target)):
                        graph.setdefault(folder, {}).setdefault(target, f"{os.path.relpath(path, root)}:{number}")
    return graph


def find_circle(graph, prefix):
    """Folders [a, b, ..., a] under `prefix` or reached from it that include each other in
    turn, or None."""
    for start in sorted(f for f in graph if f == prefix or f.startswith(prefix + "/")):
        # Breadth first from `start`, so the circle reported is a shortest one.
        came_from = {start: None}
        queue = [start]
        while queue:
            folder = queue.pop(0)
            for target in sorted(graph.get(folder, {})):
                if target == start:
                    circle = [folder]
                    while came_from[circle[-1]] is not None:
                        circle.append(came_from[circle[-1]])
                    return list(reversed(circle)) + [start]
                if target not in came_from:
                    came_from[target] = folder
                    queue.append(target)
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    prefix = sys.argv[2] if len(sys.argv) > 2 else "host"
    graph = folder_graph(os.path.abspath(root))
    circle = find_circle(graph, prefix)
    if circle is None:
        print(f"no include circles through {prefix}/")
        return 0
    print("include circle: " + " -> ".join(circle), file=sys.stderr)
    for a, b in zip(circle, circle[1:]):
        print(f"  {graph[a][b]} includes from {b}/", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
