#!/usr/bin/env python3
"""tolvek side by side with cat (the floor) and a perl peer, on generated templates.

Runs are interleaved (tolvek, cat, perl, tolvek, ...) after a warm-up; the table shows medians.
--callgrind adds the instructions tolvek runs for each template (valgrind), a byte's share with
the 32-byte scans and the 16-byte ones (TOLVEK_SCANS=narrow), the instructions of the 3 KB screen
and of a new output beside 1,000 files, and, with --baseline, the other build's; --batch times a list file of 10,000 pairs into an empty
directory and into the outputs it wrote.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)


def sh(cmd, cwd):
    subprocess.run(cmd, shell=True, cwd=cwd, check=True, executable="/bin/bash")


def timed(cmd, cwd):
    start = time.perf_counter()
    sh(cmd, cwd)
    return time.perf_counter() - start


def peak_kib(cmd, cwd):
    sh(f"/usr/bin/time -f %M -o {cwd}/RSS {cmd}", cwd)
    return int(open(f"{cwd}/RSS").read().split()[-1])


def instructions(cmd, cwd, env=""):
    """The instructions a command runs, from valgrind's callgrind; `env`: assignments before it."""
    r = subprocess.run(f"{env}valgrind --tool=callgrind --callgrind-out-file=/dev/null {cmd}",
                       shell=True, cwd=cwd, check=True, capture_output=True)
    # The banner is code page 437, not UTF-8: only valgrind's own lines are read.
    line = next(l for l in r.stderr.decode(errors="replace").splitlines() if "refs:" in l)
    return int(line.split()[-1].replace(",", ""))


def batch(tolvek, work, runs):
    """10,000 pairs of one list file into an empty directory, then over the outputs written."""
    with open(f"{work}/PAIRS.INP", "w", newline="") as f:
        f.write("Hello %NAME%, security level %SL%.\r\n")
    with open(f"{work}/PAIRS.TXT", "w") as f:
        f.writelines(f"/I:PAIRS.INP /O:pairs/P{i:05d}.OUT\n" for i in range(10000))
    empty, existing = [], []
    for _ in range(max(1, runs // 2)):
        shutil.rmtree(f"{work}/pairs", ignore_errors=True)
        os.mkdir(f"{work}/pairs")
        empty.append(timed(f"{tolvek} @PAIRS.TXT >/dev/null", work))
        existing.append(timed(f"{tolvek} @PAIRS.TXT >/dev/null", work))
    e, x = statistics.median(empty), statistics.median(existing)
    print(f"\nbatch: 10,000 pairs into an empty directory {e:.3f} s, into existing outputs "
          f"{x:.3f} s ({e / x:.2f}x)")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--build", default=os.path.join(TOP, "build"), help="build tree with tolvek")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--baseline", help="another tolvek to time beside this one (runs without /A)")
    ap.add_argument("--callgrind", action="store_true", help="count instructions with valgrind")
    ap.add_argument("--batch", action="store_true", help="time a list file of 10,000 pairs")
    args = ap.parse_args()
    tolvek = os.path.join(args.build, "tolvek")
    mkboard = os.path.join(args.build, "tolvek-mkboard")
    work = tempfile.mkdtemp(prefix="tolvek-bench-")
    try:
        sh(f"{mkboard} {TOP}/examples/board/board.txt .", work)
        sh(f"python3 {HERE}/gen.py .", work)
        # The values of every macro but the clock and disk ones, for the perl peer.
        names = [l.split('"')[1] for l in open(f"{TOP}/fuzz/macros.dict") if l.startswith("m")]
        with open(f"{work}/ALL.INP", "w", newline="") as f:
            for n in names:
                if n not in ("%TIME%", "%DATE%") and "_FREE_" not in n:
                    f.write(f"[{n.strip('%')}]{n}\r\n")
        sh(f"{tolvek} /I:ALL.INP /O:VALUES >/dev/null", work)
        os.environ["VALUES"] = f"{work}/VALUES"
        # The dense template with a width on every macro, for formatted mode (/F).
        import re
        dense = open(f"{work}/DENSE.INP", "rb").read()
        with open(f"{work}/FORMATTED.INP", "wb") as f:
            f.write(re.sub(rb"%([A-Za-z0-9_#]+)%", rb"%\1:>12%", dense))
        cases = [("plain", "PLAIN.INP", 1, ""), ("dense", "DENSE.INP", 1, ""),
                 ("formatted", "FORMATTED.INP", 1, "/F "), ("formats", "FORMATS.INP", 1, "/F "),
                 ("long", "LONG.INP", 1, ""),
                 ("typical", "TYPICAL.INP", 200, ""),
                 ("dense /A", "DENSE.INP", 1, "/A "), ("coloured", "COLOURED.INP", 1, ""),
                 ("colour /A", "COLOURED.INP", 1, "/A "),
                 ("language /A", "LANGUAGE.INP", 1, "/A ")]
        print(f"cores: {os.cpu_count()}, runs: {args.runs} (median, after one warm-up)")
        print(f"{'template':9} {'tool':7} {'median s':>10} {'MB/s':>9} {'peak KiB':>9} {'x cat':>7} {'perl/x':>7}")
        for name, inp, loops, flags in cases:
            size = os.path.getsize(f"{work}/{inp}") * loops
            loop = (lambda c: f"for i in $(seq {loops}); do {c}; done") if loops > 1 else (lambda c: c)
            tools = {
                "tolvek": f"{tolvek} {flags}/I:{inp} /O:OUT.TOLVEK >/dev/null",
                "cat": f"cat {inp} > OUT.CAT",
                "perl": f"perl -p {HERE}/peer.pl < {inp} > OUT.PERL",
            }
            if flags or name == "long":
                del tools["perl"]  # the peer knows neither options nor pieces
            if args.baseline and "/A" not in flags:
                tools["base"] = f"{args.baseline} {flags}/I:{inp} /O:OUT.BASE >/dev/null"
            times = {t: [] for t in tools}
            for t, c in tools.items():
                sh(loop(c), work)  # warm-up
            for _ in range(args.runs):
                for t, c in tools.items():
                    times[t].append(timed(loop(c), work))
            med = {t: statistics.median(v) for t, v in times.items()}
            for t, c in tools.items():
                per = med[t] / loops
                vs_perl = f"{med['perl'] / med[t]:7.1f}" if "perl" in med else "      -"
                print(f"{name:9} {t:7} {per:10.5f} {size / med[t] / 1e6:9.1f} {peak_kib(c, work):9d} "
                      f"{med[t] / med['cat']:7.2f} {vs_perl}")
            for peer in ("perl", "base"):
                if peer in tools:
                    same = (open(f"{work}/OUT.TOLVEK", "rb").read() ==
                            open(f"{work}/OUT.{peer.upper()}", "rb").read())
                    print(f"{name:9} outputs of tolvek and {peer} {'are the same' if same else 'DIFFER'}")
        if args.callgrind:
            # Instructions a byte: the run less an empty template's run with the same options,
            # so that start-up does not count.
            open(f"{work}/EMPTY.INP", "w").close()
            # The second figure: the 16-byte scans of a processor without AVX2 (TOLVEK_SCANS).
            print(f"\n{'template':11} {'tool':7} {'instructions':>14} {'a byte':>7} {'16-byte':>8}")
            builds = {"tolvek": tolvek, **({"base": args.baseline} if args.baseline else {})}
            for name, inp, loops, flags in cases:
                size = os.path.getsize(f"{work}/{inp}")
                for t, binary in builds.items():
                    share = []
                    for scans in ("", "TOLVEK_SCANS=narrow "):
                        n = instructions(f"{binary} {flags}/I:{inp} /O:OUT.CG", work, scans)
                        empty = instructions(f"{binary} {flags}/I:EMPTY.INP /O:OUT.CG", work, scans)
                        share.append((n, (n - empty) / size))
                    print(f"{name:11} {t:7} {share[0][0]:14,d} {share[0][1]:7.2f} {share[1][1]:8.2f}")
            # Start-up, which the board pays on every logon: the 3 KB screen as a whole in a small
            # environment (over the output it wrote before), and a new output in a directory of
            # 1,000 files.
            small = "env -i PATH=/usr/bin:/bin "
            print(f"\n{'run':28} {'tool':7} {'instructions':>14}")
            for t, binary in builds.items():
                sh(f"{binary} /I:TYPICAL.INP /O:OUT.SC >/dev/null", work)  # the output exists
                n = instructions(f"{binary} /I:TYPICAL.INP /O:OUT.SC", work, small)
                print(f"{'the 3 KB screen':28} {t:7} {n:14,d}")
            for i in range(1000):
                open(f"{work}/F{i:04d}.TXT", "w").close()
            for t, binary in builds.items():
                n = instructions(f"{binary} /I:TYPICAL.INP /O:NEW.OUT", work, small)
                os.remove(f"{work}/NEW.OUT")
                print(f"{'new output beside 1,000':28} {t:7} {n:14,d}")
            for i in range(1000):
                os.remove(f"{work}/F{i:04d}.TXT")
        # The system calls of one run on the 3 KB screen with an existing output: start-up cost,
        # which the board pays on every logon (strace -c -f, where strace is installed).
        if shutil.which("strace"):
            builds = {"tolvek": tolvek, **({"base": args.baseline} if args.baseline else {})}
            print(f"\n{'template':9} {'tool':7} {'system calls':>14}")
            for t, binary in builds.items():
                sh(f"{binary} /I:TYPICAL.INP /O:OUT.SC >/dev/null", work)  # the output exists
                sh(f"strace -c -f -o SYSCALLS {binary} /I:TYPICAL.INP /O:OUT.SC >/dev/null", work)
                total = [l for l in open(f"{work}/SYSCALLS") if l.rstrip().endswith("total")]
                calls = int(total[-1].split()[3]) if total else 0
                print(f"{'typical':9} {t:7} {calls:14,d}")
        if args.batch:
            batch(tolvek, work, args.runs)
        paths = os.path.join(args.build, "tolvek_paths")
        if os.path.exists(paths):
            print("\nwhich way the lines go (shares of all lines):")
            sys.stdout.flush()
            sh(f"{paths} PLAIN.INP DENSE.INP LONG.INP TYPICAL.INP", work)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
