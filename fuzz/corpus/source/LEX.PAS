{ braces } (* parens *) (**) (*)*)
CONST A = $FF; B = $; C = 0777; D = 32767; E = "DQ"; F = 'IT''S'; G = '';
  LONGIDENTIFIER1 = 1; LONGIDENTIFIER2 = 2;
VAR x: INTEGER; _Y: CHAR; Z#: BOOLEAN;
BEGIN x := 1.5; Z := A <> B; Z := A >= B; Z := A <= B END.
