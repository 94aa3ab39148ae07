PROGRAM RECORDS;
(* Records with a variant part, pointers and a linked list. *)
TYPE
  LINK = ^NODE;
  SHAPE = (CIRCLE, SQUARE, RECT);
  NODE = RECORD
    NEXT: LINK;
    CASE KIND: SHAPE OF
      CIRCLE: (RADIUS: INTEGER);
      SQUARE: (SIDE: INTEGER);
      RECT: (WIDTH, HEIGHT: INTEGER)
  END;
VAR HEAD, P: LINK; I, AREA: INTEGER;
BEGIN
  HEAD := NIL;
  FOR I := 1 TO 3 DO
  BEGIN
    NEW(P);
    P^.NEXT := HEAD; HEAD := P;
    P^.KIND := RECT; P^.WIDTH := I; P^.HEIGHT := I + 1
  END;
  P := HEAD; AREA := 0;
  WHILE P <> NIL DO
  BEGIN
    CASE P^.KIND OF
      CIRCLE: AREA := AREA + 3 * P^.RADIUS * P^.RADIUS;
      SQUARE: AREA := AREA + P^.SIDE * P^.SIDE;
      RECT: AREA := AREA + P^.WIDTH * P^.HEIGHT
    END;
    P := P^.NEXT
  END;
  WRITELN('TOTAL AREA', AREA:6)
END.
