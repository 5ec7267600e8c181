# What the build checks share: their argument count, the PE reader from
# tools/, and the report at the end.
import os
import sys

sys.dont_write_bytecode = True


def arguments(argv, count, usage):
    """argv[1:] when it holds `count` arguments; else prints the usage and exits 2."""
    if len(argv) != count + 1:
        print(usage, file=sys.stderr)
        sys.exit(2)
    return argv[1:]


def pe_resources(tools_dir):
    """The PE reader of tools/pe_resources.py."""
    sys.path.insert(0, os.path.abspath(tools_dir))
    import pe_resources as module
    return module


def report(problems, what, success):
    """Prints every problem and a verdict; the exit code: 1 with problems, else 0."""
    for problem in problems:
        print(problem)
    if problems:
        print(f"FAILED: {len(problems)} problems {what}")
        return 1
    print(success)
    return 0
