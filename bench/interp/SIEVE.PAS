PROGRAM SIEVE;
{ Primes below 8191, counted 10 * SCALE times (bench/interp.sh sets SCALE). }
VAR FLAGS: ARRAY[2..8190] OF BOOLEAN;
    I, J, COUNT, ROUND: INTEGER;
BEGIN
  FOR ROUND := 1 TO 10 * {SCALE} DO
  BEGIN
    COUNT := 0;
    FOR I := 2 TO 8190 DO FLAGS[I] := TRUE;
    FOR I := 2 TO 8190 DO
      IF FLAGS[I] THEN
      BEGIN
        COUNT := COUNT + 1;
        J := I + I;
        WHILE J <= 8190 DO
        BEGIN
          FLAGS[J] := FALSE;
          J := J + I
        END
      END
  END;
  WRITELN(COUNT)
END.
