PROGRAM FORLOOP;
{ FOR loops over INTEGER, CHAR, BOOLEAN and enumerations, up and down,
  empty loops and loops at the ends of the INTEGER range. }
TYPE DAY = (MON, TUE, WED, THU, FRI, SAT, SUN);
     SMALL = 1..5;
VAR I, J, N: INTEGER;
    C: CHAR;
    B: BOOLEAN;
    D: DAY;
    S: SMALL;
BEGIN
  FOR C := 'A' TO 'Z' DO WRITE(C);
  WRITELN;
  FOR C := 'z' DOWNTO 'q' DO WRITE(C);
  WRITELN;
  FOR B := FALSE TO TRUE DO
    IF B THEN WRITE('TRUE ') ELSE WRITE('FALSE ');
  WRITELN;
  N := 0;
  FOR D := MON TO SUN DO N := N + ORD(D);
  FOR D := SUN DOWNTO SAT DO N := N * 10 + ORD(D);
  WRITELN('DAYS', N:6);
  N := 0;
  FOR I := 5 TO 4 DO N := N + 1;
  FOR I := 4 DOWNTO 5 DO N := N + 1;
  WRITELN('EMPTY LOOPS RAN', N:2, ' TIMES');
  N := 0;
  FOR I := 32760 TO 32767 DO N := N + 1;
  WRITELN('TO 32767:', N:2, ' TIMES, I ENDS AT', I:6);
  N := 0;
  FOR I := -32760 DOWNTO -32768 DO N := N + 1;
  WRITELN('DOWNTO -32768:', N:2, ' TIMES, I ENDS AT', I:7);
  N := 0;
  FOR I := 1 TO 10 DO
    FOR J := I TO 10 DO N := N + 1;
  WRITELN('TRIANGLE', N:4);
  N := 3;
  FOR I := 1 TO N DO
  BEGIN
    N := N + 1;
    WRITE(I:2)
  END;
  WRITELN(' LIMIT FIXED AT ENTRY, N NOW', N:2);
  FOR S := 1 TO 5 DO WRITE(ORD(S * S):3);
  WRITELN
END.
