#!/usr/bin/python3
"""Plays one journey (or all) of the real ormivale on a virtual X server of its own:
run-journey.py ORMIVALE ORMIVALE-MCP IMAGES-FOLDER JOURNEY...

Each journey starts the program in a temporary home and checks what a person would see and what
ends up on disk. Screenshots go to IMAGES-FOLDER/JOURNEY/. The run gets a session bus, and so an
accessibility bus, of its own: the bus launcher finds its socket through DISPLAY and
XDG_RUNTIME_DIR, so both are set before the bus starts, and runs side by side never meet."""

import os
import shutil
import subprocess
import sys
import tempfile
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from journey import Accessibility, Display, Journey, JourneyFailed, JourneySkipped  # noqa: E402
import journeys  # noqa: E402

# The status that tells CTest a test was skipped (its SKIP_RETURN_CODE).
SKIPPED = 77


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
    if not os.environ.get("JOURNEY_DISPLAY"):
        return run_in_session()

    # The programs register with the accessibility registry as they start: it must run first.
    Accessibility.pids()
    failed, skipped = [], []
    for name in names:
        journey = Journey(name, program, mcp, images)
        passed = False
        try:
            journeys.JOURNEYS[name](journey)
            passed = True
            print(f"journey {name}: passed; screenshots in {journey.images}")
        except JourneySkipped as reason:
            passed = True
            skipped.append(name)
            print(f"journey {name}: skipped: {reason}")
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
    if failed:
        return 1
    return SKIPPED if len(skipped) == len(names) else 0


def run_in_session():
    """Runs this script again on a display and a session bus of its own."""
    session = shutil.which("dbus-run-session")
    if not session:
        print("dbus-run-session is missing (package dbus-daemon)", file=sys.stderr)
        return 2
    display = Display()
    runtime = tempfile.mkdtemp(prefix="ormivale-journeys-runtime-")
    try:
        env = {**os.environ, "DISPLAY": display.name, "JOURNEY_DISPLAY": display.name, "XDG_RUNTIME_DIR": runtime}
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        return subprocess.run([session, "--", sys.executable, os.path.abspath(__file__), *sys.argv[1:]],
                              env=env).returncode
    finally:
        display.close()
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
