PROGRAM READNUM;
{ Reads a count, then that many numbers, then lines of characters up to
  the end of the input. }
VAR N, I, X, SUM, MAX, MIN, LINES, CHARS: INTEGER;
    C: CHAR;
BEGIN
  READ(N);
  SUM := 0; MAX := -32767; MIN := 32767;
  FOR I := 1 TO N DO
  BEGIN
    READ(X);
    SUM := SUM + X;
    IF X > MAX THEN MAX := X;
    IF X < MIN THEN MIN := X
  END;
  READLN;
  WRITELN('COUNT', N:4, ' SUM', SUM:7, ' MIN', MIN:7, ' MAX', MAX:7);
  LINES := 0; CHARS := 0;
  WHILE NOT EOF DO
  BEGIN
    LINES := LINES + 1;
    WRITE(LINES:2, ': ');
    WHILE NOT EOLN DO
    BEGIN
      READ(C);
      CHARS := CHARS + 1;
      IF (C >= 'a') AND (C <= 'z') THEN C := CHR(ORD(C) - 32);
      WRITE(C)
    END;
    READLN;
    WRITELN
  END;
  WRITELN(LINES:1, ' LINES,', CHARS:4, ' CHARACTERS')
END.
