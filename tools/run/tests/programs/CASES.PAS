PROGRAM CASES;
{ CASE on INTEGER (negative and sparse labels, ELSE), CHAR and an
  enumeration; nested CASE. }
TYPE COLOUR = (RED, GREEN, BLUE, YELLOW);
VAR I: INTEGER;
    C: CHAR;
    K: COLOUR;
    VOWELS, DIGITS, OTHERS: INTEGER;
    TEXT: ARRAY[1..20] OF CHAR;

PROCEDURE NAMEIT(N: INTEGER);
BEGIN
  CASE N OF
    -3, -2, -1: WRITE('NEG ');
    0: WRITE('ZERO ');
    1, 3, 5, 7, 9: WRITE('ODD ');
    2, 4, 6, 8: WRITE('EVEN ');
    100: WRITE('HUNDRED ')
  ELSE
    WRITE('OTHER ')
  END
END;

BEGIN
  FOR I := -4 TO 10 DO NAMEIT(I);
  NAMEIT(100); NAMEIT(99);
  WRITELN;
  TEXT := 'CASE 2 OF: VOWEL ETC';
  VOWELS := 0; DIGITS := 0; OTHERS := 0;
  FOR I := 1 TO 20 DO
  BEGIN
    C := TEXT[I];
    CASE C OF
      'A', 'E', 'I', 'O', 'U': VOWELS := VOWELS + 1;
      '0', '1', '2', '3', '4', '5', '6', '7', '8', '9': DIGITS := DIGITS + 1
    ELSE OTHERS := OTHERS + 1
    END
  END;
  WRITELN('VOWELS', VOWELS:3, ' DIGITS', DIGITS:3, ' OTHERS', OTHERS:3);
  FOR K := RED TO YELLOW DO
  BEGIN
    CASE K OF
      RED: WRITE('RED');
      GREEN, BLUE: BEGIN
        WRITE('COOL ');
        CASE K OF
          GREEN: WRITE('GREEN');
          BLUE: WRITE('BLUE')
        END
      END;
      YELLOW: WRITE('YELLOW')
    END;
    WRITELN(' ', ORD(K):1)
  END
END.
