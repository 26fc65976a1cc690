#!/usr/bin/env python3
"""Ratios of a benchmark run against its anchors.

  benchmarks/ratios.py <anchor> [result.json ...]

Reads Google Benchmark JSON results (--benchmark_format=json or
--benchmark_out=...; several files are merged, so separate processes can be
combined) and prints, for every benchmark named <operation>/<subject>/<argument>,
the median CPU time of each subject divided by that of <anchor> on the same
operation and argument. With repetitions the medians are used, otherwise the
single times. A ratio below 1 means faster than the anchor.
"""
import json
import sys
from collections import defaultdict


def medians(paths):
    times = {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        repeated = any(b.get("aggregate_name") == "median" for b in data["benchmarks"])
        for b in data["benchmarks"]:
            if repeated and b.get("aggregate_name") != "median":
                continue
            name = b.get("run_name", b["name"])
            times[name] = b["cpu_time"]
    return times


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    anchor = sys.argv[1]
    table = defaultdict(dict)
    for name, cpu in medians(sys.argv[2:]).items():
        parts = name.split("/")
        if len(parts) < 3:
            continue
        operation, subject, argument = parts[0], parts[1], "/".join(parts[2:])
        table[(operation, argument)][subject] = cpu
    for (operation, argument), subjects in sorted(table.items()):
        base = subjects.get(anchor)
        if not base:
            continue
        for subject, cpu in sorted(subjects.items()):
            if subject != anchor:
                print(f"{operation}/{argument}: {subject} {cpu:.4g} / {anchor} {base:.4g} = {cpu / base:.2f}")


if __name__ == "__main__":
    main()
