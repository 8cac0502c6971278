"""Whole-process timing for the comparison scripts: warm runs in rounds of one run of each command."""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(argv):
    """Wall and processor (user + system) seconds of one run, and what it printed."""
    with tempfile.TemporaryFile() as out:
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        elapsed = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{argv[0]} failed with status {os.waitstatus_to_exitcode(status)}")
        out.seek(0)
        return elapsed, usage.ru_utime + usage.ru_stime, out.read().decode("utf-8", "replace")


def timed_rounds(tools, runs):
    """Runs each (name, argv) of `tools` once to warm the cache, then `runs` rounds of one run of each.
    Returns {name: {"wall": [...], "cpu": [...], "output": last output}}."""
    results = {name: {"wall": [], "cpu": [], "output": ""} for name, _ in tools}
    for _, argv in tools:
        run(argv)
    for _ in range(runs):
        for name, argv in tools:
            wall, cpu, output = run(argv)
            results[name]["wall"].append(wall)
            results[name]["cpu"].append(cpu)
            results[name]["output"] = output
    return results


def ratio(results, name, other, key):
    """The median of the rounds' ratios of `name` to `other` for `key` ("wall" or "cpu")."""
    return statistics.median(a / b for a, b in zip(results[name][key], results[other][key]))
