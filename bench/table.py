#!/usr/bin/env python3
"""Prints the goal table of bench/run.sh from the measurements of each corpus.

    table.py ROUNDS DIR...

Each DIR holds `times` (hostdisk_measure: round, command, wall seconds, CPU seconds, maximum
resident set size in KB, minor page faults) and `facts` (the corpus; instruction counts by
callgrind, of whole commands and their parts). A ratio is taken within
each round, so that both sides met the same machine load; min / median / max are over the
rounds, and a goal counts as met when the median meets it.
"""
import collections
import datetime
import os
import platform
import statistics
import sys
import textwrap


def read_times(path):
    runs = collections.defaultdict(dict)  # round -> command -> (wall, cpu, rss)
    for line in open(path):
        round_, name, wall, cpu, rss, faults = line.split("\t")
        runs[int(round_)][name] = (float(wall), float(cpu), int(rss), int(faults))
    return [runs[r] for r in sorted(runs)]


def read_facts(path):
    facts = {"profiles": collections.defaultdict(dict)}  # case -> part -> instructions
    for line in open(path):
        words = line.split()
        if words[0] == "corpus":
            facts.update(mix=words[1], bytes=int(words[2]), records=int(words[3]),
                         capacity=int(words[4]), per_file=int(words[5]))
        elif words[0] == "convert_record":
            facts[("convert_record", words[1])] = int(words[2])
        elif words[1] == "instructions":
            facts["profiles"][words[0]]["total"] = int(words[2])
        elif words[1] == "part":
            facts["profiles"][words[0]][words[2].replace("_", " ")] = int(words[3])
    return facts


WALL, CPU, RSS, FAULTS = 0, 1, 2, 3


def spread(values):
    return min(values), statistics.median(values), max(values)


def ms(seconds):
    return "%.2f ms" % (seconds * 1e3)


def machine():
    model = "unknown CPU"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return "%s, %d CPUs, Linux %s, load %.1f" % (model, os.cpu_count() or 0, platform.release(),
                                               os.getloadavg()[0])


def rows_of(directory):
    runs, facts = read_times(os.path.join(directory, "times")), read_facts(
        os.path.join(directory, "facts"))
    rows = []

    def median_of(name, what):
        return statistics.median(r[name][what] for r in runs)

    def ratio(case, ours, reference, label, what, goal, at_most=True, peer=False):
        values = []
        for r in runs:
            shell = r["shell"][what] if peer else 0.0
            a, b = r[ours][what], r[reference][what] - shell
            values.append(b / a if peer else a / b)
        ours_value = median_of(ours, what)
        reference_value = median_of(reference, what) - (
            median_of("shell", what) if peer else 0.0)
        rows.append((case, ms(ours_value), "%s %s" % (label, ms(reference_value)),
                     spread(values), goal, at_most))

    for image in ("d88", "imd"):
        name = image.upper()
        ratio("full diskette, one file, %s: CPU / floor CPU" % name, image, image + ".floor",
              "floor", CPU, 2.0)
        ratio("full diskette, one file, %s: wall / floor wall" % name, image, image + ".floor",
              "floor", WALL, 1.5)
    for peer, label in (("uconv", "uconv + tr + dd"), ("iconv", "iconv + dd"),
                        ("nkf", "nkf + dd")):
        ratio("peer pipeline %s: wall / ours (D88)" % label, "d88", "peer." + peer, peer, WALL, 5.0,
              at_most=False, peer=True)
    ratio("one-line run: CPU / C++ hello world CPU", "oneline", "hello", "hello", CPU, 1.5)
    total = facts["profiles"]["d88"]["total"]
    per_byte = total / facts["bytes"]
    rows.append(("whole run (D88): instructions / input byte", "{:,}".format(total),
                 "{:,} bytes".format(facts["bytes"]), (per_byte,) * 3, 15.0, True))
    for code in ("JEF", "KEIS"):
        count = facts[("convert_record", code)]
        per_byte = count / facts["bytes"]
        rows.append(("convert_record %s/K0: instructions / input byte" % code,
                     "{:,}".format(count), "{:,} bytes".format(facts["bytes"]),
                     (per_byte,) * 3, 8.0, True))
    ratio("300 small files: wall / floor wall", "many", "many.floor", "floor", WALL, 1.2)
    for name, label in (("utf8", "UTF-8"), ("sjis", "Shift-JIS")):
        ratio("extract of the full diskette, %s: CPU / list CPU" % label, "extract." + name,
              "list", "list", CPU, 2.0)
    rss = [r["d88"][RSS] for r in runs]
    rows.append(("peak RSS of the full run (D88), KB", "{:,} KB".format(
        int(statistics.median(rss))), "hello world {:,} KB".format(
        int(median_of("hello", RSS))), tuple(float(v) for v in spread(rss)),
        4608.0, True))
    facts["faults"] = {name: int(median_of(name, FAULTS)) for name in runs[0]}
    return facts, rows


def main():
    rounds, directories = int(sys.argv[1]), sys.argv[2:]
    now = datetime.datetime.now(datetime.timezone.utc)
    print()
    print("Goals of the whole-run benchmark, %s; %s" % (now.strftime("%Y-%m-%d %H:%M UTC"),
                                                      machine()))
    print("%d rounds, every command once a round; ratios within a round, min / median / max "
          "over the rounds;" % rounds)
    print("a goal is met when the median meets it. Peers: no syncs, their shell subtracted; their")
    print("dd cuts lines at 80 bytes (long lines, EUC-JP katakana), so there they do less work.")
    print()
    print("| corpus | case | ours | reference | min | median | max | goal | |")
    print("|---|---|---|---|---|---|---|---|---|")
    shares = []
    for directory in directories:
        facts, rows = rows_of(directory)
        for case, ours, reference, (low, mid, high), goal, at_most in rows:
            met = mid <= goal if at_most else mid >= goal
            number = "%.0f" if goal > 100 else "%.2f"
            print("| %s | %s | %s | %s | %s | %s | %s | %s %s | %s |" % (
                facts["mix"], case, ours, reference, number % low, number % mid,
                number % high, "<=" if at_most else ">=", number % goal,
                "met" if met else "NOT MET"))
        shares.append(facts)
    print()
    for facts in shares:
        print("corpus %s: %s bytes, %s records in one file (the diskette holds %s); "
              "300 files of %d lines" % (facts["mix"], "{:,}".format(facts["bytes"]),
                                         "{:,}".format(facts["records"]),
                                         "{:,}".format(facts["capacity"]),
                                         facts["per_file"]))
    print()
    print("Where the instructions go (callgrind, inclusive shares of each command's total; "
          "page faults: median of the rounds):")
    cases = [("d88", "full D88 run"), ("many", "300 small files"), ("oneline", "one-line run"), ("hello", "hello world"),
             ("list", "list"), ("extract.utf8", "extract UTF-8"),
             ("extract.sjis", "extract Shift-JIS")]
    for facts in shares:
        print("  corpus %s:" % facts["mix"])
        for name, label in cases:
            profile = dict(facts["profiles"][name])
            total = profile.pop("total")
            parts = ["%s %.1f %%" % (part, 100.0 * count / total)
                     for part, count in profile.items() if count]
            rest = total - sum(profile.values())
            line = "%-18s %12s instructions, %5d page faults" % (
                label + ":", "{:,}".format(total), facts["faults"][name])
            if parts:
                line += ": " + ", ".join(parts) + ", the rest %.1f %%" % (100.0 * rest / total)
            print(textwrap.fill(line, 100, initial_indent="    ", subsequent_indent=" " * 24))


if __name__ == "__main__":
    main()
