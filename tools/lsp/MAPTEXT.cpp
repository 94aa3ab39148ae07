// Pascal notation for the map's types and declarations.
#include "MAPTEXT.h"

namespace KESTRIN::LSP {

namespace {

// Guards each index into TYPES in this file: -1, the mark of a type lost to an error, and numbers
// past the end both fail.
bool VALIDTYPE(const SOURCEMAP& M, int T) { return T >= 0 && T < (int)M.TYPES.size(); }

// A bound of a scalar type T: a number, a character or a constant's name.
std::string BOUNDTEXT(const SOURCEMAP& M, int T, int32_t V) {
  while (VALIDTYPE(M, T) && M.TYPES[T].FORM == MAPFORM::SUBRANGE) T = M.TYPES[T].BASE;
  // T is now the host type behind any chain of subranges. Without a usable host the bound can only
  // be shown as its number.
  if (!VALIDTYPE(M, T)) return std::to_string(V);
  const MAPTYPE& H = M.TYPES[T];
  // Only visible characters go in quotes: 65 gives 'A', while 10, the blank (32) and the quote
  // itself (39) fall through to CHR(...).
  if (H.FORM == MAPFORM::CHAR && V > 32 && V < 127 && V != '\'') return std::string("'") + char(V) + "'";
  if (H.FORM == MAPFORM::CHAR) return "CHR(" + std::to_string(V) + ")";
  if ((H.FORM == MAPFORM::ENUMERATION || H.FORM == MAPFORM::BOOLEAN) && V >= 0 && V < (int)H.CONSTANTS.size())
    return H.CONSTANTS[V];
  return std::to_string(V);
}

// Declared ahead because it and TEXTOF call each other for nested records.
std::string FIELDSTEXT(const SOURCEMAP& M, const MAPTYPE& R, int DEPTH);

// EXPAND applies to the outermost type only, since the nested calls pass false. A record holding a
// pointer to its own named type therefore stops at that name instead of recursing.
std::string TEXTOF(const SOURCEMAP& M, int T, int DEPTH, bool EXPAND) {
  if (!VALIDTYPE(M, T)) return "?";
  const MAPTYPE& Y = M.TYPES[T];
  if (!Y.NAME.empty() && !EXPAND) return Y.NAME;
  // Limits nesting of unnamed types. The name test comes first, so a named type is still printed
  // by name at any depth.
  if (DEPTH > 4) return "...";
  switch (Y.FORM) {
    case MAPFORM::INTEGER: return "INTEGER";
    case MAPFORM::CHAR: return "CHAR";
    case MAPFORM::BOOLEAN: return "BOOLEAN";
    case MAPFORM::ENUMERATION: {
      std::string S = "(";
      for (std::size_t I = 0; I < Y.CONSTANTS.size(); I++) S += (I ? ", " : "") + Y.CONSTANTS[I];
      return S + ")";
    }
    // The bounds are written in terms of the host type: MIN 65 and MAX 90 over CHAR give 'A'..'Z'.
    case MAPFORM::SUBRANGE: return BOUNDTEXT(M, Y.BASE, Y.MIN) + ".." + BOUNDTEXT(M, Y.BASE, Y.MAX);
    case MAPFORM::POINTER: return Y.BASE < 0 ? "NIL" : "^" + TEXTOF(M, Y.BASE, DEPTH + 1, false);
    case MAPFORM::SET: return "SET OF " + TEXTOF(M, Y.BASE, DEPTH + 1, false);
    case MAPFORM::ARRAY: {
      // Without a valid index type the array's own MIN and MAX serve as plain numbers.
      std::string INDEX = VALIDTYPE(M, Y.INDEX) ? TEXTOF(M, Y.INDEX, DEPTH + 1, false)
                                                : std::to_string(Y.MIN) + ".." + std::to_string(Y.MAX);
      return "ARRAY [" + INDEX + "] OF " + TEXTOF(M, Y.BASE, DEPTH + 1, false);
    }
    case MAPFORM::RECORD: return "RECORD " + FIELDSTEXT(M, Y, DEPTH + 1) + " END";
    case MAPFORM::STRING: return "ARRAY [1.." + std::to_string(Y.MAX) + "] OF CHAR";
  }
  return "?";
}

// "A: INTEGER; B: ^R", then the variants: "CASE OF 1: (V: CHAR); 2: (...)"
std::string FIELDSTEXT(const SOURCEMAP& M, const MAPTYPE& R, int DEPTH) {
  // Fixed fields and variants are gathered apart, so the fixed part comes first whatever the order
  // in FIELDS. Variant 0 marks a fixed field, which lets OPEN use 0 for "no variant begun". Fields
  // of one variant must be adjacent, or its label is written again. A in 0, V and W in 1 and X in
  // 2 give "A: ...; CASE OF 1: (V: ...; W: ...); 2: (X: ...)".
  std::string FIXED, VARIANTS;
  int OPEN = 0;
  for (const MAPFIELD& F : R.FIELDS) {
    std::string ONE = F.NAME + ": " + TEXTOF(M, F.TYPE, DEPTH, false);
    if (F.VARIANT == 0) {
      FIXED += (FIXED.empty() ? "" : "; ") + ONE;
      continue;
    }
    if (F.VARIANT != OPEN) {
      VARIANTS += (OPEN ? "); " : "CASE OF ") + std::to_string(F.VARIANT) + ": (";
      OPEN = F.VARIANT;
    } else {
      VARIANTS += "; ";
    }
    VARIANTS += ONE;
  }
  if (OPEN) VARIANTS += ")";
  if (!FIXED.empty() && !VARIANTS.empty()) FIXED += "; ";
  return FIXED + VARIANTS;
}

// The parameters of the routine whose name is declaration D, in the order
// declared: "(N: INTEGER; VAR Q: CHAR)", or "" without any.
std::string PARAMETERSTEXT(const SOURCEMAP& M, int D) {
  // The parameters are entered right behind the routine's name, also for a
  // routine declared FORWARD or EXTERN.
  const MAPDECL& R = M.DECLS[D];
  std::string S;
  for (std::size_t I = D + 1; I < M.DECLS.size(); I++) {
    const MAPDECL& P = M.DECLS[I];
    // The list ends at the first entry that is no parameter, is not exactly one level below the
    // name, or belongs to another body. Bodies are compared only when both numbers are known (not
    // negative).
    if (!P.PARAMETER || P.LEVEL != R.LEVEL + 1 || (R.BODY >= 0 && P.ROUTINE >= 0 && P.ROUTINE != R.BODY)) break;
    S += S.empty() ? "(" : "; ";
    if (P.VARPARAM) S += "VAR ";
    S += P.NAME;
    S += ": ";
    S += TEXTOF(M, P.TYPE, 0, false);
  }
  if (!S.empty()) S += ")";
  return S;
}

// A quote inside the text is doubled, as Pascal requires: IT'S becomes 'IT''S'.
std::string QUOTED(const std::string& T) {
  std::string S = "'";
  for (char C : T) S += C == '\'' ? std::string("''") : std::string(1, C);
  return S + "'";
}

}  // namespace

std::string TYPETEXT(const SOURCEMAP& M, int T) { return TEXTOF(M, T, 0, false); }

std::string STRUCTURETEXT(const SOURCEMAP& M, int T) { return TEXTOF(M, T, 0, true); }

// D indexes DECLS unchecked here and in CLASSTEXT, so callers must pass a valid declaration.
std::string DECLTEXT(const SOURCEMAP& M, int D, const std::string& NAME) {
  const MAPDECL& X = M.DECLS[D];
  switch (X.KLASS) {
    case MAPCLASS::TYPE:
      if (X.LEVEL == 0) return "TYPE " + NAME;
      return "TYPE " + NAME + " = " + STRUCTURETEXT(M, X.TYPE);
    case MAPCLASS::CONSTANT: {
      if (VALIDTYPE(M, X.TYPE) && M.TYPES[X.TYPE].FORM == MAPFORM::POINTER) return "CONST " + NAME;
      std::string V = VALIDTYPE(M, X.TYPE) && M.TYPES[X.TYPE].FORM == MAPFORM::STRING ? QUOTED(X.TEXT)
                                                                                    : BOUNDTEXT(M, X.TYPE, X.VALUE);
      // An enumeration constant's value prints as its own name, so RED would read "CONST RED =
      // RED"; its type is shown instead. The comparison is exact, so a NAME in different case
      // takes the "=" form.
      if (V == NAME) return "CONST " + NAME + ": " + TYPETEXT(M, X.TYPE);
      return "CONST " + NAME + " = " + V;
    }
    case MAPCLASS::VARIABLE: return std::string(X.VARPARAM ? "VAR " : X.PARAMETER ? "" : "VAR ") + NAME + ": " + TYPETEXT(M, X.TYPE);
    case MAPCLASS::FIELD: return NAME + ": " + TYPETEXT(M, X.TYPE);
    case MAPCLASS::PROCEDURE: return "PROCEDURE " + NAME + PARAMETERSTEXT(M, D);
    case MAPCLASS::FUNCTION:
      // Level 0, the standard functions, gets no result type.
      return "FUNCTION " + NAME + PARAMETERSTEXT(M, D) + (X.LEVEL == 0 ? "" : ": " + TYPETEXT(M, X.TYPE));
  }
  return NAME;
}

std::string CLASSTEXT(const SOURCEMAP& M, int D) {
  const MAPDECL& X = M.DECLS[D];
  std::string S = X.LEVEL == 0 ? "standard " : "";
  switch (X.KLASS) {
    case MAPCLASS::TYPE: return S + "type";
    case MAPCLASS::CONSTANT:
      // The test is on the type, so a constant defined as equal to an enumeration value gets this
      // wording too, while a BOOLEAN one is a plain "constant".
      if (VALIDTYPE(M, X.TYPE) && M.TYPES[X.TYPE].FORM == MAPFORM::ENUMERATION) return S + "enumeration constant";
      return S + "constant";
    case MAPCLASS::VARIABLE: return X.VARPARAM ? "VAR parameter" : X.PARAMETER ? "value parameter" : "variable";
    case MAPCLASS::FIELD: return "field";
    case MAPCLASS::PROCEDURE: return S + (X.EXTERN ? "external procedure" : "procedure");
    case MAPCLASS::FUNCTION: return S + (X.EXTERN ? "external function" : "function");
  }
  return S;
}

}  // namespace KESTRIN::LSP
