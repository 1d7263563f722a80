#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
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
                         capacity=int(words[4]), per_file=int(words[5]),
                         per_file_all=int(words[6]))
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
    rows = []  # case, ours, reference, (min, median, max), rounds, goal (or None), at most

    def median_of(name, what):
        return statistics.median(r[name][what] for r in runs)

    def row(case, ours, reference, values, goal, at_most=True):
        rows.append((case, ours, reference, spread(values), len(values), goal, at_most))

    def ratio(case, ours, reference, label, what, goal, at_most=True):
        row(case, ms(median_of(ours, what)), "%s %s" % (label, ms(median_of(reference, what))),
            [r[ours][what] / r[reference][what] for r in runs], goal, at_most)

    def counted(case, ours, reference, goal, per_byte=True):
        total = facts["profiles"][ours]["total"] if isinstance(ours, str) else ours
        value = total / facts["bytes"] if per_byte else total
        row(case, "{:,}".format(total),
            "{:,} bytes".format(facts["bytes"]) if per_byte else reference, [value], goal)

    builds = (("", "default build"), (".release", "Release"))
    for image in ("d88", "imd"):
        name = image.upper()
        for suffix, build in builds:
            ratio("full diskette, %s, %s: wall / physical floor wall" % (name, build),
                  image + suffix, image + ".physical", "floor", WALL, 1.5)
        for suffix, build in builds:
            ratio("full diskette, %s, %s: CPU / conversion floor CPU" % (name, build),
                  image + suffix, image + ".convert", "floor", CPU, 1.3)
    row("full diskette, D88: the syncs' share of our wall time (physical floor with and "
        "without its syncs)", ms(median_of("d88", WALL)), "syncs %s" % ms(
            median_of("d88.physical", WALL) - median_of("d88.unsynced", WALL)),
        [(r["d88.physical"][WALL] - r["d88.unsynced"][WALL]) / r["d88"][WALL] for r in runs],
        None)
    for suffix, build in builds:
        ratio("300 small files, %s: wall / the same bytes with two syncs wall" % build,
              "many" + suffix, "many.floor", "floor", WALL, 2.0)
    for suffix, build in builds:
        ratio("383 small files, %s: wall / the 300 files' floor wall" % build, "all" + suffix,
              "many.floor", "floor", WALL, 3.0)
    ratio("put of the 300 small files: CPU / hostdisk's CPU (default build)", "put", "many",
          "hostdisk", CPU, 1.1)
    ratio("put of the 300 small files: wall / hostdisk's wall (default build)", "put", "many",
          "hostdisk", WALL, 1.1)
    profiles = facts["profiles"]

    def put_per_file(n):  # what each file beyond the first 10 adds
        return (profiles["put.%d" % n]["total"] - profiles["put.10"]["total"]) / (n - 10)

    for n in (300, 383):
        row("put, the first %d of the 383 files: instructions a file / those from 10 to 100" % n,
            "{:,.0f}".format(put_per_file(n)), "100: {:,.0f}".format(put_per_file(100)),
            [put_per_file(n) / put_per_file(100)], 1.1)
    for suffix, build in builds:
        ratio("one-line run, %s: CPU / one-line conversion floor CPU" % build, "oneline" + suffix,
              "oneline.convert", "floor", CPU, 1.5)
    ratio("one-line run, default build: CPU / C hello world CPU", "oneline", "hello", "hello",
          CPU, None)
    for suffix, build in builds:
        counted("one-line run, %s: instructions" % build, "oneline" + suffix, "", 450000.0,
                per_byte=False)
    ratio("full diskette, D88, on a terminal (script): CPU / into a file CPU", "terminal",
          "terminal.file", "into a file", CPU, 1.03)
    profiles = facts["profiles"]

    def per_data_set(n):
        return (profiles["check.%d" % n]["total"] - profiles["check.0"]["total"]) / n

    row("check, 383 data sets: instructions a data set / those of 10", "{:,.0f}".format(
        per_data_set(383)), "10: {:,.0f}".format(per_data_set(10)),
        [per_data_set(383) / per_data_set(10)], 1.1)
    for suffix, build in builds:
        rss = [float(r["d88" + suffix][RSS]) for r in runs]
        row("peak RSS of the full run (D88), %s, KB" % build, "{:,} KB".format(
            int(statistics.median(rss))), "hello world {:,} KB".format(
            int(median_of("hello", RSS))), rss, 3584.0)
    peers = (("uconv", "uconv + tr + dd"), ("iconv", "iconv + dd"), ("nkf", "nkf + dd"))

    def peer_cpu(r, peer):
        return r["peer." + peer][CPU] - r["shell"][CPU]

    for peer, label in peers:
        row("peer pipeline %s, all its stages: CPU / ours (D88, default build)" % label,
            ms(median_of("d88", CPU)), "%s %s" % (peer, ms(statistics.median(
                peer_cpu(r, peer) for r in runs))),
            [peer_cpu(r, peer) / r["d88"][CPU] for r in runs], None)
    row("fastest peer pipeline: CPU / ours (D88, default build)", ms(median_of("d88", CPU)),
        "the fastest of the round", [min(peer_cpu(r, peer) for peer, _ in peers) / r["d88"][CPU]
                                     for r in runs], 6.0, at_most=False)
    total = profiles["d88.release"]["total"]
    row("whole run (D88), Release: instructions / input byte", "{:,}".format(total),
        "{:,} bytes".format(facts["bytes"]), [total / facts["bytes"]], 15.0)
    for code in ("JEF", "KEIS"):
        count = facts[("convert_record", code)]
        row("convert_record %s/K0: instructions / input byte" % code, "{:,}".format(count),
            "{:,} bytes".format(facts["bytes"]), [count / facts["bytes"]], 8.0)
    for name, label in (("utf8", "UTF-8"), ("sjis", "Shift-JIS")):
        ratio("extract of the full diskette, %s: CPU / list CPU" % label, "extract." + name,
              "list", "list", CPU, 2.0)
    for command in ("put", "list", "check", "extract"):
        ratio("full Diskette 1 (128-byte sectors) against full 2D (256), D88: %s wall / 2D's"
              % command, "d1." + command, "d2d." + command, "2D", WALL, 2.0)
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
    print("a goal is met when the median meets it. Instruction counts: one callgrind run. Peers: no")
    print("syncs, every stage of the pipeline counted, their shell subtracted; their dd cuts lines")
    print("at 80 bytes (long lines, EUC-JP katakana), so there they do less work.")
    print()
    print("| corpus | case | ours | reference | min | median | max | rounds | goal | |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    shares = []
    for directory in directories:
        facts, rows = rows_of(directory)
        for case, ours, reference, (low, mid, high), count, goal, at_most in rows:
            number = "%.0f" if mid > 100 else "%.2f"
            if goal is None:
                verdict, goal_text = "", ""
            else:
                met = mid <= goal if at_most else mid >= goal
                verdict = "met" if met else "NOT MET"
                goal_text = "%s %s" % ("<=" if at_most else ">=", number % goal)
            print("| %s | %s | %s | %s | %s | %s | %s | %d | %s | %s |" % (
                facts["mix"], case, ours, reference, number % low, number % mid,
                number % high, count, goal_text, verdict))
        shares.append(facts)
    print()
    for facts in shares:
        print("corpus %s: %s bytes, %s records in one file (the diskette holds %s); "
              "300 files of %d lines, 383 of %d" % (
                  facts["mix"], "{:,}".format(facts["bytes"]), "{:,}".format(facts["records"]),
                  "{:,}".format(facts["capacity"]), facts["per_file"], facts["per_file_all"]))
    print()
    print("Where the instructions go (callgrind, inclusive shares of each command's total; "
          "page faults: median of the rounds):")
    cases = [("d88", "full D88 run"), ("d88.release", "the same, Release"),
             ("many", "300 small files"), ("put.300", "put of 300 of the 383 files"),
             ("put.383", "put of the 383 files"), ("oneline", "one-line run"),
             ("oneline.release", "the same, Release"), ("hello", "C hello world"),
             ("list", "list"), ("extract.utf8", "extract UTF-8"),
             ("extract.sjis", "extract Shift-JIS"), ("check.383", "check, 383 data sets"),
             ("check.10", "check, 10 data sets"), ("check.0", "check, none")]
    for facts in shares:
        print("  corpus %s:" % facts["mix"])
        for name, label in cases:
            profile = dict(facts["profiles"][name])
            total = profile.pop("total")
            parts = ["%s %.1f %%" % (part, 100.0 * count / total)
                     for part, count in profile.items() if count]
            rest = total - sum(profile.values())
            line = "%-18s %12s instructions" % (label + ":", "{:,}".format(total))
            if name in facts["faults"]:
                line += ", %5d page faults" % facts["faults"][name]
            if parts:
                line += ": " + ", ".join(parts) + ", the rest %.1f %%" % (100.0 * rest / total)
            print(textwrap.fill(line, 100, initial_indent="    ", subsequent_indent=" " * 24))


if __name__ == "__main__":
    main()
