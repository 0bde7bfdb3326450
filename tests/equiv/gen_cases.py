#!/usr/bin/env python3
"""Writes generated working directories for the equivalence check.

    gen_cases.py --seed S --cases N [--profile clean|damaged] [--only K]
                 [--jobs J] OUT

Each case K (1..N) becomes the folder OUT/<K, five digits>: a complete
working directory for one run (LISTWARD.CTL or a control file of another
name, a check table, maybe a comment file, an inbound folder or none, with
segment files) and, when the run takes arguments, a file `args` with one
argument per line. `args` is no part of the working directory.

Case K depends only on the seed, the profile and K, so `--only K` writes the
same case K that a full run writes, and more cases never change the first
ones.

The clean profile stays within input whose handling is meant to stay as it
is: file names of at most 13 characters, no archive patterns and no
UNCOMPRESS, no symbolic links, line ends CR LF or LF, Ctrl-Z only as the
last byte of a file, no control characters but tabs, lines of at most 400
characters. The damaged profile adds segments with CR-only line ends, text
after a Ctrl-Z, binary junk and very long lines.
"""

import argparse
import multiprocessing
import os
import random
import sys

MAX_NAME = 13  # a name the control file can hold whole
CLEAN_MAX_LINE = 400

# ---------------------------------------------------------------- vocabulary

FLAG_WORDS = [
    "CM", "MO", "LO", "XA", "XB", "XC", "XP", "XR", "XW", "XX", "V22", "V29",
    "V32", "V32B", "V32T", "V34", "V42", "V42B", "V90C", "V90S", "X2C", "X2S",
    "ZYX", "MNP", "H14", "H16", "HST", "H96", "PEP", "VFC", "ENC", "NC", "NEC",
    "REC", "PING", "INA", "IBN", "IFC", "ITN", "IVM", "IP", "ITX", "IUC",
    "IMI", "ISE", "IEM", "ICM", "Tyz", "TAB", "#02", "#09", "!01", "Gx", "K12",
]
FLAG_WITH_VALUES = [
    "IBN:24554", "ITN:60177", "INA:bbs.example.org", "IMI:sysop@example.org",
    "IBN:bbs.example.org:24555", "IP:10.0.0.1", "INO4", "Gx:3", "U:NONE",
]
JUNK_FLAGS = [
    "FOO", "BAR", "X", "1234", "V32BV42B", "XAV42B", "V42BV32B", "V32BV32B",
    "V32BIS", "V.FC", "%$#", "?", "*", "@", "$", "XA XB", "Q\tR", "\xe9T\xe9",
    "U", "u", "UU", "Ux", "V32B;", "HST,", "-", "12345678901234567890",
]
USER_WORDS = [
    "ABC", "DEF", "XYZ", "NOCOMP", "SDS", "SMH", "NSS", "CDP", "PING", "RPK",
    "ZEC", "REC", "NEC", "MN", "K12", "ENC", "GAME", "BBS1",
]
FLAG_PATTERNS = [
    "T$$", "#@@", "!@@", "V32*", "IBN*", "I*", "*", "??", "G$", "$$$", "IBN:*",
    "IMI:*", "INA:*", "V9@$", "X?", "@@@@", "$*", "??*?", "U:*", "*X",
]
USER_PATTERNS = ["$$$", "K@@", "*", "??", "BBS@", "N*", "$*$"]

PREFIXES = ["Zone", "Region", "Host", "Hub", "Pvt", "Hold", "Down"]
UNKNOWN_PREFIXES = [
    "Point", "Boss", "Xyz", "Hub2", "Node", "Zone1", "Hst", "P", "Regionalhost",
    "Pvt_", "H@b", "Down[1]", "\xc4rger", "Host-",
]
NAME_WORDS = [
    "Fido", "Net", "Star", "Moon", "Byte", "Echo", "Mail", "Point", "Relay",
    "Gate", "Hub", "Night", "Owl", "Blue", "Wave", "Caf\xe9", "M\xfcnchen",
    "\xc5sa", "Le\xf3n",
]
TOWNS = [
    "Townsville", "Springfield", "Oslo", "Berlin", "Paris", "Tokyo",
    "New_York_NY", "Z\xfcrich", "K\xf8benhavn", "S\xe3o_Paulo", "Lisboa",
]
FIRST = ["Ann", "Bob", "Carl", "Dana", "Erik", "Fay", "Gus", "Hal", "Ida", "Jon"]
LAST = ["Host", "Doe", "Smith", "Berg", "Nagy", "Ito", "\xd6berg", "Kim", "Roe"]
PHONES_VALID = [
    "46-8-555-0101", "1-800-555-1212", "0-1-2", "12--34-", "7-095-123-4567",
    "49-30-12345", "44-20-7946-0000", "1", "-", "31-20-555", "358-9-1234567",
]
PHONES_INVALID = [
    "000-12-345", "000", "46-8-ABC", "+46-8-123", "46/8/123", "(46)8-123",
    "-Unlisted-", "-", "--", "-Unpublished", "Unpublished-", "46.8.123",
    "46-8-123x", "\xe9", "46\t8", "-UNPUBLISHED--",
]
UNPUBLISHED = ["-Unpublished-", "-UNPUBLISHED-", "-unpublished-", "-UnPuBlIsHeD-"]
BAUDS = [300, 1200, 2400, 4800, 9600, 14400, 16800, 19200, 28800, 33600,
         38400, 57600, 64000, 115200]

NOTIFY_TEMPLATES = [
    "echo notify '%NODE%' '%FILE%' >> cmd.log",
    "echo noerr '%NODE%' '%FILE%' >> cmd.log",
    "echo '%node%' '%File%' '%NODE%' '%FILE%' >> cmd.log",
    "echo '%NODE%' twice '%NODE%' >> cmd.log",
    "echo lower '%node%' '%file%' >> cmd.log",
    "cat '%FILE%' >> cmd.log",
    "ls >> cmd.log",
    "ls -R >> cmd.log",
    "pwd >> cmd.log",
    "echo failed '%FILE%' >> cmd.log; exit 3",
    "false",
    "echo '%FILE%' >> notes.txt",
    "echo {0} >> cmd.log",
]
EXECUTE_TEMPLATES = [
    "echo closing >> cmd.log",
    "echo closing %FILE% %NODE% >> cmd.log",
    "ls -R >> cmd.log",
    "pwd >> cmd.log",
    "echo end >> cmd.log; exit 9",
    "cat *.RPT >> cmd.log",
    "echo {0} >> cmd.log",
]


def chance(r, p):
    return r.random() < p


def weighted(r, pairs):
    """pairs: (weight, value); the value may be a callable taking no argument."""
    total = sum(w for w, _ in pairs)
    x = r.random() * total
    for w, v in pairs:
        x -= w
        if x < 0:
            return v() if callable(v) else v
    v = pairs[-1][1]
    return v() if callable(v) else v


def mixcase(r, s):
    kind = r.randrange(6)
    if kind == 0:
        return s.lower()
    if kind == 1:
        return s.upper()
    if kind == 2:
        return s[:1].upper() + s[1:].lower()
    if kind == 3:
        return "".join(c.upper() if chance(r, 0.5) else c.lower() for c in s)
    return s


def safe_word(r, n):
    return "".join(r.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") for _ in range(n))


LONG_WORDS = NAME_WORDS + TOWNS + FIRST


def long_text(r, n):
    words = []
    length = 0
    while length < n:
        words.append(r.choice(LONG_WORDS))
        length += len(words[-1]) + 1
    return "_".join(words)[:n]


# ------------------------------------------------------------------ encoding

def encode_lines(r, lines, allow_final_ctrl_z=True):
    """Text lines to bytes: CR LF, LF or a mix, maybe no last line end, maybe
    a Ctrl-Z as the very last byte."""
    style = weighted(r, [(5, "crlf"), (4, "lf"), (1, "mixed")])
    out = []
    for line in lines:
        end = style
        if style == "mixed":
            end = "crlf" if chance(r, 0.5) else "lf"
        out.append(line + ("\r\n" if end == "crlf" else "\n"))
    text = "".join(out)
    if text and chance(r, 0.12):  # no line end after the last line
        text = text[:-2] if text.endswith("\r\n") else text[:-1]
    if allow_final_ctrl_z and chance(r, 0.1):
        text += "\x1a"
    return text.encode("latin-1")


def damage_segment(r, lines, data):
    """The damaged profile: whatever reading a broken file may meet."""
    kinds = r.sample(["cr", "after_eof", "junk", "huge"], r.randint(1, 3))
    if "huge" in kinds:
        n = r.choice([1000, 4096, 8191, 8192, 8193, 20000, 70000])
        filler = weighted(r, [(2, lambda: long_text(r, n)),
                              (1, lambda: "," * n),
                              (1, lambda: ",XA" * (n // 3)),
                              (1, lambda: " " * n)])
        at = r.randint(0, len(lines))
        lines = lines[:at] + [",1,Big,Town,Bob_Doe,1-2-3,9600" + filler] + lines[at:]
        data = encode_lines(r, lines, allow_final_ctrl_z=False)
    if "cr" in kinds:
        if chance(r, 0.5):
            data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r")
        else:
            data = data.replace(b"\n", b"\r", r.randint(1, 5))
            if chance(r, 0.5):
                data += b"line,with\rcarriage\rreturns\r\n"
    if "junk" in kinds:
        junk = bytes(r.randrange(256) for _ in range(r.randint(1, 600)))
        at = r.randint(0, len(data))
        data = data[:at] + junk + data[at:]
    if "after_eof" in kinds:
        at = r.randint(0, len(data))
        data = data[:at] + b"\x1a" + data[at:]
        if chance(r, 0.5):
            data += b"\r\nHub,5,After,Eof,Ann_Doe,1-2-3,9600,CM\r\n"
    return data


# ------------------------------------------------------------------- tables

class Tables:
    def __init__(self):
        self.lines = []
        self.rates = []
        self.flags = []       # plain flag words the table accepts
        self.users = []
        self.delentries = []
        self.cpieces = []


def make_tables(r):
    t = Tables()
    lines = t.lines
    if chance(r, 0.03):
        return t  # empty file
    if chance(r, 0.5):
        lines.append("; check table " + safe_word(r, 4))

    def kw(word):
        return mixcase(r, word) if chance(r, 0.2) else word

    def sep():
        return weighted(r, [(8, " "), (1, "  "), (1, "\t"), (1, " \t ")])

    def line(keyword, values):
        lines.append(kw(keyword) + ("" if not values else sep() + sep().join(values)))

    # Baud rates, sometimes more than twelve, sometimes not numbers.
    if chance(r, 0.9):
        n = weighted(r, [(6, lambda: r.randint(1, 8)), (3, lambda: r.randint(9, 12)),
                         (2, lambda: r.randint(13, 20)), (1, 0)])
        rates = [str(r.choice(BAUDS)) for _ in range(n)]
        for i in range(len(rates)):
            if chance(r, 0.08):
                rates[i] = r.choice(["fast", "09600", "$2580", "$1F", "300,1200",
                                     "-300", "+2400", "99999999999", "0"])
        t.rates = rates
        while rates:
            k = r.randint(1, max(1, len(rates)))
            line("BAUDRATE", rates[:k])
            rates = rates[k:]
        if chance(r, 0.05):
            line("BAUDRATE", [])
    if chance(r, 0.7):
        for _ in range(weighted(r, [(8, 1), (2, 2)])):
            line("BAUDDEFAULT", [r.choice(["9600", "300", "2400", "fast", "$1F", "0",
                                           "033600", "-1", "9600 extra"])])
    if chance(r, 0.05):
        line("BAUDDEFAULT", [])

    # Flags: plain values and patterns, over several lines.
    flags = r.sample(FLAG_WORDS, r.randint(0, len(FLAG_WORDS)))
    t.flags = [f.upper() for f in flags]
    patterns = r.sample(FLAG_PATTERNS, weighted(r, [(5, 0), (4, lambda: r.randint(1, 4)),
                                                   (1, lambda: r.randint(5, 10))]))
    values = [mixcase(r, f) if chance(r, 0.2) else f for f in flags] + patterns
    r.shuffle(values)
    if chance(r, 0.1):
        values.append(long_text(r, r.randint(41, 70)))
    if chance(r, 0.02):
        values += ["F" + str(i) for i in range(r.randint(190, 230))]
    while values:
        k = r.randint(1, 12)
        line("FLAGS", values[:k])
        values = values[k:]

    if chance(r, 0.4):
        pieces = r.sample(["V32B", "V42B", "XA", "AB", "CD", "V32", "HST", "ZYX", "X"],
                          r.randint(1, 4))
        t.cpieces = pieces
        line("CFLAGS", [mixcase(r, p) if chance(r, 0.2) else p for p in pieces])

    if chance(r, 0.6):
        users = r.sample(USER_WORDS, r.randint(1, 8))
        t.users = users
        values = users + r.sample(USER_PATTERNS, r.randint(0, 2))
        r.shuffle(values)
        for i in range(0, len(values), 4):
            line("USER", [mixcase(r, v) if chance(r, 0.15) else v for v in values[i:i + 4]])

    if chance(r, 0.4):
        pairs = r.sample([("V32BIS", "V32B"), (",V32BIS", ",V32B"), ("XA,XA", "XA"),
                          ("v42bis", "V42B"), (",U,", ",U"), ("HST", "H16"),
                          ("ZYX", ""), (",,", ","), ("X", "XX"), ("CM", "CM,MO")],
                         r.randint(1, 4))
        words = [w for p in pairs for w in p if w != ""]
        if chance(r, 0.3):
            words.append(r.choice(["XB", "LO"]))  # an odd count: the last has no partner
        line("CONVERT", words)

    if chance(r, 0.5):
        for _ in range(r.randint(1, 4)):
            line("REDUNDANT", r.choice([["V32B", "V32"], ["V42B", "V42"], ["XA", "XA"],
                                        ["CM", "MO", "LO"], ["XX", "XA", "XB", "XC"],
                                        ["V34"], ["v90c", "v32b", "V32"], ["HST", "H14"]]))

    if chance(r, 0.4):
        n = weighted(r, [(9, lambda: r.randint(1, 5)), (1, lambda: r.randint(19, 26))])
        names = []
        for i in range(n):
            names.append(r.choice(FIRST) + "_" + r.choice(LAST) if i < 8
                         else "Gone_" + str(i))
        if chance(r, 0.1):
            names.append(long_text(r, r.randint(41, 60)))
        t.delentries = names
        while names:
            k = r.randint(1, 12)
            line("DELENTRY", names[:k])
            names = names[k:]

    # Noise the reader must pass over.
    for _ in range(r.randint(0, 4)):
        at = r.randint(0, len(lines))
        lines.insert(at, weighted(r, [
            (3, lambda: "; " + long_text(r, r.randint(0, 60))),
            (2, ""),
            (2, lambda: " FLAGS ZZZ"),
            (2, lambda: "\tBAUDRATE 1"),
            (1, lambda: "UNKNOWN " + safe_word(r, 3)),
            (1, lambda: "FLAGS" + safe_word(r, 2)),
            (1, lambda: ";FLAGS QQQ"),
            (1, lambda: "BAUDRATE " + "9600 " * r.randint(40, 70)),
        ]))
    return t


# ------------------------------------------------------------------ segments

def gen_flags(r, t):
    pool = t.flags or FLAG_WORDS
    tokens = []
    for _ in range(weighted(r, [(2, 0), (6, lambda: r.randint(1, 6)),
                                (2, lambda: r.randint(7, 16))])):
        tok = weighted(r, [
            (10, lambda: r.choice(pool)),
            (3, lambda: r.choice(FLAG_WORDS)),
            (2, lambda: r.choice(FLAG_WITH_VALUES)),
            (2, lambda: r.choice(JUNK_FLAGS)),
            (1, lambda: "".join(r.sample(t.cpieces, len(t.cpieces))) if t.cpieces else "V32BV42B"),
            (1, ""),
            (0.3, lambda: long_text(r, r.randint(41, 60))),
        ])
        if chance(r, 0.2):
            tok = mixcase(r, tok)
        tokens.append(tok)
    if tokens and chance(r, 0.15):
        tokens.append(r.choice(tokens))  # a duplicate
    text = "".join("," + tok for tok in tokens)
    if chance(r, 0.3):
        users = [r.choice(t.users or USER_WORDS) if chance(r, 0.7) else r.choice(JUNK_FLAGS)
                 for _ in range(r.randint(0, 4))]
        users = [mixcase(r, u) if chance(r, 0.15) else u for u in users]
        marker = weighted(r, [(5, ",U,"), (2, ",U"), (1, ",u,"), (1, ",U,,")])
        text += marker + ",".join(users)
        if chance(r, 0.2):
            text += r.choice([",U,", ",U", ",UXYZ,"]) + r.choice(USER_WORDS)
    elif chance(r, 0.05):
        text += r.choice([",UABC", ",UXYZ", ",U", ",U,", ",UNOCOMP,U,SDS"])
    return text


def gen_prefix(r):
    p = weighted(r, [(45, ""), (8, "Hub"), (5, "Host"), (3, "Region"), (2, "Zone"),
                     (8, "Pvt"), (5, "Hold"), (5, "Down"),
                     (8, lambda: r.choice(UNKNOWN_PREFIXES))])
    if chance(r, 0.25):
        p = mixcase(r, p)
    return p


def gen_number(r):
    return weighted(r, [
        (20, lambda: str(r.randint(1, 999))),
        (5, lambda: str(r.randint(1000, 32767))),
        (1, "0"),
        (1, lambda: str(r.randint(100000, 99999999))),
        (1, lambda: r.choice(["", "abc", "-1", "$10", "0012", "12a", "99999999999"])),
    ])


def gen_name(r):
    return weighted(r, [
        (20, lambda: r.choice(NAME_WORDS) + "_" + r.choice(["BBS", "Net", "Node", "Point"])),
        (2, lambda: r.choice(NAME_WORDS) + " " + r.choice(NAME_WORDS)),
        (1, ""),
        (1, lambda: r.choice(NAME_WORDS) + "\t" + r.choice(NAME_WORDS)),
        (1, lambda: long_text(r, r.randint(40, 200))),
    ])


def gen_town(r):
    return weighted(r, [(20, lambda: r.choice(TOWNS)), (1, ""),
                        (2, lambda: r.choice(TOWNS) + " " + r.choice(["NY", "CA", "DE"])),
                        (1, lambda: long_text(r, r.randint(30, 150)))])


def gen_sysop(r, t):
    if t.delentries and chance(r, 0.08):
        name = r.choice(t.delentries)
        return weighted(r, [(3, name), (2, lambda: mixcase(r, name)),
                            (1, lambda: name.replace("_", " ")), (1, lambda: name + "x")])
    return weighted(r, [(20, lambda: r.choice(FIRST) + "_" + r.choice(LAST)),
                        (1, lambda: r.choice(FIRST) + " " + r.choice(LAST)),
                        (1, ""), (1, lambda: r.choice(FIRST))])


def gen_phone(r):
    p = weighted(r, [(20, lambda: r.choice(PHONES_VALID)),
                     (6, lambda: r.choice(UNPUBLISHED)),
                     (6, lambda: r.choice(PHONES_INVALID)),
                     (1, ""),
                     (1, lambda: "46 8 555 " + str(r.randint(1000, 9999)))])
    return p


def gen_baud(r, t):
    return weighted(r, [
        (20, lambda: r.choice(t.rates) if t.rates else "9600"),
        (4, lambda: str(r.choice(BAUDS))),
        (3, lambda: r.choice(["56000", "0", "", "abc", "09600", "$1F", "$2580", "+9600",
                              " 9600", "-300", "99999999999", "00000000009600",
                              "9600baud", "1,200"])),
    ])


def gen_entry(r, t, prefix=None):
    fields = [
        gen_prefix(r) if prefix is None else prefix, gen_number(r), gen_name(r),
        gen_town(r), gen_sysop(r, t), gen_phone(r), gen_baud(r, t),
    ]
    if chance(r, 0.04):
        fields = fields[:r.randint(1, 6)]
    line = ",".join(fields) + (gen_flags(r, t) if len(fields) == 7 else "")
    if chance(r, 0.08):  # blanks around and inside fields
        parts = line.split(",")
        line = ",".join(" " * r.randint(0, 2) + p + " " * r.randint(0, 2) for p in parts)
    if chance(r, 0.03):
        line = " " + line
    if chance(r, 0.08):
        line += "," * r.randint(1, 4)
    if chance(r, 0.03):
        line += " " * r.randint(1, 3)
    if chance(r, 0.04):  # over the 157 limit, maybe over 255
        line += "," + ",".join(r.choice(FLAG_WORDS) for _ in range(r.randint(30, 80)))
    return line[:CLEAN_MAX_LINE]


def header_line(r):
    return weighted(r, [
        (6, lambda: ";A Fidonet Nodelist for Friday, May 26, 2006 -- Day number 146 : %05d"
         % r.randint(0, 65535)),
        (2, lambda: ";A " + safe_word(r, 4) + " Nodelist -- Day number %03d : 12345"
         % r.randint(1, 366)),
        (1, ";A Fidonet Nodelist for Friday -- day number 146 : 12345"),
        (1, ";S Day number"),
        (1, ";Day number"),
        (1, ";A Day number 12 : 1"),
        (1, "Day number,1,Not,A,Header,1-2-3,9600"),
    ])


def gen_segment_lines(r, t):
    lines = []
    while chance(r, 0.05):
        lines.append(r.choice(["", "   ", "\t"]))
    if chance(r, 0.4):
        lines.append(header_line(r))
    if chance(r, 0.3):
        lines.append(";S " + long_text(r, r.randint(0, 70)))
    n = weighted(r, [(1, 0), (5, lambda: r.randint(1, 5)), (10, lambda: r.randint(6, 40)),
                     (3, lambda: r.randint(41, 400))])
    if chance(r, 0.6):
        lines.append(gen_entry(r, t, prefix=r.choice(["Host", "Region", "Zone", "HOST", "host"])))
    for _ in range(n):
        lines.append(weighted(r, [
            (40, lambda: gen_entry(r, t)),
            (2, lambda: gen_entry(r, t, prefix=r.choice(["Host", "Region", "Zone"]))),
            (3, lambda: ";" + r.choice(["S", "A", "E", ""]) + " " + long_text(r, r.randint(0, 50))),
            (1, ";"),
            (1, lambda: r.choice(["", " ", "  ", "\t", " \t"])),
            (0.5, lambda: header_line(r)),
        ]))
    return lines


# ----------------------------------------------------------------- the case

class Case:
    def __init__(self):
        self.files = {}   # relative path -> bytes
        self.dirs = set()
        self.args = None

    def add(self, path, data):
        self.files[path] = data

    def write(self, folder):
        os.makedirs(folder)
        for d in sorted(self.dirs):
            os.makedirs(os.path.join(folder, d), exist_ok=True)
        for path, data in self.files.items():
            full = os.path.join(folder, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(data)
        if self.args is not None:
            with open(os.path.join(folder, "args"), "w", encoding="latin-1") as f:
                f.write("".join(a + "\n" for a in self.args))


def segment_name(r, used):
    for _ in range(100):
        name = weighted(r, [
            (8, lambda: "NET%d.%03d" % (r.randint(1, 999), r.randint(1, 366))),
            (2, lambda: "net%d.%03d" % (r.randint(1, 999), r.randint(1, 366))),
            (2, lambda: "NODELIST.%03d" % r.randint(1, 366)),
            (1, lambda: "ZONE%d.%d" % (r.randint(1, 6), r.randint(1, 366))),
            (1, lambda: "SEG" + str(r.randint(1, 99))),
            (1, lambda: "REGION%d.TXT" % r.randint(10, 99)),
            (1, lambda: "NET%d.%s" % (r.randint(1, 999), r.choice(["1", "12", "X", "seg"]))),
        ])
        if len(name) <= MAX_NAME and name.upper() not in used:
            used.add(name.upper())
            return name
    return None


def pattern_for(r, name):
    """A search pattern that finds name (or a neighbour of it); never an
    archive pattern, whose handling is about to change."""
    dot = name.find(".")
    base, ext = (name, "") if dot < 0 else (name[:dot], name[dot + 1:])
    if dot < 0:
        choices = [base[:2] + "*", base[:1] + "*", "*"]
    else:
        choices = [base + ".*", base + "." + ext[:1] + "*", base[:3] + "*.*",
                   base.lower() + ".*", "*." + ext, base + ".?" + "*", "*.*"]
    for _ in range(20):
        p = r.choice(choices)
        d = p.find(".")
        tested = p[d + 1:d + 2] if d >= 0 else p[:1]
        if len(p) <= MAX_NAME and tested != "A":
            return p
    return base[:1] + "*" if base[:1] != "A" else "*"


def command(r, templates):
    c = r.choice(templates)
    if "{0}" in c:
        c = c.format("long " + "x" * r.randint(230, 300))
    return c


def make_case(r, profile):
    c = Case()
    t = make_tables(r)
    ctl = []
    if chance(r, 0.5):
        ctl.append("; control file " + safe_word(r, 3))

    def kw(word):
        return mixcase(r, word) if chance(r, 0.15) else word

    def sep():
        return weighted(r, [(8, " "), (1, "\t"), (1, "  ")])

    # Zone and net, also as texts that are no numbers.
    def number_value():
        return weighted(r, [(10, lambda: str(r.randint(1, 6))),
                            (3, lambda: str(r.randint(100, 999))),
                            (1, lambda: r.choice(["2 ; two", "abc", "$1F", "-3", "", " 2 ",
                                                  "99999999999", "0"]))])
    if chance(r, 0.85):
        ctl.append(kw("ZONE") + sep() + number_value())
    if chance(r, 0.7):
        ctl.append(kw("NET") + sep() + number_value())
    if chance(r, 0.05):
        ctl.append(kw("ZONE") + sep() + number_value())
    if chance(r, 0.2):
        ctl.append(kw("NOTOUCH") + ("" if chance(r, 0.8) else " please"))

    # Where the segments are.
    inbound = weighted(r, [(3, None), (6, "in"), (1, "IN"), (1, "inbound"), (1, "in box")])
    if inbound is None:
        if chance(r, 0.1):
            ctl.append(kw("INBOUND") + r.choice(["", " ", " ."]))
    else:
        value = weighted(r, [(6, inbound), (2, inbound + "/"), (1, "./" + inbound),
                             (1, " " + inbound + "  "), (0.5, inbound.upper() + "X")])
        ctl.append(kw("INBOUND") + sep() + value)
    seg_dir = "" if inbound is None else inbound + "/"
    inbound_exists = inbound is not None and not chance(r, 0.05)
    if inbound_exists:
        c.dirs.add(inbound)

    used = {"LISTWARD.CTL", "LISTWARD.TAB", "LISTWARD.CMT", "CMD.LOG", "ARGS"}
    segments = []
    for _ in range(weighted(r, [(1, 0), (8, lambda: r.randint(1, 3)), (3, lambda: r.randint(4, 7))])):
        name = segment_name(r, used)
        if name is None:
            continue
        lines = gen_segment_lines(r, t)
        data = encode_lines(r, lines)
        if profile == "damaged" and chance(r, 0.4):
            data = damage_segment(r, lines, data)
        if inbound is None or inbound_exists:
            c.add(seg_dir + name, data)
        segments.append(name)

    # Things in the inbound directory that searches must pass over.
    if inbound_exists:
        if chance(r, 0.1):
            c.add(seg_dir + ".HIDDEN", b"Hub,1,Hidden,Town,Ann_Doe,1-2-3,9600\r\n")
        if chance(r, 0.1) and segments:
            base = segments[0].split(".")[0]
            c.dirs.add(seg_dir + (base + ".DIR")[:MAX_NAME])
        if chance(r, 0.1):
            c.add(seg_dir + "README.TXT", b"not a segment\r\n")
    if chance(r, 0.04):
        c.add("NLSEGtmp.$$$", b"stale temporary file\r\n")
    elif chance(r, 0.01):
        c.dirs.add("NLSEGtmp.$$$")

    # FILE lines: literal names, patterns, missing files, shared reports.
    reports = []
    files = []
    for name in segments:
        how = weighted(r, [(6, "literal"), (3, "pattern"), (1, "both")])
        if how in ("literal", "both"):
            files.append(name)
        if how in ("pattern", "both"):
            files.append(pattern_for(r, name))
    for _ in range(weighted(r, [(8, 0), (2, 1), (1, 2)])):
        files.insert(r.randint(0, len(files)),
                     r.choice(["NET404.404", "MISSING.001", "NOPE*.*", "NET404.1*", "GONE"]))
    if files and chance(r, 0.05):
        files.append(r.choice(files))  # the same segment twice
    if chance(r, 0.02):
        files.append(r.choice(["LISTWARD.CTL", "LISTWARD.TAB", "*.CTL", "cmd.log"]))
    for f in files:
        words = [f]
        node = weighted(r, [(10, lambda: "%d:%d/0" % (r.randint(1, 6), r.randint(1, 999))),
                            (2, lambda: "%d:%d/%d" % (r.randint(1, 6), r.randint(1, 999),
                                                      r.randint(1, 999))),
                            (1, lambda: "2:2/0@fidonet"),
                            (1, lambda: "1:" + "9" * r.randint(25, 30) + "/0")])
        if chance(r, 0.95):
            words.append(node)
            if reports and chance(r, 0.1):
                words.append(r.choice(reports))  # two entries, one report file
            elif chance(r, 0.5):
                rep = weighted(r, [
                    (6, lambda: "R%d.RPT" % r.randint(1, 99)),
                    (2, lambda: (f.split(".")[0][:9] + ".TXT").replace("*", "X")),
                    (1, lambda: "report"),
                    (1, lambda: "rep%d.rpt" % r.randint(1, 9)),
                    (0.3, lambda: inbound or "in"),          # a directory, maybe
                    (0.3, lambda: seg_dir[:-1] + "/" + f if seg_dir else f),
                ])
                if len(rep) <= MAX_NAME:
                    words.append(rep)
                    reports.append(rep)
                if chance(r, 0.05):
                    words.append("extra")
        ctl.append(kw("FILE") + sep() + "\t".join(words) if chance(r, 0.1) else
                   kw("FILE") + sep() + " ".join(words))
    if chance(r, 0.03):
        ctl.append(kw("FILE"))
    if chance(r, 0.01):
        ctl += ["FILE NET%d.%d 1:1/1" % (i, i) for i in range(1, r.randint(200, 205))]

    # Commands and where they run.
    if chance(r, 0.5):
        ctl.append(kw("NOTIFY") + sep() + command(r, NOTIFY_TEMPLATES))
    if chance(r, 0.5):
        ctl.append(kw("NOERR") + sep() + command(r, NOTIFY_TEMPLATES))
    if chance(r, 0.25):
        path = r.choice(["notify", "nx", "cmds", "."])
        ctl.append(kw("NOTIFYPATH") + sep() + path)
        if path != "nx" and chance(r, 0.8):
            c.dirs.add(path)
    if chance(r, 0.4):
        ctl.append(kw("EXECUTE") + sep() + command(r, EXECUTE_TEMPLATES))
    if chance(r, 0.25):
        path = r.choice(["exec", "ex", "cmds", ".", inbound or "in"])
        ctl.append(kw("EXECUTEPATH") + sep() + path)
        if path != "ex" and chance(r, 0.8):
            c.dirs.add(path)

    # Check table and comment file, under their own names or others.
    tab_name = "LISTWARD.TAB"
    if chance(r, 0.1):
        tab_name = r.choice(["zone9.tab", "CHECK.TAB", "tables", "T.TAB"])
        ctl.append(kw("TABFILE") + sep() + tab_name)
    if not chance(r, 0.02):
        c.add(tab_name, encode_lines(r, t.lines))
    cmt_name = "LISTWARD.CMT"
    if chance(r, 0.1):
        cmt_name = r.choice(["NOTE.CMT", "comment", "HEAD.TXT", "NONE.CMT"])
        ctl.append(kw("CMTFILE") + sep() + cmt_name)
    if chance(r, 0.5) and cmt_name != "NONE.CMT":
        cmt = [weighted(r, [(5, lambda: "; " + long_text(r, r.randint(0, 60))),
                            (2, ""), (1, lambda: long_text(r, r.randint(200, 390)))])
               for _ in range(r.randint(0, 6))]
        c.add(cmt_name, encode_lines(r, cmt))

    # Noise in the control file.
    for _ in range(r.randint(0, 3)):
        ctl.insert(r.randint(0, len(ctl)), weighted(r, [
            (3, lambda: "; " + long_text(r, r.randint(0, 60))),
            (2, ""),
            (1, " ZONE 77"),
            (1, "\tNET 77"),
            (1, lambda: "BOGUS " + safe_word(r, 4)),
            (1, lambda: ";" + long_text(r, r.randint(260, 390))),
        ]))

    ctl_name = "LISTWARD.CTL"
    roll = r.random()
    if roll < 0.05:
        ctl_name = r.choice(["zone9.ctl", "OTHER.CTL", "c", "Z2.CTL"])
        c.args = [ctl_name] + (["ignored"] if chance(r, 0.2) else [])
    elif roll < 0.06:
        c.args = [r.choice(["/?", "-?", "x?y"])]
    elif roll < 0.07:
        c.args = [r.choice(["?", "MISSING.CTL"])]
    if not chance(r, 0.01):
        c.add(ctl_name, encode_lines(r, ctl))
    return c


def write_case(job):
    out, profile, seed, k = job
    # String seeds hash the same on every run and Python version.
    r = random.Random("listward-equiv/%s/%d/%d" % (profile, seed, k))
    make_case(r, profile).write(os.path.join(out, "%05d" % k))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seed", type=int, required=True)
    ap.add_argument("--cases", type=int, default=0)
    ap.add_argument("--profile", choices=["clean", "damaged"], default="clean")
    ap.add_argument("--only", type=int, help="write only case K")
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("out")
    a = ap.parse_args()
    if not a.cases and not a.only:
        ap.error("--cases N or --only K is needed")
    os.makedirs(a.out, exist_ok=True)
    numbers = [a.only] if a.only else range(1, a.cases + 1)
    jobs = [(a.out, a.profile, a.seed, k) for k in numbers]
    if a.jobs > 1:
        with multiprocessing.Pool(a.jobs) as pool:
            pool.map(write_case, jobs, chunksize=16)
    else:
        for job in jobs:
            write_case(job)
    return 0


if __name__ == "__main__":
    sys.exit(main())
