#!/usr/bin/env python3
"""Checks every include of every source file under src/ against the layers.

Each file belongs to a unit (main, chart, screenlib, console, the platform's
own files, or one of its folders terminal/, posix/, printers/, virtual/), and a
unit may include only the units it is allowed to (ALLOWED below): no include
climbs a layer, and none crosses between the platform's folders. Every form
counts: quoted and angle-bracket includes, resolved as the compiler resolves
them (a quoted one first beside the including file, then from src/), relative
paths (../../posix/...) included. Includes that resolve outside src/ are the
system's. Prints each include that breaks the rule and exits 1; usage:
    include_layers.py [SOURCE_TREE]   (default: the tree this script is in)
"""
import os
import re
import sys

# unit: the units its files may include (itself always).
ALLOWED = {
    "platform": {"platform"},
    "platform/terminal": {"platform"},
    "platform/posix": {"platform"},
    "platform/printers": {"platform"},
    "platform/virtual": {"platform"},
    "console": {"platform"},
    "screenlib": {"console", "platform"},
    "screen_library": {"screenlib", "console", "platform"},
    "chart": set(),
    "main": {"chart", "screenlib", "console", "platform", "platform/terminal",
             "platform/posix", "platform/printers"},
}
PLATFORM_FOLDERS = ("terminal", "posix", "printers", "virtual")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def unit_of(relative):
    """The unit of a path relative to src/, or None outside every unit."""
    parts = relative.split("/")
    if parts[0] == "platform" and len(parts) > 2 and parts[1] in PLATFORM_FOLDERS:
        return "platform/" + parts[1]
    return parts[0] if parts[0] in ALLOWED and len(parts) > 1 else None


def resolve(src, including, form, name):
    """The file an include names, as a path relative to src/; None for the system's."""
    places = []
    if form == '"':
        places.append(os.path.dirname(including))
    places.append(src)
    for place in places:
        path = os.path.realpath(os.path.join(place, name))
        if os.path.isfile(path):
            relative = os.path.relpath(path, src)
            return None if relative.startswith("..") else relative
    return None


def crossings(tree):
    src = os.path.realpath(os.path.join(tree, "src"))
    if not os.path.isdir(src):
        return ["include_layers: no folder " + src]
    found = []
    for top, _, files in sorted(os.walk(src)):
        for file in sorted(files):
            if not file.endswith((".h", ".cpp")):
                continue
            path = os.path.join(top, file)
            relative = os.path.relpath(path, src)
            unit = unit_of(relative)
            if unit is None:
                found.append(f"src/{relative}: in no unit of the layers (add it to ALLOWED)")
                continue
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = resolve(src, path, match.group(1), match.group(2))
                    if target is None:
                        continue
                    target_unit = unit_of(target)
                    if target_unit == unit or target_unit in ALLOWED[unit]:
                        continue
                    found.append(f"src/{relative}:{number}: {line.strip()} reaches src/{target}"
                                 f" ({unit} may include only "
                                 f"{', '.join(sorted(ALLOWED[unit] | {unit}))})")
    return found


def main():
    tree = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    found = crossings(tree)
    for line in found:
        print(line)
    if found:
        return 1
    print("include_layers: no include climbs a layer or crosses between the platform's folders")
    return 0


if __name__ == "__main__":
    sys.exit(main())
