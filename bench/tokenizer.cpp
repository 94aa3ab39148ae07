// The floor under a compile: a naive tokenizer that only splits a source
// file into symbols, written the plain way. It reads the whole file into a
// string and passes over it once, collecting each symbol's text: an
// identifier is upper-cased and hashed, a decimal or "$" hexadecimal number
// converted, a string in either quote taken with its doubled quotes as
// one, comments in braces and in "(*" "*)" passed over, and one- and
// two-character symbols told apart. It keeps no tables and makes no code;
// it prints the number of symbols and a checksum, so that none of the work
// can be left out.
//
//   g++ -O2 -o tokenizer bench/tokenizer.cpp && ./tokenizer FILE
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tokenizer FILE\n");
    return 1;
  }
  std::ifstream IN(argv[1], std::ios::binary);
  std::stringstream WHOLE;
  WHOLE << IN.rdbuf();
  if (!IN) {
    std::fprintf(stderr, "tokenizer: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string S = WHOLE.str();
  const size_t N = S.size();
  auto AT = [&](size_t I) -> unsigned char { return I < N ? S[I] : 0; };
  uint64_t SYMBOLS = 0, SUM = 0;
  std::string TEXT;
  size_t I = 0;
  while (I < N) {
    unsigned char C = AT(I);
    if (std::isspace(C)) {
      I++;
      continue;
    }
    if (C == '{') {
      while (I < N && AT(I) != '}') I++;
      I++;
      continue;
    }
    if (C == '(' && AT(I + 1) == '*') {
      I += 2;
      while (I < N && !(AT(I) == '*' && AT(I + 1) == ')')) I++;
      I += 2;
      continue;
    }
    TEXT.clear();
    uint64_t VALUE = 0;
    if (std::isalpha(C)) {
      while (std::isalnum(AT(I))) TEXT += char(std::toupper(AT(I++)));
      VALUE = std::hash<std::string>{}(TEXT);
    } else if (std::isdigit(C)) {
      while (std::isdigit(AT(I))) TEXT += char(AT(I++));
      VALUE = std::stoul(TEXT);
    } else if (C == '$') {
      I++;
      while (std::isxdigit(AT(I))) TEXT += char(AT(I++));
      VALUE = TEXT.empty() ? 0 : std::stoul(TEXT, nullptr, 16);
    } else if (C == '\'' || C == '"') {
      I++;
      while (I < N) {
        if (AT(I) != C) {
          TEXT += char(AT(I++));
        } else if (AT(I + 1) == C) {
          TEXT += char(C);
          I += 2;
        } else {
          break;
        }
      }
      I++;
      VALUE = std::hash<std::string>{}(TEXT);
    } else {
      const unsigned char D = AT(I + 1);
      const bool TWO = (D == '=' && (C == ':' || C == '<' || C == '>')) ||
                       (C == '<' && D == '>') || (C == '.' && D == '.');
      TEXT += char(C);
      if (TWO) TEXT += char(D);
      I += TEXT.size();
      VALUE = TWO ? C * 256u + D : C;
    }
    SYMBOLS++;
    SUM = SUM * 1000003 + VALUE;
  }
  std::printf("%llu symbols, checksum %016llx\n", (unsigned long long)SYMBOLS,
              (unsigned long long)SUM);
  return 0;
}
