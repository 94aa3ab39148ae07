#!/usr/bin/env python3
"""Assembles MIXED.obp, a hand-made object file for the dump tests.

Run it from this folder: python3 MIXED.py > MIXED.obp
Items: numbers are bytes; ("L", name) places a label; ("A", name) is a
2-byte operand holding the label's address; ("F", name) the same, but
written as 0 and set by a fix-up record after the routine's code, as the
compiler does when the operand has already left its code buffer.
"""

# P(a: INTEGER; var b: INTEGER; c: CHAR) is routine 1, F(x: INTEGER): INTEGER
# routine 2; E and E2 are EXTERN (4096, 4097). I at 8, CH at 10, X at 12, S
# (a set) at 14 of the main program's frame.
ROUTINES = [
    (1, "P", [181, 0, 8,
              188, 2, 72, 73, 2, 2, 189, 2,           # WRITE('HI')
              16, 14, 186, 112, 0, 0, 0, 0, 0, 0, 96,  # S := [1..3, 57, 58]
              159,
              161]),
    (2, "F", [181, 0, 0, 96, 8, 128, 0, 161]),
    (0, "MIXED", [181, ("F", "FRAME"),
                  5, 128, 8,                            # I := 5
                  96, 8, 178, ("F", "T"), ("L", "X"), 178, ("F", "E"),  # CASE I OF
                  ("L", "C1"), 1, 128, 12, 178, ("A", "X"),
                  ("L", "C3"), 2, 128, 12, 178, ("A", "X"),
                  ("L", "T"), 182, 0, 1, 0, 3, ("A", "EL"), ("A", "C1"), 0, 0, ("A", "C3"),
                  ("L", "EL"), 0, 128, 12, 178, ("A", "X"),
                  ("L", "E"),
                  48, 64, 2, 96, 8, 190, 2, 16, 8, 80, 10, 5, 191, 1,  # P(F(I), I, CH)
                  96, 8, 2, 187, 16, 0,                 # E(I)
                  20, 187, 16, 1,                       # E2 with 20 parameter bytes
                  16, 8, 1, 10, 1, 178, ("A", "L2"),    # FOR I := 1 TO 10 DO
                  ("L", "L1"), 96, 8, 6, 189, 0,        # WRITE(I)
                  ("L", "L2"), 145, ("A", "L1"),
                  ("L", "W"), 96, 8, 0, 144, 172, 177, ("F", "EX"),  # WHILE I > 0 DO
                  96, 8, 184, 128, 8, 178, ("A", "W"),  # I := I - 1
                  ("L", "EX"), 176, 0, 1, 128, 12,      # X := -1
                  189, 6,                               # WRITELN
                  161]),
]
FRAME = 8  # main program's frame above the mark area

def hexrec(tag, values, extra=""):
    s = sum(values) + sum(ord(c) for c in extra)
    body = "".join("%02X" % v for v in values[:1]) + extra + "".join("%02X" % v for v in values[1:])
    return tag + body + "%02X" % ((16383 - s) % 256)

lines, image_size = [], 0
for number, name, items in ROUTINES:
    labels, at = {"FRAME": FRAME}, image_size
    for it in items:  # first pass: label addresses
        if isinstance(it, tuple) and it[0] == "L":
            labels[it[1]] = at
        else:
            at += 2 if isinstance(it, tuple) else 1
    code, fixups = [], []
    for it in items:
        if isinstance(it, int):
            code.append(it)
        elif it[0] == "A":
            code += [labels[it[1]] >> 8, labels[it[1]] & 255]
        elif it[0] == "F":
            fixups.append((image_size + len(code), labels[it[1]]))
            code += [0, 0]
    lines.append(hexrec("P4", [number], name.ljust(8)))
    for i in range(0, len(code), 30):
        chunk = code[i:i + 30]
        lines.append(hexrec("P1", [len(chunk) + 1] + chunk))
    for loc, val in fixups:
        lines.append(hexrec("P2", [loc >> 8, loc & 255, val >> 8, val & 255]))
    image_size += len(code)
lines.append("P9")
print("\n".join(lines))
