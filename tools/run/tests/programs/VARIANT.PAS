PROGRAM VARIANT;
{ Records with a variant part, selected by an enumeration tag. }
TYPE KIND = (CIRCLE, RECT, TRIANGLE);
     SHAPE = RECORD
       NAME: ARRAY[1..6] OF CHAR;
       CASE K: KIND OF
         CIRCLE: (RADIUS: INTEGER);
         RECT: (W, H: INTEGER);
         TRIANGLE: (A, B, C: INTEGER; RIGHT: BOOLEAN)
     END;
VAR S: ARRAY[1..4] OF SHAPE;
    I, TOTAL: INTEGER;

FUNCTION AREA(VAR X: SHAPE): INTEGER;
BEGIN
  CASE X.K OF
    CIRCLE: AREA := 3 * X.RADIUS * X.RADIUS;
    RECT: AREA := X.W * X.H;
    TRIANGLE: IF X.RIGHT THEN AREA := X.A * X.B DIV 2 ELSE AREA := 0
  END
END;

PROCEDURE DESCRIBE(X: SHAPE);
BEGIN
  WRITE(X.NAME, ':');
  CASE X.K OF
    CIRCLE: WRITE(' CIRCLE R=', X.RADIUS:1);
    RECT: WRITE(' RECT ', X.W:1, 'X', X.H:1);
    TRIANGLE: BEGIN
      WRITE(' TRIANGLE ', X.A:1, ',', X.B:1, ',', X.C:1);
      IF X.RIGHT THEN WRITE(' (RIGHT)')
    END
  END;
  WRITELN(' AREA', AREA(X):5)
END;

BEGIN
  S[1].NAME := 'DISC  '; S[1].K := CIRCLE; S[1].RADIUS := 5;
  S[2].NAME := 'DOOR  '; S[2].K := RECT; S[2].W := 9; S[2].H := 21;
  S[3].NAME := 'WEDGE '; S[3].K := TRIANGLE;
  S[3].A := 3; S[3].B := 4; S[3].C := 5; S[3].RIGHT := TRUE;
  S[4].NAME := 'SLIVER'; S[4].K := TRIANGLE;
  S[4].A := 2; S[4].B := 2; S[4].C := 3; S[4].RIGHT := FALSE;
  TOTAL := 0;
  FOR I := 1 TO 4 DO
  BEGIN
    DESCRIBE(S[I]);
    TOTAL := TOTAL + AREA(S[I])
  END;
  WRITELN('TOTAL AREA', TOTAL:6);
  S[2].K := CIRCLE; S[2].RADIUS := 1;
  DESCRIBE(S[2])
END.
