PROGRAM SETS;
(* Enumerations, subranges, sets of 0..58 and the CASE statement. *)
TYPE
  DAY = (MON, TUE, WED, THU, FRI, SAT, SUN);
  DIGIT = 0..9;
  DIGITS = SET OF DIGIT;
VAR D: DAY; N: INTEGER; SEEN: DIGITS; C: CHAR;
BEGIN
  SEEN := [];
  REPEAT
    READ(C);
    IF (C >= '0') AND (C <= '9') THEN
      SEEN := SEEN + [ORD(C) - ORD('0')]
  UNTIL EOLN;
  READLN;
  FOR N := 0 TO 9 DO
    IF N IN SEEN THEN WRITE(N:2);
  WRITELN;
  IF SEEN * [1, 3, 5, 7, 9] = [] THEN WRITELN('NO ODD DIGITS');
  FOR D := MON TO SUN DO
    CASE D OF
      SAT, SUN: WRITE('W');
      MON: WRITE('M')
    ELSE WRITE('-')
    END;
  WRITELN
END.
