PROGRAM TREE;
{ A binary search tree of the numbers read from the input, with counts of
  repeated keys; printed in order, measured, and searched. }
TYPE PTR = ^NODE;
     NODE = RECORD
       KEY, TIMES: INTEGER;
       LEFT, RIGHT: PTR
     END;
VAR ROOT: PTR;
    X, N: INTEGER;

PROCEDURE ENTER(VAR T: PTR; K: INTEGER);
BEGIN
  IF T = NIL THEN
  BEGIN
    NEW(T);
    T^.KEY := K; T^.TIMES := 1; T^.LEFT := NIL; T^.RIGHT := NIL
  END
  ELSE IF K < T^.KEY THEN ENTER(T^.LEFT, K)
  ELSE IF K > T^.KEY THEN ENTER(T^.RIGHT, K)
  ELSE T^.TIMES := T^.TIMES + 1
END;

PROCEDURE WALK(T: PTR; DEPTH: INTEGER);
BEGIN
  IF T <> NIL THEN
  BEGIN
    WALK(T^.LEFT, DEPTH + 1);
    WRITE(T^.KEY:1);
    IF T^.TIMES > 1 THEN WRITE('x', T^.TIMES:1);
    WRITE('@', DEPTH:1, ' ');
    WALK(T^.RIGHT, DEPTH + 1)
  END
END;

FUNCTION HEIGHT(T: PTR): INTEGER;
VAR L, R: INTEGER;
BEGIN
  IF T = NIL THEN HEIGHT := 0
  ELSE
  BEGIN
    L := HEIGHT(T^.LEFT); R := HEIGHT(T^.RIGHT);
    IF L > R THEN HEIGHT := L + 1 ELSE HEIGHT := R + 1
  END
END;

FUNCTION FOUND(T: PTR; K: INTEGER): BOOLEAN;
VAR DONE: BOOLEAN;
BEGIN
  { AND evaluates both sides, so T^ must not be reached through NIL }
  DONE := FALSE;
  WHILE NOT DONE DO
    IF T = NIL THEN DONE := TRUE
    ELSE IF T^.KEY = K THEN DONE := TRUE
    ELSE IF K < T^.KEY THEN T := T^.LEFT ELSE T := T^.RIGHT;
  FOUND := T <> NIL
END;

BEGIN
  ROOT := NIL; N := 0;
  READ(X);
  WHILE X <> 0 DO
  BEGIN
    ENTER(ROOT, X);
    N := N + 1;
    READ(X)
  END;
  WRITELN(N:1, ' NUMBERS');
  WALK(ROOT, 0);
  WRITELN;
  WRITELN('HEIGHT', HEIGHT(ROOT):3);
  FOR X := -3 TO 3 DO
    IF FOUND(ROOT, X * 10) THEN WRITE(X * 10:4, ' YES') ELSE WRITE(X * 10:4, ' NO');
  WRITELN
END.
