#!/usr/bin/python3
"""Plays one journey (or all) of the real ormivale on a virtual X server of its own:
run-journey.py ORMIVALE ORMIVALE-MCP IMAGES-FOLDER JOURNEY...

Each journey starts the program in a temporary home and checks what a person would see and what
ends up on disk. Screenshots go to IMAGES-FOLDER/JOURNEY/. The accessibility bus needs a session
bus: run it under dbus-run-session (CTest does)."""

import os
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from journey import Display, Journey, JourneyFailed  # noqa: E402
import journeys  # noqa: E402


def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    program, mcp, images = (os.path.abspath(argument) for argument in sys.argv[1:4])
    names = sys.argv[4:]
    if names == ["all"]:
        names = list(journeys.JOURNEYS)
    unknown = [name for name in names if name not in journeys.JOURNEYS]
    if unknown:
        print(f"no journey named {', '.join(unknown)}; there are {', '.join(journeys.JOURNEYS)}", file=sys.stderr)
        return 2
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("no session bus: run this under dbus-run-session", file=sys.stderr)
        return 2

    display = Display()
    failed = []
    try:
        for name in names:
            journey = Journey(name, program, mcp, images)
            passed = False
            try:
                journeys.JOURNEYS[name](journey)
                passed = True
                print(f"journey {name}: passed; screenshots in {journey.images}")
            except (JourneyFailed, Exception) as failure:  # noqa: B014 - any error fails the journey
                failed.append(name)
                journey.screenshot("failed")
                print(f"journey {name}: FAILED: {failure}", file=sys.stderr)
                if not isinstance(failure, JourneyFailed):
                    traceback.print_exc()
                for app in journey.running:
                    print(f"--- {app.label} {' '.join(app.arguments)}: standard error (last lines)", file=sys.stderr)
                    print("\n".join(app.stderr().splitlines()[-25:]), file=sys.stderr)
                print(f"screenshots in {journey.images}; files kept in {journey.root}", file=sys.stderr)
            finally:
                journey.close(keep=not passed)
    finally:
        display.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
