// "--version" for every Zonalis program: prints "NAME VERSION" (the form
// help2man and packaging scripts read) on standard output.
#ifndef ZONALIS_TOOLS_TOOL_VERSION_H
#define ZONALIS_TOOLS_TOOL_VERSION_H

#include <cstdio>
#include <cstring>

namespace zonalis {

// True when the first argument asks for the version, which has then been
// printed; the program exits with status 0.
inline bool AnswerVersion(int argc, char** argv, const char* program) {
  if (argc < 2 || std::strcmp(argv[1], "--version") != 0) return false;
  std::printf("%s %s\n", program, ZONALIS_VERSION);
  return true;
}

}  // namespace zonalis

#endif  // ZONALIS_TOOLS_TOOL_VERSION_H
