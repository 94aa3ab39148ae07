PROGRAM RECURSE;
{ Fibonacci numbers by plain recursion, the sums kept below 10000;
  SCALE times (bench/interp.sh sets SCALE). }
VAR R, S: INTEGER;
FUNCTION FIB(N: INTEGER): INTEGER;
BEGIN
  IF N < 2 THEN FIB := N ELSE FIB := (FIB(N - 1) + FIB(N - 2)) MOD 10000
END;
BEGIN
  S := 0;
  FOR R := 1 TO {SCALE} DO S := (S + FIB(22)) MOD 10000;
  WRITELN(S)
END.
