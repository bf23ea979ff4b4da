#!/usr/bin/env python3
"""Writes the benchmark's templates with a fixed seed: plain, dense, long lines, typical, coloured
and in the host's language."""
import random
import sys

out = sys.argv[1]
rng = random.Random(20261222)
words = ("board caller message upload download file sysop night modem door chain mail "
         "network local echo thread reply gold ratio screen ansi welcome").split()
# User and system macros only: the clock and the disks would make the runs differ.
macros = ("NAME PNAME REALNAME SL DSL UL DL ULK DLK FP GOLD RATIO CURSPEED SYSTEMNAME SYSOPNAME "
          "LOGONS MSGPOST CITY STATE CALLERNUM NUMUSERS CALLSTODAY WAITING AGE NET_BIAS "
          "REQ_RATIO LASTON FIRSTON USERNUM NOTE").split()


def mixed(word):
    return "".join(c.lower() if rng.random() < 0.3 else c for c in word)


def text_line(width=70):
    parts = []
    while sum(len(p) + 1 for p in parts) < width:
        parts.append(rng.choice(words))
    return " ".join(parts)


def dense_line():
    # Distinct macros between words, so that every tool has the same work to do.
    parts = text_line(40).split(" ")
    for m in rng.sample(macros, rng.choice((3, 4))):
        parts.insert(rng.randrange(len(parts) + 1), "%" + mixed(m) + "%")
    return " ".join(parts)


def write(name, size, make):
    with open(f"{out}/{name}.INP", "wb") as f:
        n = 0
        while n < size:
            b = (make() + "\r\n").encode()
            f.write(b)
            n += len(b)


def long_line():
    # Three dense lines in one: longer than the 159 characters a piece holds.
    return " ".join(dense_line() for _ in range(3))


write("PLAIN", 64 << 20, text_line)
write("DENSE", 16 << 20, dense_line)
write("LONG", 16 << 20, long_line)
esc = "\x1b["
with open(f"{out}/TYPICAL.INP", "wb") as f:
    body = []
    picks = rng.sample(macros, 20)
    for i in range(40):
        line = f"{esc}1;3{i % 8}m" + text_line(60) + f"{esc}0m"
        if i % 2 == 0:
            line += " %" + picks[i // 2] + "%"
        body.append(line)
    f.write(("\r\n".join(body) + "\r\n").encode())


def coloured_line():
    # The dense line with WWIV colour codes between its words: heart codes, |#N and |NN.
    parts = dense_line().split(" ")
    for _ in range(4):
        code = rng.choice(("\x03%d" % rng.randrange(10), "|#%d" % rng.randrange(10),
                           "|%02d" % rng.randrange(24)))
        parts.insert(rng.randrange(len(parts) + 1), code)
    return " ".join(parts)


write("COLOURED", 16 << 20, coloured_line)

# Formats, for /F: 3-4 a line, each of a few kinds, as screens use them.
formats = ("%NAME:<20%", "%SL:>3%", "%CITY:^16%", "%LOGONS:*>5%", "%PNAME:<24%", "%STATE:<2%",
           "%ULK:>8%", "%RATIO:.2f%", "%SYSTEMNAME:^30%", "%AGE:>3%")


def line_with(codes):
    # Three or four of the codes between the words of a line.
    parts = text_line(40).split(" ")
    for code in rng.sample(codes, rng.choice((3, 4))):
        parts.insert(rng.randrange(len(parts) + 1), code)
    return " ".join(parts)


write("FORMATS", 16 << 20, lambda: line_with(formats))

# The host's own language, shown with /A: |@ codes and |{...} expressions, 3-4 a line (none of
# the clock's, so that the runs do not differ).
host_codes = ("|@N", "|@S", "|@C", "|@l", "|@A", "|@R", "|{user.name}", "|{bbs.name}",
              "|{user.sl, \"0>5\"}", "|{user.city, \"<16\"}", "|{if \"user.sl > 5\", \"high\", \"low\"}",
              "|{yesno \"user.ansi\"}")


write("LANGUAGE", 16 << 20, lambda: line_with(host_codes))
