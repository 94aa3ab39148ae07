PROGRAM TOUR;
{ nested routines, every statement kind, CASE with ELSE, sets, strings,
  calls with CUPS and CXP }
TYPE DAY = (MON, TUE, WED);
  CS = SET OF 0..58;
VAR I, N: INTEGER; C: CHAR; S: CS; D: DAY;
PROCEDURE LOG(X: INTEGER); EXTERN = 4096;
FUNCTION SQ(X: INTEGER): INTEGER;
  FUNCTION TWICE(Y: INTEGER): INTEGER;
  BEGIN TWICE := Y + Y END;
BEGIN SQ := X * X + TWICE(0) END;
PROCEDURE SHOW(A, B: INTEGER);
BEGIN WRITE(A: 4, B: 4); WRITELN(' OK') END;
BEGIN
  N := 0;
  FOR I := 1 TO 3 DO N := N + SQ(I);
  WHILE N > 10 DO N := N - 10;
  REPEAT N := N + 1 UNTIL N >= 5;
  IF N = 5 THEN C := 'Y' ELSE C := 'N';
  S := [1, 3, 5, 7, 9];
  IF N IN S THEN SHOW(SQ(N), N);
  D := TUE;
  CASE D OF MON: N := 1; WED, TUE: N := 2 ELSE N := 0 END;
  LOG(N);
  BEGIN WRITELN('DONE') END
END.
