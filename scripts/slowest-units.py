#!/usr/bin/env python3
"""Lists the slowest translation units of a Ninja build and fails on any over a limit.

Reads the build's .ninja_log (format v5: start ms, end ms, mtime, output, hash per
line), keeps the latest entry of every object file and prints the slowest ones.
A unit that takes longer than the limit makes the build scale badly on small
machines: split it, or take it out of the unity batch.

    scripts/slowest-units.py build/asan [--count 20] [--limit 90]

Exit status: 0 when every unit is within the limit, 1 when one is not,
2 when the log cannot be read.
"""
import argparse
import os
import sys


def read_units(log_path):
    """Answers {object file: seconds} from the latest entry of each object."""
    units = {}
    with open(log_path, encoding="utf-8", errors="replace") as log:
        header = log.readline()
        if not header.startswith("# ninja log v"):
            raise ValueError(f"{log_path}: not a ninja log")
        for number, line in enumerate(log, start=2):
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 4:
                raise ValueError(f"{log_path}:{number}: expected 4 or more fields")
            start, end, output = int(fields[0]), int(fields[1]), fields[3]
            if output.endswith((".o", ".obj")):
                units[output] = (end - start) / 1000.0  # a later build replaces an earlier entry
    return units


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--count", type=int, default=20)
    parser.add_argument("--limit", type=float, default=90.0, help="seconds")
    args = parser.parse_args(argv)
    log_path = os.path.join(args.build_dir, ".ninja_log")
    try:
        units = read_units(log_path)
    except (OSError, ValueError) as error:
        print(f"slowest-units: {error}", file=sys.stderr)
        return 2
    slowest = sorted(units.items(), key=lambda item: (-item[1], item[0]))
    print(f"The {min(args.count, len(slowest))} slowest of {len(units)} translation units "
          f"({args.build_dir}):")
    for output, seconds in slowest[:args.count]:
        print(f"{seconds:8.1f} s  {output}")
    over = [(output, seconds) for output, seconds in slowest if seconds > args.limit]
    for output, seconds in over:
        print(f"error: {output} took {seconds:.1f} s, over the limit of {args.limit:g} s",
              file=sys.stderr)
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
