#!/usr/bin/env python3
"""Checks a window's --present-log: presentations at a display's rate, in order.

  bench/present_log_check.py PRESENT_LOG [TRACE] [--from SECONDS]

Prints the gaps between presentations (median, 95th and 99th percentile, largest), whether
the refresh numbers always rise, and the longest run of refreshes left out in a row. With
the same run's --trace, a refresh whose picture and DAC equal the one before it is no new
picture, and leaving it out is not counted. --from leaves the presentations before that
wall-clock time out of the gaps (the window's first moments). Exit status 0 when the median
gap is 13 to 18 ms, the 99th percentile at most 2.2 times the median, the numbers rising
and no two new pictures in a row left out; 1 otherwise; 2 bad input.

The numbers go down where the window stepped back to an earlier refresh (Alt+Left while
paused, rebuilt from power-on): such a step is counted and printed, not taken for a
presentation out of order, and nothing is counted as left out across it. A run that was
paused or stepped is no measure of the pacing, though: its gaps are the user's.
"""
import argparse
import statistics
import sys


def read_rows(path, columns, what):
    rows = []
    try:
        with open(path, encoding="ascii") as lines:
            for number, line in enumerate(lines, 1):
                fields = line.split()
                if len(fields) < columns:
                    raise ValueError(f"line {number} has {len(fields)} fields, not {columns}")
                rows.append(fields)
    except (OSError, ValueError, UnicodeDecodeError) as error:
        sys.exit(f"present_log_check: {what} {path}: {error}")
    if not rows:
        sys.exit(f"present_log_check: {what} {path} is empty")
    return rows


def percentile(sorted_values, share):
    return sorted_values[min(len(sorted_values) - 1, int(share * len(sorted_values)))]


def main():
    parser = argparse.ArgumentParser(description="Checks a window's --present-log.")
    parser.add_argument("present_log")
    parser.add_argument("trace", nargs="?")
    parser.add_argument("--from", dest="from_s", type=float, default=0.0)
    args = parser.parse_args()
    try:
        shown = [(int(t), int(n)) for t, n, *_ in read_rows(args.present_log, 2, "present log")]
    except ValueError as error:
        sys.exit(f"present_log_check: present log {args.present_log}: {error}")
    unchanged = set()
    if args.trace:
        previous = None
        for fields in read_rows(args.trace, 5, "trace"):
            picture = (fields[3], fields[4])
            if picture == previous:
                unchanged.add(int(fields[0]))
            previous = picture

    from_ns = int(args.from_s * 1e9)
    gaps = sorted((b[0] - a[0]) / 1e6 for a, b in zip(shown, shown[1:]) if a[0] >= from_ns)
    if not gaps:
        sys.exit("present_log_check: fewer than two presentations to compare")
    steps_back = sum(1 for a, b in zip(shown, shown[1:]) if b[1] < a[1])
    rising = all(b[1] != a[1] for a, b in zip(shown, shown[1:]))
    longest = 0
    for a, b in zip(shown, shown[1:]):
        left_out = sum(1 for n in range(a[1] + 1, b[1]) if n not in unchanged)
        longest = max(longest, left_out)
    median = statistics.median(gaps)
    p95, p99 = percentile(gaps, 0.95), percentile(gaps, 0.99)
    span_s = (shown[-1][0] - shown[0][0]) / 1e9
    print(f"presentations {len(shown)} over {span_s:.2f} s ({(len(shown) - 1) / span_s:.1f}/s), "
          f"refreshes {shown[0][1]}..{shown[-1][1]}")
    print(f"gaps from {args.from_s:g} s: median {median:.2f} ms, p95 {p95:.2f}, p99 {p99:.2f} "
          f"({p99 / median:.2f} x median), max {gaps[-1]:.2f}")
    print(f"refresh numbers always rising: {'yes' if rising else 'no'}"
          f"{f' (but for {steps_back} steps back)' if steps_back else ''}; most new pictures left out in a row: "
          f"{longest}")
    good = 13 <= median <= 18 and p99 <= 2.2 * median and rising and longest < 2
    print("pass" if good else "FAIL")
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
