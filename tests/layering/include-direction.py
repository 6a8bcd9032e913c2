#!/usr/bin/env python3
"""Dependencies between the application's folders run one way.

The features the explorer window presents (the disk-space views, the portrait) and the layers
under it (the drawing of maps, texts, services) are made for the explorer, not of it: no file of
theirs may reach an explorer or window header, directly or through the headers it includes. The
drawing layer is shared by the map view, the portrait and the panels, so it reaches none of them
either. Prints each chain that breaks a rule and exits 1.
"""
import re
import sys
from pathlib import Path

# Folder of AppFeature -> folders of AppFeature its files must never reach.
RULES = {
    "DiskSpace": ["Explorer", "Window", "Panels", "Map", "Demo"],
    "Portrait": ["Explorer", "Window", "Panels", "Map", "Demo"],
    "Drawing": ["Explorer", "Window", "Panels", "Map", "DiskSpace", "Portrait", "Help", "Settings", "Demo"],
    "Text": ["Explorer", "Window", "Panels", "Map", "Drawing", "DiskSpace", "Portrait", "Demo"],
    "Services": ["Explorer", "Window", "Panels", "Map", "Drawing", "DiskSpace", "Portrait", "Demo"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def includes(root, path, cache):
    if path not in cache:
        found = []
        for name in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            for candidate in (root / name, path.parent / name):
                if candidate.is_file():
                    found.append(candidate.resolve())
                    break
        cache[path] = found
    return cache[path]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]).resolve()
    cache = {}
    broken = 0
    for folder, forbidden in RULES.items():
        banned = [root / "AppFeature" / name for name in forbidden]
        for source in sorted((root / "AppFeature" / folder).glob("*.[ch]pp")):
            start = source.resolve()
            seen = {start: None}
            queue = [start]
            while queue:
                current = queue.pop(0)
                if any(current.is_relative_to(folder_) for folder_ in banned):
                    chain = []
                    while current is not None:
                        chain.append(str(current.relative_to(root)))
                        current = seen[current]
                    print(" <- ".join(chain), file=sys.stderr)
                    broken += 1
                    break
                for child in includes(root, current, cache):
                    if child not in seen:
                        seen[child] = current
                        queue.append(child)
    if broken:
        print(f"{broken} file(s) reach a folder they must not depend on", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
