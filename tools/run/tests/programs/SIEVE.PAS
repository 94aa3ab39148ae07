PROGRAM SIEVE;
{ Primes below 59 with a set, and below 1000 with an array of BOOLEAN. }
TYPE SMALL = SET OF 0..58;
VAR CANDS, PRIMES: SMALL;
    I, J, COUNT: INTEGER;
    FLAGS: ARRAY[2..1000] OF BOOLEAN;
BEGIN
  CANDS := [];
  FOR I := 2 TO 58 DO CANDS := CANDS + [I];
  PRIMES := [];
  I := 2;
  WHILE CANDS <> [] DO
  BEGIN
    WHILE NOT (I IN CANDS) DO I := I + 1;
    PRIMES := PRIMES + [I];
    J := I;
    WHILE J <= 58 DO
    BEGIN
      CANDS := CANDS - [J];
      J := J + I
    END
  END;
  COUNT := 0;
  FOR I := 0 TO 58 DO
    IF I IN PRIMES THEN
    BEGIN
      WRITE(I:3);
      COUNT := COUNT + 1
    END;
  WRITELN;
  WRITELN('PRIMES BELOW 59:', COUNT:3);
  IF [2, 3, 5, 7] <= PRIMES THEN WRITELN('2 3 5 7 ARE PRIME');
  IF NOT ([2, 4] <= PRIMES) THEN WRITELN('4 IS NOT');
  IF PRIMES >= [53] THEN WRITELN('53 IS PRIME');
  IF PRIMES * [0, 1, 9, 15, 21, 25, 27, 33, 35, 39, 45, 49, 51, 55, 57] = [] THEN
    WRITELN('NO ODD COMPOSITES');

  FOR I := 2 TO 1000 DO FLAGS[I] := TRUE;
  FOR I := 2 TO 31 DO
    IF FLAGS[I] THEN
    BEGIN
      J := I * I;
      WHILE J <= 1000 DO
      BEGIN
        FLAGS[J] := FALSE;
        J := J + I
      END
    END;
  COUNT := 0;
  FOR I := 2 TO 1000 DO
    IF FLAGS[I] THEN COUNT := COUNT + 1;
  WRITELN('PRIMES BELOW 1001:', COUNT:4);
  FOR I := 990 DOWNTO 900 DO
    IF FLAGS[I] THEN WRITE(I:4);
  WRITELN
END.
