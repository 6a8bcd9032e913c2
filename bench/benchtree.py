"""The arguments every tree benchmark script takes, and the shared tree they measure."""
import argparse, os, subprocess, sys, time

here = os.path.dirname(os.path.abspath(__file__))


def tree_arguments():
    """TREE, --build, --runs and --make-tree; TREE is made with make-tree.py when it does not
    exist yet (a new folder on a local disk) and is returned as an absolute path."""
    parser = argparse.ArgumentParser()
    parser.add_argument("tree")
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "release"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--make-tree", default=os.path.join(here, "..", "..", "shared", "bench", "make-tree.py"))
    args = parser.parse_args()
    args.tree = os.path.abspath(args.tree)
    return args


def ensure_tree(args):
    if not os.path.isdir(args.tree):
        print(f"making the tree in {args.tree} …", flush=True)
        subprocess.run([sys.executable, args.make_tree, args.tree], check=True)


def built(args, *relative):
    """The path of a built program, or the end of the script when it is missing."""
    program = os.path.join(args.build, *relative)
    if not os.access(program, os.X_OK):
        sys.exit(f"build first: {program} is missing")
    return program


def timed(command):
    """Runs the command; its wall time and standard output, or the end of the script, saying
    why, when it fails."""
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"failed: {' '.join(command)}: {result.stderr.strip()}")
    return elapsed, result.stdout
