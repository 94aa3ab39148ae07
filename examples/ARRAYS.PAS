PROGRAM ARRAYS;
(* Arrays, strings, FOR loops in both directions, hexadecimal constants. *)
CONST N = 8; MASK = $FF;
TYPE
  NAME = PACKED ARRAY [1..5] OF CHAR;
  TABLE = ARRAY [1..N] OF INTEGER;
  GRID = ARRAY [0..2, 0..2] OF CHAR;
VAR T: TABLE; G: GRID; S: NAME; I, J, K: INTEGER;

PROCEDURE SORT(VAR A: TABLE);
VAR I, J, X: INTEGER;
BEGIN
  FOR I := 2 TO N DO
  BEGIN
    X := A[I]; J := I - 1;
    WHILE (J > 0) AND (A[J] > X) DO
    BEGIN A[J + 1] := A[J]; J := J - 1 END;
    A[J + 1] := X
  END
END;

BEGIN
  FOR I := 1 TO N DO T[I] := (I * 37) MOD 11;
  SORT(T);
  FOR I := N DOWNTO 1 DO WRITE(T[I]:4);
  WRITELN;
  FOR I := 0 TO 2 DO
    FOR J := 0 TO 2 DO
      IF I = J THEN G[I, J] := 'X' ELSE G[I][J] := '.';
  S := 'HELLO';
  IF S = 'HELLO' THEN WRITELN(S, ' WORLD':7);
  K := MASK DIV 16;
  WRITELN(K)
END.
