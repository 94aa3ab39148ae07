PROGRAM TARGET;
{ What this machine does where Free Pascal differs or has no counterpart:
  16-bit wrap-around, strings cut to their width, RELEASE, FORWARD
  completed by name, and calls whose size byte could be misread. }
TYPE NAME = ARRAY[1..6] OF CHAR;
     CELL = RECORD V: INTEGER; C: CHAR END;
     PCELL = ^CELL;
VAR I: INTEGER;
    P, Q, MARK: PCELL;
    N: NAME;

FUNCTION TWICE(X: INTEGER): INTEGER; FORWARD;

PROCEDURE EIGHT(A, B, C, D, E, F, G, H: INTEGER);
BEGIN
  WRITELN(A + B + C + D + E + F + G + H:6)
END;

PROCEDURE TAGGED(C: CHAR; N: NAME; B: BOOLEAN; M: NAME);
BEGIN
  WRITELN(C, '[', N, ']', ORD(B):2, '[', M, ']')
END;

FUNCTION TWICE;
BEGIN
  TWICE := X + X
END;

BEGIN
  I := 32767; I := I + 1; WRITELN(I:7);
  I := -32768; I := I - 1; WRITELN(I:7);
  I := 300; WRITELN(I * 300:7);
  I := -32768; WRITELN(I DIV (-1):7, I MOD (-1):3);
  N := 'ABCDEF';
  WRITELN('[', N:3, '][', N:0, '][', 'XYZ':1, '][', N:8, ']');
  WRITELN('[', 5:0, '][', 'Q':0, '][', -42:1, ']');
  { 16 parameter bytes with function calls among them: the size byte 16
    before CUPS also reads as LDA }
  EIGHT(TWICE(1), 2, 3, 4, 5, 6, 7, TWICE(4));
  { 1-byte values in 2-byte slots before copied structured values }
  TAGGED('X', N, TRUE, 'KONST!');
  NEW(MARK);
  NEW(P); P^.V := 1; P^.C := 'P';
  RELEASE(MARK);
  NEW(Q);
  IF Q = MARK THEN WRITELN('RELEASE GIVES THE SPACE BACK');
  NEW(P);
  IF P <> Q THEN WRITELN('NEW GIVES CLEARED SPACE', P^.V:2, ORD(P^.C):2)
END.
