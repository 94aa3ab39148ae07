PROGRAM MATRIX;
{ Two-dimensional arrays, arrays indexed by CHAR and by enumerations,
  a magic square, and a function result set from a nested procedure. }
CONST N = 5;
TYPE SIDE = 1..N;
     GRID = ARRAY[SIDE, SIDE] OF INTEGER;
     SUIT = (CLUBS, DIAMONDS, HEARTS, SPADES);
VAR M, T, P: GRID;
    I, J, K: INTEGER;
    COUNT: ARRAY['A'..'Z'] OF INTEGER;
    C: CHAR;
    TEXT: ARRAY[1..44] OF CHAR;
    CARDS: ARRAY[SUIT] OF INTEGER;
    S: SUIT;

PROCEDURE MAGIC(VAR G: GRID);
VAR R, C, K: INTEGER;
BEGIN
  FOR R := 1 TO N DO
    FOR C := 1 TO N DO G[R, C] := 0;
  R := 1; C := (N + 1) DIV 2;
  FOR K := 1 TO N * N DO
  BEGIN
    G[R, C] := K;
    IF G[(R + N - 2) MOD N + 1, C MOD N + 1] <> 0 THEN R := R MOD N + 1
    ELSE
    BEGIN
      R := (R + N - 2) MOD N + 1; C := C MOD N + 1
    END
  END
END;

PROCEDURE SHOW(VAR G: GRID);
VAR R, C: INTEGER;
BEGIN
  FOR R := 1 TO N DO
  BEGIN
    FOR C := 1 TO N DO WRITE(G[R][C]:5);
    WRITELN
  END
END;

FUNCTION TRACE(VAR G: GRID): INTEGER;
VAR I, SUM: INTEGER;
  PROCEDURE ADD(X: INTEGER);
  BEGIN
    SUM := SUM + X;
    TRACE := SUM
  END;
BEGIN
  SUM := 0;
  FOR I := 1 TO N DO ADD(G[I, I])
END;

BEGIN
  MAGIC(M);
  SHOW(M);
  FOR I := 1 TO N DO
  BEGIN
    K := 0;
    FOR J := 1 TO N DO K := K + M[I, J];
    WRITE(K:4)
  END;
  WRITELN('  TRACE', TRACE(M):4);
  FOR I := 1 TO N DO
    FOR J := 1 TO N DO T[J, I] := M[I, J];
  FOR I := 1 TO N DO
    FOR J := 1 TO N DO
    BEGIN
      P[I, J] := 0;
      FOR K := 1 TO N DO P[I, J] := P[I, J] + M[I, K] * T[K, J]
    END;
  SHOW(P);
  FOR C := 'A' TO 'Z' DO COUNT[C] := 0;
  TEXT := 'THE QUICK BROWN FOX JUMPS OVER THE LAZY DOGS';
  FOR I := 1 TO 44 DO
    IF TEXT[I] <> ' ' THEN COUNT[TEXT[I]] := COUNT[TEXT[I]] + 1;
  FOR C := 'A' TO 'Z' DO
    IF COUNT[C] > 1 THEN WRITE(C, COUNT[C]:1, ' ');
  WRITELN;
  FOR S := CLUBS TO SPADES DO CARDS[S] := 13 - 2 * ORD(S);
  K := 0;
  FOR S := SPADES DOWNTO CLUBS DO
  BEGIN
    K := K + CARDS[S];
    WRITE(ORD(S):2, CARDS[S]:3)
  END;
  WRITELN(' TOTAL', K:3)
END.
