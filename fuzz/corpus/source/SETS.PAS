TYPE DIGITS = SET OF 0..58;
VAR S, T: DIGITS; I: INTEGER;
BEGIN
  S := [1, 3..7, 58]; T := [];
  T := S + [I] - [2] * S;
  IF (S <= T) OR (S >= T) OR (S <> T) THEN I := 1;
  S := [I..I + 2, 59]
END.
