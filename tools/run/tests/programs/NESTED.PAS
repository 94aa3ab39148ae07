PROGRAM NESTED;
{ Nested routines reaching variables one, two and three levels out, and
  VAR parameters passed on through several calls. }
VAR G, R: INTEGER;

PROCEDURE OUTER(N: INTEGER; VAR RESULT: INTEGER);
VAR DEPTH: INTEGER;

  PROCEDURE MIDDLE(VAR M: INTEGER);
  VAR LOCAL: INTEGER;

    PROCEDURE INNER(K: INTEGER);
    BEGIN
      DEPTH := DEPTH + 1;
      LOCAL := LOCAL + K;
      M := M + K * 10;
      G := G + 1;
      IF K > 1 THEN INNER(K - 1)
    END;

  BEGIN
    LOCAL := 0;
    INNER(N);
    WRITELN('LOCAL', LOCAL:4, '  DEPTH', DEPTH:3)
  END;

  PROCEDURE SWAP(VAR X, Y: INTEGER);
  VAR T: INTEGER;
  BEGIN
    T := X; X := Y; Y := T
  END;

BEGIN
  DEPTH := 0;
  MIDDLE(RESULT);
  MIDDLE(RESULT);
  SWAP(RESULT, DEPTH);
  WRITELN('AFTER SWAP', RESULT:5, DEPTH:5)
END;

FUNCTION SUMTO(N: INTEGER): INTEGER;
VAR ACC: INTEGER;

  PROCEDURE ADD(I: INTEGER);
  BEGIN
    ACC := ACC + I;
    IF I < N THEN ADD(I + 1)
  END;

BEGIN
  ACC := 0;
  ADD(1);
  SUMTO := ACC
END;

BEGIN
  G := 0; R := 0;
  OUTER(4, R);
  WRITELN('R', R:5, '  G', G:3);
  WRITELN('SUM 1..100', SUMTO(100):6)
END.
