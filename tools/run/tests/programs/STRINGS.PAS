PROGRAM STRINGS;
{ Strings as ARRAY OF CHAR: assignment, comparison, reversal, widths,
  passing by value and by reference. }
CONST LEN = 10;
TYPE WORD = ARRAY[1..LEN] OF CHAR;
VAR A, B, T: WORD;
    WORDS: ARRAY[1..5] OF WORD;
    I, J: INTEGER;

PROCEDURE REVERSE(VAR W: WORD);
VAR I: INTEGER;
    C: CHAR;
BEGIN
  FOR I := 1 TO LEN DIV 2 DO
  BEGIN
    C := W[I]; W[I] := W[LEN + 1 - I]; W[LEN + 1 - I] := C
  END
END;

FUNCTION LETTERS(W: WORD): INTEGER;
VAR I, N: INTEGER;
BEGIN
  N := 0;
  FOR I := 1 TO LEN DO
    IF (W[I] >= 'A') AND (W[I] <= 'Z') THEN N := N + 1;
  W[1] := '*';
  LETTERS := N
END;

FUNCTION PALINDROME(W: WORD): BOOLEAN;
VAR V: WORD;
BEGIN
  V := W;
  REVERSE(V);
  PALINDROME := V = W
END;

PROCEDURE UPPER(VAR W: WORD);
VAR I: INTEGER;
BEGIN
  FOR I := 1 TO LEN DO
    IF W[I] = ' ' THEN W[I] := '_'
END;

BEGIN
  A := 'HELLO WORL';
  B := A;
  REVERSE(B);
  WRITELN('[', A, '] [', B, ']');
  WRITELN('LETTERS IN A:', LETTERS(A):3, ' STILL ', A);
  WRITELN('[', A:14, '] [', 'ABC':5, '] [', 'X':3, ']');
  IF A < B THEN WRITELN('A < B') ELSE WRITELN('A >= B');
  IF A = 'HELLO WORL' THEN WRITELN('A = HELLO WORL');
  IF A <> B THEN WRITELN('A <> B');
  IF 'ABCDEFGHIJ' <= 'ABCDEFGHIJ' THEN WRITELN('EQUAL STRINGS ARE <=');
  IF PALINDROME('ABCDEEDCBA') THEN WRITELN('ABCDEEDCBA IS A PALINDROME');
  IF NOT PALINDROME(A) THEN WRITELN(A, ' IS NOT');
  WORDS[1] := 'PEAR      '; WORDS[2] := 'APPLE     '; WORDS[3] := 'FIG       ';
  WORDS[4] := 'BANANA    '; WORDS[5] := 'APRICOT   ';
  FOR I := 1 TO 4 DO
    FOR J := 5 DOWNTO I + 1 DO
      IF WORDS[J] < WORDS[J - 1] THEN
      BEGIN
        T := WORDS[J]; WORDS[J] := WORDS[J - 1]; WORDS[J - 1] := T
      END;
  FOR I := 1 TO 5 DO
  BEGIN
    UPPER(WORDS[I]);
    WRITELN(I:1, ' ', WORDS[I], ' ', WORDS[I][1], ORD(WORDS[I][2]):4)
  END
END.
