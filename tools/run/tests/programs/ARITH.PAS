PROGRAM ARITH;
{ Integer arithmetic: signs of DIV and MOD, precedence, ODD, ORD and CHR,
  hexadecimal constants, BOOLEAN operators, widths. }
CONST BIG = 32767;
      MASK = $FF;
VAR A, B, I: INTEGER;
    P, Q: BOOLEAN;
BEGIN
  FOR A := -7 TO 7 DO
    IF A MOD 3 = 0 THEN
    BEGIN
      B := 2;
      WRITE(A:3, ' DIV', B:2, ' =', A DIV B:3, '  MOD', B:2, ' =', A MOD B:3);
      WRITELN('   ', A:3, ' DIV', -B:3, ' =', A DIV (-B):3, '  MOD', -B:3, ' =', A MOD (-B):3)
    END;
  WRITELN(2 + 3 * 4:4, (2 + 3) * 4:4, 20 - 6 - 4:4, 100 DIV 7 DIV 2:4, -5 + 2:4);
  WRITELN(BIG:6, -BIG:7, MASK:4, $10:3, $7FFF:6);
  WRITELN(BIG DIV 2 * 2 + 1:6, 255 * 128:6, -255 * 128:7);
  FOR I := -3 TO 3 DO
    IF ODD(I) THEN WRITE(I:3, ' ODD') ELSE WRITE(I:3, ' EVEN');
  WRITELN;
  WRITELN(ORD('A'):4, ORD(' '):4, CHR(72), CHR(73), ORD(CHR(122)):4, ORD(TRUE):2, ORD(FALSE):2);
  P := TRUE; Q := FALSE;
  IF P AND NOT Q THEN WRITE('P AND NOT Q ');
  IF P OR Q THEN WRITE('P OR Q ');
  IF NOT (P AND Q) THEN WRITE('NOT (P AND Q) ');
  IF (P = TRUE) AND (Q < P) THEN WRITE('FALSE < TRUE ');
  IF (3 < 4) = TRUE THEN WRITE('RELATIONS ARE BOOLEAN');
  WRITELN;
  WRITELN(12345:1, 12345:3, 12345:8, -12345:3, -1:5, 0:1);
  WRITELN('X':1, 'Y':4, '|')
END.
