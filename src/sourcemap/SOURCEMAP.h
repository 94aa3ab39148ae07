// The source map: what the tools built on the compiler learn of a program
// while it is being compiled (routines, statements, declared names, uses).
#pragma once

namespace KESTRIN {

struct SOURCEMAP;

// The map being collected by the run in progress; null when nobody listens.
inline SOURCEMAP* CURRENTMAP = nullptr;

}  // namespace KESTRIN
