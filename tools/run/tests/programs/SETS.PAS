PROGRAM SETS;
{ Set operators and relations, constructors with computed members. }
TYPE DIGITSET = SET OF 0..58;
VAR EVENS, ODDS, SMALL, S, T: DIGITSET;
    I, N: INTEGER;

PROCEDURE SHOW(S: DIGITSET);
VAR I: INTEGER;
BEGIN
  WRITE('[');
  FOR I := 0 TO 58 DO
    IF I IN S THEN WRITE(' ', I:1);
  WRITELN(' ]')
END;

FUNCTION CARD(S: DIGITSET): INTEGER;
VAR I, N: INTEGER;
BEGIN
  N := 0;
  FOR I := 0 TO 58 DO
    IF I IN S THEN N := N + 1;
  CARD := N
END;

PROCEDURE ADDTO(VAR S: DIGITSET; X: INTEGER);
BEGIN
  S := S + [X]
END;

BEGIN
  EVENS := []; ODDS := [];
  FOR I := 0 TO 29 DO
  BEGIN
    EVENS := EVENS + [2 * I];
    IF I < 29 THEN ADDTO(ODDS, 2 * I + 1)
  END;
  SMALL := [0, 1, 2, 3, 4, 5, 6, 7, 8, 9];
  SHOW(SMALL);
  SHOW(EVENS * SMALL);
  SHOW(SMALL - EVENS);
  SHOW(ODDS * [1, 57, 58]);
  WRITELN('CARD EVENS', CARD(EVENS):3, ' ODDS', CARD(ODDS):3,
          ' ALL', CARD(EVENS + ODDS):3, ' NONE', CARD(EVENS * ODDS):3);
  S := [1, 2, 3]; T := [1, 2, 3, 4];
  IF S <= T THEN WRITE('S<=T ') ELSE WRITE('NOT S<=T ');
  IF T <= S THEN WRITE('T<=S ') ELSE WRITE('NOT T<=S ');
  IF T >= S THEN WRITE('T>=S ') ELSE WRITE('NOT T>=S ');
  IF S >= T THEN WRITE('S>=T ') ELSE WRITE('NOT S>=T ');
  IF S = T THEN WRITE('S=T ') ELSE WRITE('S<>T ');
  IF S + [4] = T THEN WRITE('S+[4]=T ');
  IF S <> T - [4] THEN WRITE('WRONG') ELSE WRITE('S=T-[4]');
  WRITELN;
  IF S >= S THEN WRITE('S>=S ');
  IF S <= S THEN WRITE('S<=S ');
  IF [] <= S THEN WRITE('[]<=S ');
  IF NOT (S <= []) THEN WRITE('NOT S<=[] ');
  WRITELN;
  N := 5;
  S := [N, N + 1, 2 * N, 58, 0];
  SHOW(S);
  FOR I := -2 TO 60 DO
    IF I IN S THEN WRITE(I:3);
  WRITELN;
  IF (59 IN S) OR (-1 IN S) OR (1000 IN S) THEN WRITELN('WRONG')
  ELSE WRITELN('59, -1 AND 1000 ARE NOT MEMBERS')
END.
