#!/usr/bin/env python3
"""A busy multi-node board: many runs at once writing one output name for two callers.

Eight workers run tolvek over and over, each run for caller 1 or caller 2 at random, all with
the same template and the same output, while a reader polls the output as the host would show
it. Every observed output must be one caller's complete screen, and no temporary file may
remain. Run as root, a second pass puts the output on a 1 MiB tmpfs that fills up: runs may
then fail (exit 6), but the screen that stays is still a complete one.

Not a timed test: it reports what it saw. Exit status 1 when any observation was wrong.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import threading

BOARD = """
[config]
systemname = Stress BBS
datadir = data/
[user 1]
name = CALLER ONE
sl = 10
[user 2]
name = SECOND CALLER
sl = 20
[chain]
usernum = 1
"""


def make_board(build, top):
    subprocess.run([os.path.join(build, "tolvek-mkboard"), os.path.join(top, "board.txt"), top],
                   check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(top, "CHAIN.TXT"), "rb") as f:
        lines = f.read().split(b"\n")
    lines[0] = b"2"
    with open(os.path.join(top, "CHAIN.002"), "wb") as f:
        f.write(b"\n".join(lines))


def one_pass(build, top, out, rounds, lines):
    tolvek = os.path.join(build, "tolvek")
    with open(os.path.join(top, "STRESS.INP"), "w") as f:
        for i in range(lines):
            f.write(f"{i:05} %NAME% has SL %SL% and sees the whole of this line\n")
    screens = {}
    for chain in ("CHAIN.TXT", "CHAIN.002"):
        subprocess.run([tolvek, f"/C:{chain}", "/I:STRESS.INP", f"/O:{out}.{chain}"], cwd=top,
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(top, f"{out}.{chain}"), "rb") as f:
            screens[f.read()] = chain
        os.remove(os.path.join(top, f"{out}.{chain}"))
    assert len(screens) == 2

    seen = {"CHAIN.TXT": 0, "CHAIN.002": 0, "missing": 0, "wrong": 0}
    codes = {}
    done = threading.Event()
    lock = threading.Lock()

    def worker(seed):
        rng = random.Random(seed)
        for _ in range(rounds):
            chain = rng.choice(("CHAIN.TXT", "CHAIN.002"))
            r = subprocess.run([tolvek, f"/C:{chain}", "/I:STRESS.INP", f"/O:{out}"], cwd=top,
                               stdout=subprocess.DEVNULL)
            with lock:
                codes[r.returncode] = codes.get(r.returncode, 0) + 1

    def reader():
        shown = False  # once there is a screen, it never goes away
        while not done.is_set():
            try:
                with open(os.path.join(top, out), "rb") as f:
                    data = f.read()
            except FileNotFoundError:
                seen["wrong" if shown else "missing"] += 1
                continue
            shown = True
            seen[screens.get(data, "wrong")] += 1

    threads = [threading.Thread(target=worker, args=(i,)) for i in range(8)]
    watcher = threading.Thread(target=reader)
    watcher.start()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    done.set()
    watcher.join()
    out_dir = os.path.dirname(os.path.join(top, out))
    strays = [n for n in os.listdir(out_dir) if ".tolvek-" in n]
    return seen, codes, strays


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--build", default=os.path.join(os.path.dirname(here), "build"))
    p.add_argument("--rounds", type=int, default=100, help="runs per worker")
    args = p.parse_args()
    failed = False
    with tempfile.TemporaryDirectory() as top:
        with open(os.path.join(top, "board.txt"), "w") as f:
            f.write(BOARD)
        make_board(args.build, top)
        passes = [("same directory", "SCREEN.OUT", 2000)]
        full = os.path.join(top, "full")
        if os.geteuid() == 0:
            os.mkdir(full)
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", full], check=True)
            passes.append(("1 MiB tmpfs", "full/SCREEN.OUT", 6000))
        else:
            print("full disk: skipped (needs root to mount a tmpfs)")
        try:
            for name, out, lines in passes:
                seen, codes, strays = one_pass(args.build, top, out, args.rounds, lines)
                print(f"{name}: {8 * args.rounds} runs, exit codes {dict(sorted(codes.items()))}; "
                      f"reader saw caller 1 {seen['CHAIN.TXT']}x, caller 2 {seen['CHAIN.002']}x, "
                      f"no file {seen['missing']}x, anything else {seen['wrong']}x; "
                      f"temporary files left: {len(strays)}")
                allowed = {0, 6} if out.startswith("full/") else {0}
                if seen["wrong"] or strays or set(codes) - allowed:
                    failed = True
        finally:
            if os.path.ismount(full):
                subprocess.run(["umount", full], check=True)
    print("FAILED" if failed else "every observed output was one caller's complete screen")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
