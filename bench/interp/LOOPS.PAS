PROGRAM LOOPS;
{ Products of two 40 by 40 matrices in nested loops, SCALE times
  (bench/interp.sh sets SCALE). }
TYPE MAT = ARRAY[1..40, 1..40] OF INTEGER;
VAR A, B, C: MAT;
    I, J, K, R, S: INTEGER;
BEGIN
  FOR I := 1 TO 40 DO
    FOR J := 1 TO 40 DO
    BEGIN
      A[I, J] := (I + J) MOD 7;
      B[I, J] := (I * J) MOD 5
    END;
  FOR R := 1 TO {SCALE} DO
    FOR I := 1 TO 40 DO
      FOR J := 1 TO 40 DO
      BEGIN
        S := 0;
        FOR K := 1 TO 40 DO S := S + A[I, K] * B[K, J];
        C[I, J] := S MOD 1000
      END;
  S := 0;
  FOR I := 1 TO 40 DO
    FOR J := 1 TO 40 DO S := (S + C[I, J]) MOD 10000;
  WRITELN(S)
END.
