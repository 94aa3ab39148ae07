#!/usr/bin/env python3
"""Generate Kestrin benchmark programs of a given number of source lines.

    bench/genprog.py LINES [--fpc | --fixups] [--dense] [-o FILE]

Default: a program that uses the whole accepted language: CONST (integers,
hexadecimal, negative, strings in both kinds of quotes, characters), TYPE
(enumerations, subranges, packed arrays, multi-dimensional arrays, records
with variant parts, sets of 0..58, pointers declared before their targets),
VAR, nested procedures and functions with value and VAR parameters,
FORWARD and EXTERN routines, every statement (assignment, compound, IF with
and without ELSE, CASE with ELSE, WHILE, REPEAT, FOR TO and DOWNTO), the
standard routines, set constructors and operators, string comparisons and
WRITE/WRITELN with and without field widths.

--fpc: the same program restricted to what Free Pascal also accepts: no
FORWARD (Free Pascal wants the whole heading again where this language
takes the name only), no EXTERN, no RELEASE, no double-quoted strings and
no "/" (integer division here, real division there).

--dense: several statements to a line (about 36 bytes a line) instead of
one (about 23 bytes a line); the same program on fewer lines.

--fixups: a program of long routines whose IF, WHILE, FOR and CASE
statements jump forward over much more code than the 30-byte code buffer
holds, so that their forward jumps are planted by "P2" records.

Every name is unique in its first 8 characters, every line is at most 120
characters long, and no frame comes near 32767 bytes. Every size has the
same shape: units of 400 lines (a procedure with three functions inside)
and a main body that calls them, so programs of 100,000 lines and more have
more than 255 routines and their routine numbers wrap; the compiler
reports that (252), and code past 32767 bytes (253), once each, and
writes the same object as without the reports. The line count is exact.
"""
import argparse
import functools
import sys

MAXLINE = 120
UNITLINES = 400  # lines of one unit: a procedure and its three functions


class Out:
    def __init__(self):
        self.lines = []

    def add(self, text):
        for line in text.split("\n"):
            if len(line) > MAXLINE:
                raise SystemExit("generated line longer than %d: %r" % (MAXLINE, line))
            self.lines.append(line)

    def __len__(self):
        return len(self.lines)


def header(out, full):
    out.add("""PROGRAM BENCH;
{ Generated benchmark program: every declaration kind, nested routines,
  every statement, sets, strings and output. }
CONST
  CMAX = 58; CLIM = 100; CHEX = $7F; CNEG = -5; CNEGMAX = -CMAX;
  CGREET = 'HELLO, WORLD';
  CNAME = 'KESTR';
  CQUOTE = 'IT''S';
  CCH = 'Q'; (* a character constant *)""")
    if full:
        out.add("  CDOUBLE = \"DOUBLE QUOTED\";")
    out.add("""TYPE
  COLOUR = (CRED, CGREEN, CBLUE, CWHITE, CBLACK);
  SMALL = 0..58;
  INDEX = 1..10;
  HUES = CGREEN..CWHITE;
  LETTER = 'A'..'Z';
  NAME5 = PACKED ARRAY[1..5] OF CHAR;
  VECTOR = ARRAY[INDEX] OF INTEGER;
  MATRIX = ARRAY[1..4, 1..4] OF INTEGER;
  BITS = SET OF SMALL;
  NODEP = ^NODE;
  NODE = RECORD
    KEY: INTEGER;
    NEXT: NODEP;
    TAG: NAME5;
    CASE KIND: COLOUR OF
      CRED: (IV: INTEGER);
      CGREEN, CBLUE: (CV: CHAR; BV: BOOLEAN);
      CWHITE, CBLACK: (SV: BITS)
  END;
  TABLE = ARRAY[COLOUR] OF NODEP;
  NODES = ARRAY[INDEX] OF NODE;
  LREC = RECORD F1: INTEGER; F2: CHAR; F3: HUES END;
VAR
  GI, GJ, GK: INTEGER;
  GC: CHAR;
  GB: BOOLEAN;
  GCOL: COLOUR;
  GS, GT: BITS;
  GV: VECTOR;
  GM: MATRIX;
  GN: NAME5;
  GP, GQ: NODEP;
  GR: NODE;
  GTAB: TABLE;
  GNS: NODES;
  GSM: SMALL;
  GL: LETTER;
  GHUE: HUES;
  GLR: LREC;""")


def deep_chain(out, depth):
    """Routines nested DEPTH levels deep, each using its parent's variable."""
    for d in range(1, depth + 1):
        ind = "  " * (d - 1)
        out.add("%sPROCEDURE DEEP%02d(VAR A%02d: INTEGER; B%02d: INTEGER);" % (ind, d, d, d))
        out.add("%sVAR V%02d: INTEGER;" % (ind, d))
    for d in range(depth, 0, -1):
        ind = "  " * (d - 1)
        out.add("%sBEGIN" % ind)
        if d == depth:
            out.add("%s  V%02d := B%02d * 2; A%02d := A%02d + V%02d" % (ind, d, d, d, d, d))
        else:
            up = "V%02d" % (d - 1) if d > 1 else "GI"
            out.add("%s  V%02d := B%02d + %s; DEEP%02d(V%02d, B%02d + 1); A%02d := V%02d"
                    % (ind, d, d, up, d + 1, d, d, d, d))
        out.add("%sEND;" % ind)


def chunk_values(v, k, full):
    m = k % 97 + 1
    d = dict(v, k=k % 30000, m=m, m59=k % 50 + 8, m4=k % 4, m26=k % 26)
    d["div"] = "/" if full and k % 2 else "DIV"
    return d


def chunk(out, v, k, full, dense):
    """One block of statements; V maps role names to the variables in scope."""
    if not dense:
        return chunk_plain(out, v, k, full)
    d = chunk_values(v, k, full)
    out.add("""  {I} := ({X} + {m}) * 3 - {J} {div} 5 + {K} MOD 7 - CNEG;
  {Y} := {Y} + ORD({C}) - ORD('A') + $1F;
  {B} := ({I} > {J}) AND ({K} <> 0) OR NOT ({Y} >= CLIM);
  IF {B} THEN
    BEGIN {J} := {J} + 1; {K} := {K} - 1 END
  ELSE IF {I} < -{m} THEN
    {J} := {J} - 2
  ELSE
    {J} := {J} + {I} MOD 3;
  CASE ({I} + {m}) MOD 5 OF
    0: {COL} := CRED;
    1, 2: {COL} := CBLUE;
    3: BEGIN {COL} := CWHITE; {J} := {J} + 1 END;
  ELSE
    {COL} := CBLACK
  END;
  WHILE ({I} > 0) AND ({J} < CLIM) DO
    BEGIN {I} := {I} - 3; {J} := {J} + 2 END;
  REPEAT
    {K} := {K} + 1; {Y} := {Y} - 1
  UNTIL ({K} > 10) OR ({Y} < 0);
  FOR {I} := 1 TO 10 DO
    {V}[{I}] := {I} * {m} + GV[11 - {I}];
  FOR {I} := 10 DOWNTO 1 DO
    GM[{I} MOD 4 + 1, 1 + {I} DIV 4] := {V}[{I}] - GM[2, 3];
  {LS} := [1, 3, {m59}, {I} MOD 59, {J} MOD 59] + {S} - [5, 7] * GS;
  IF ({I} IN {LS}) AND ({LS} <= {S}) OR ({LS} <> GS) AND NOT ({LS} >= [{m59}]) THEN
    {S} := {S} + [ORD({C}) MOD 59, CMAX];
  {R}.F1 := {I} + {R}.F1; {R}.F2 := {C}; {R}.F3 := CBLUE;
  GR.KEY := {R}.F1; GR.KIND := {COL};
  CASE GR.KIND OF
    CRED: GR.IV := {k};
    CGREEN, CBLUE: BEGIN GR.CV := 'Z'; GR.BV := NOT {B} END;
    CWHITE, CBLACK: GR.SV := {LS}
  END;
  NEW({P}); {P}^.KEY := {I}; {P}^.NEXT := GQ; GQ := {P}; {P}^.TAG := CNAME;
  IF {P}^.NEXT <> NIL THEN {P}^.NEXT^.KEY := {P}^.KEY + GNS[{m4} + 1].KEY;
  GNS[{I} MOD 10 + 1] := {P}^; GTAB[{COL}] := {P};
  {N} := 'ABCDE';
  IF {N} = GN THEN WRITELN('SAME NAMES: ', {N}) ELSE IF {N} < CNAME THEN WRITE({N}, ' ');
  WRITELN('CHUNK ', {k}:5, ' I=', {I}:4, ' C=', {C}, ' ', ORD({COL}), CQUOTE);
  FOR {COL} := CRED TO CBLACK DO
    IF GTAB[{COL}] = NIL THEN GTAB[{COL}] := GQ;
  GSM := {I} MOD 59; GL := CHR(ORD('A') + {I} MOD 26); GHUE := CGREEN;
  {Y} := {Y} + ORD(GL) + ORD(GSM) * 2 + ORD(GHUE) + ORD(ODD({K}));""".format(**d))
    if full:
        out.add("""  IF {B} AND ({k} MOD 3 = 0) THEN
    BEGIN XPUT({I}); RELEASE({P}); WRITELN("DONE ", {k}:1) END;""".format(**d))
    else:
        out.add("""  IF {B} AND ({k} MOD 3 = 0) THEN
    BEGIN {P} := NIL; WRITELN('DONE ', {k}:1) END;""".format(**d))
    out.add("""  IF EOF THEN WRITELN ELSE IF EOLN THEN READLN ELSE READ(GC, GI);""")


def chunk_plain(out, v, k, full):
    """The statements of chunk() laid out one to a line, as Pascal is commonly
    written: the same symbols on about twice the lines."""
    d = chunk_values(v, k, full)
    out.add("""  {I} := ({X} + {m}) * 3 - {J} {div} 5 + {K} MOD 7 - CNEG;
  {Y} := {Y} + ORD({C}) - ORD('A') + $1F;
  {B} := ({I} > {J}) AND ({K} <> 0) OR NOT ({Y} >= CLIM);
  IF {B} THEN
  BEGIN
    {J} := {J} + 1;
    {K} := {K} - 1
  END
  ELSE IF {I} < -{m} THEN
    {J} := {J} - 2
  ELSE
    {J} := {J} + {I} MOD 3;
  CASE ({I} + {m}) MOD 5 OF
    0: {COL} := CRED;
    1, 2: {COL} := CBLUE;
    3:
      BEGIN
        {COL} := CWHITE;
        {J} := {J} + 1
      END;
  ELSE
    {COL} := CBLACK
  END;
  WHILE ({I} > 0) AND ({J} < CLIM) DO
  BEGIN
    {I} := {I} - 3;
    {J} := {J} + 2
  END;
  REPEAT
    {K} := {K} + 1;
    {Y} := {Y} - 1
  UNTIL ({K} > 10) OR ({Y} < 0);
  FOR {I} := 1 TO 10 DO
    {V}[{I}] := {I} * {m} + GV[11 - {I}];
  FOR {I} := 10 DOWNTO 1 DO
    GM[{I} MOD 4 + 1, 1 + {I} DIV 4] := {V}[{I}] - GM[2, 3];
  {LS} := [1, 3, {m59}, {I} MOD 59, {J} MOD 59] + {S} - [5, 7] * GS;
  IF ({I} IN {LS}) AND ({LS} <= {S})
    OR ({LS} <> GS) AND NOT ({LS} >= [{m59}]) THEN
    {S} := {S} + [ORD({C}) MOD 59, CMAX];
  {R}.F1 := {I} + {R}.F1;
  {R}.F2 := {C};
  {R}.F3 := CBLUE;
  GR.KEY := {R}.F1;
  GR.KIND := {COL};
  CASE GR.KIND OF
    CRED: GR.IV := {k};
    CGREEN, CBLUE:
      BEGIN
        GR.CV := 'Z';
        GR.BV := NOT {B}
      END;
    CWHITE, CBLACK: GR.SV := {LS}
  END;
  NEW({P});
  {P}^.KEY := {I};
  {P}^.NEXT := GQ;
  GQ := {P};
  {P}^.TAG := CNAME;
  IF {P}^.NEXT <> NIL THEN
    {P}^.NEXT^.KEY := {P}^.KEY + GNS[{m4} + 1].KEY;
  GNS[{I} MOD 10 + 1] := {P}^;
  GTAB[{COL}] := {P};
  {N} := 'ABCDE';
  IF {N} = GN THEN
    WRITELN('SAME NAMES: ', {N})
  ELSE IF {N} < CNAME THEN
    WRITE({N}, ' ');
  WRITELN('CHUNK ', {k}:5, ' I=', {I}:4, ' C=', {C}, ' ', ORD({COL}), CQUOTE);
  FOR {COL} := CRED TO CBLACK DO
    IF GTAB[{COL}] = NIL THEN
      GTAB[{COL}] := GQ;
  GSM := {I} MOD 59;
  GL := CHR(ORD('A') + {I} MOD 26);
  GHUE := CGREEN;
  {Y} := {Y} + ORD(GL) + ORD(GSM) * 2 + ORD(GHUE) + ORD(ODD({K}));""".format(**d))
    if full:
        out.add("""  IF {B} AND ({k} MOD 3 = 0) THEN
  BEGIN
    XPUT({I});
    RELEASE({P});
    WRITELN("DONE ", {k}:1)
  END;""".format(**d))
    else:
        out.add("""  IF {B} AND ({k} MOD 3 = 0) THEN
  BEGIN
    {P} := NIL;
    WRITELN('DONE ', {k}:1)
  END;""".format(**d))
    out.add("""  IF EOF THEN
    WRITELN
  ELSE IF EOLN THEN
    READLN
  ELSE
    READ(GC, GI);""")


@functools.lru_cache(maxsize=None)
def chunk_lines(full, dense):
    """The number of lines of one chunk."""
    probe = Out()
    chunk(probe, dict((r, r) for r in "I J K X Y C S B COL LS V R N P".split()), 0, full, dense)
    return len(probe)


def unit(out, g, budget, full, prev, dense):
    """A procedure with two nested functions (the inner one a level deeper) and
    a third one beside them; its body is filled with chunks up to BUDGET lines."""
    start = len(out)
    out.add("""PROCEDURE PR{g:05d}(X: INTEGER; VAR Y: INTEGER; C: CHAR; VAR S: BITS);
CONST KLOC = {g}; KSTR = 'UNIT';
TYPE LCOUNT = 0..KLOC;
VAR
  I, J, K: INTEGER; LB: BOOLEAN; LC: COLOUR; LS: BITS; LV: VECTOR;
  LR: LREC; LN: NAME5; LP: NODEP; LCNT: LCOUNT;
  FUNCTION FA{g:05d}(N: INTEGER): INTEGER;
  VAR T: INTEGER;
    FUNCTION FB{g:05d}(M: INTEGER; VAR R: INTEGER): BOOLEAN;
    BEGIN
      R := R + M + T + I;
      FB{g:05d} := ODD(R) OR (R > KLOC)
    END;
  BEGIN
    T := N;
    IF FB{g:05d}(N, T) THEN FA{g:05d} := T ELSE FA{g:05d} := -T
  END;
  FUNCTION FC{g:05d}(VAR Q: LREC; D: CHAR): CHAR;
  BEGIN
    Q.F2 := D;
    IF Q.F1 > 0 THEN FC{g:05d} := D ELSE FC{g:05d} := CCH
  END;
BEGIN
  I := X; J := KLOC; K := 0; LCNT := 0; LR.F1 := 0;
  Y := Y + FA{g:05d}(I MOD 10);
  C := FC{g:05d}(LR, C);""".format(g=g))
    if prev:
        out.add("  IF X > 0 THEN PR%05d(X - 1, J, C, LS);" % prev)
    v = dict(I="I", J="J", K="K", X="X", Y="Y", C="C", S="S", B="LB", COL="LC",
             LS="LS", V="LV", R="LR", N="LN", P="LP")
    k = g * 1000
    while True:
        chunk(out, v, k, full, dense)
        k += 1
        if len(out) - start + chunk_lines(full, dense) + 18 > budget:
            break
    while len(out) - start < budget - 2:
        out.add("  J := J + %d; K := K - J MOD 7;" % (len(out) % 100))
    out.add("  WRITELN(KSTR, KLOC:3)")
    out.add("END;")


def mainbody(out, nlines, full, units, dense):
    out.add("BEGIN")
    out.add("  GI := 0; GJ := 1; GK := 2; GC := 'A'; GN := CNAME; GQ := NIL;")
    out.add("  GS := []; GT := [0, CMAX]; GCOL := CGREEN; GLR.F1 := 1;")
    out.add("  WRITELN(CGREET); DEEP01(GI, 1);")
    if full:
        out.add("  WRITELN(CDOUBLE); GI := FWD(GJ);")
    for g in range(1, units + 1):
        out.add("  PR%05d(GI, GJ, GC, GT);" % g)
    v = dict(I="GI", J="GJ", K="GK", X="GK", Y="GJ", C="GC", S="GT", B="GB",
             COL="GCOL", LS="GS", V="GV", R="GLR", N="GN", P="GP")
    k = 0
    while len(out) + chunk_lines(full, dense) + 18 < nlines - 1:
        chunk(out, v, k, full, dense)
        k += 1
    while len(out) < nlines - 2:
        out.add("  GI := GI + %d;" % (len(out) % 100))
    out.add("  WRITELN('END')")
    out.add("END.")


def whole_language(nlines, full, dense):
    out = Out()
    header(out, full)
    deep_chain(out, 10)
    if full:
        out.add("PROCEDURE XPUT(N: INTEGER); EXTERN = 4096;")
        out.add("FUNCTION FWD(VAR A: INTEGER): INTEGER; FORWARD;")
        out.add("(* The forward function is completed after a routine that calls it. *)")
        out.add("PROCEDURE USEFWD; VAR U: INTEGER; BEGIN U := 3; U := FWD(U) END;")
        out.add("FUNCTION FWD; BEGIN A := A + 1; FWD := A * 2 END;")
    # Units of a fixed size, so that every size of program has the same shape
    # (and no routine outgrows what Free Pascal can compile); the main body
    # calls every unit and fills the remaining lines.
    units = max(1, (nlines - len(out) - 200) // (UNITLINES + 1))
    for g in range(1, units + 1):
        unit(out, g, UNITLINES, full, g - 1, dense)
    mainbody(out, nlines, full, units, dense)
    return out


def fixups(nlines):
    """Long routines whose forward jumps leave the code buffer before planting:
    every THEN part, ELSE part and loop body below is longer than 30 bytes."""
    out = Out()
    out.add("PROGRAM FIXUPS;")
    out.add("VAR GA, GB, GC: INTEGER; GV: ARRAY[1..20] OF INTEGER;")
    routines = max(1, min(200, nlines // 1000))
    per = (nlines - 4 - routines) // routines
    group = [
        "  IF X > {a} THEN BEGIN Y := Y + X * 3 - GA DIV 7; GV[{b}] := GV[{c}] + Y END",
        "  ELSE BEGIN X := X + (GB - GC) * {a} MOD 13; GA := GA - Y * {b} END;",
        "  WHILE Y < {a} DO BEGIN Y := Y + GV[{b}] * 2 + 1; GB := GB + X DIV 3 - GC END;",
        "  IF GA <> {c} THEN",
        "    FOR I := 1 TO X MOD {b} DO",
        "      WHILE J < {a} DO",
        "        BEGIN",
        "          J := J + GV[{c}] * 2 - X MOD 3;",
        "          GV[{b}] := GV[(X + J) MOD 20 + 1] + Y * 2 - 1",
        "        END",
        "  ELSE IF GB > {b} THEN",
        "    REPEAT GC := GC + GV[{c}] * X - GA DIV 5; Y := Y - GB * 3 UNTIL Y < {a}",
        "  ELSE",
        "    CASE X MOD 3 OF",
        "      0: BEGIN Y := Y + 1; GV[1] := GV[2] + GV[3] * GV[4]; X := X - GA * GB END;",
        "      1: BEGIN Y := Y - 1; GV[5] := GV[6] - GV[7] * GV[8]; X := X + GB * GC END",
        "    ELSE",
        "      BEGIN Y := Y * 2; GV[9] := GV[10] DIV 3 + GV[11]; X := X + GC - GA END",
        "    END;",
    ]
    for r in range(1, routines + 1):
        start = len(out)
        out.add("PROCEDURE LONG%04d(X: INTEGER; VAR Y: INTEGER);" % r)
        out.add("VAR I, J: INTEGER;")
        out.add("BEGIN")
        out.add("  I := 0; J := 0;")
        k = 0
        while len(out) - start + len(group) + 2 < per:
            for line in group:
                out.add(line.format(a=k % 90 + 10, b=k % 20 + 1, c=(k * 7) % 20 + 1))
            k += 1
        while len(out) - start < per - 1:
            out.add("  J := J + %d;" % (len(out) % 100))
        out.add("END;")
    out.add("BEGIN")
    while len(out) < nlines - 1 - routines:
        out.add("  GA := GA + 1;")
    for r in range(1, routines + 1):
        out.add("  LONG%04d(GA, GB);" % r)
    out.add("END.")
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("lines", type=int)
    kind = ap.add_mutually_exclusive_group()
    kind.add_argument("--fpc", action="store_true", help="Free Pascal compatible subset")
    kind.add_argument("--fixups", action="store_true", help="many P2 fix-ups")
    ap.add_argument("--dense", action="store_true",
                    help="several statements to a line (about 36 bytes a line, not 20)")
    ap.add_argument("-o", "--output", help="output file (default: standard output)")
    a = ap.parse_args()
    if a.lines < 200:
        raise SystemExit("at least 200 lines")
    out = fixups(a.lines) if a.fixups else whole_language(a.lines, not a.fpc, a.dense)
    text = "\n".join(out.lines) + "\n"
    if a.output:
        with open(a.output, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
