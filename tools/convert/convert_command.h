// The frame every zonalis-convert subcommand shares: registration, the
// common options, output files that appear only when a conversion
// succeeded, and the exit statuses.
#ifndef ZONALIS_TOOLS_CONVERT_COMMAND_H
#define ZONALIS_TOOLS_CONVERT_COMMAND_H

#include <cstdio>
#include <string>
#include <vector>

namespace zonalis::convert {

// Exit statuses of every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitBadData = 1;  // an input is not what it claims, or a write failed
constexpr int kExitUsage = 2;    // bad arguments, unreadable input, unusable --out

struct Subcommand {
  const char* name;     // as typed: "ibtracs", "grid", ...
  int order;            // place in the tool's own --help
  const char* summary;  // one line for the tool's --help
  const char* usage;    // the subcommand's whole --help text
  // argv[0] is the subcommand's name; returns an exit status.
  int (*run)(int argc, char** argv);
};

// Registers a subcommand at start-up; use through ZONALIS_CONVERT_SUBCOMMAND.
struct SubcommandRegistration {
  explicit SubcommandRegistration(const Subcommand& command);
};
#define ZONALIS_CONVERT_SUBCOMMAND(id, ...) \
  static const ::zonalis::convert::SubcommandRegistration id##_registration{{__VA_ARGS__}};

// Every registered subcommand, in help order.
std::vector<Subcommand> Subcommands();

// What most subcommands take: input files, --out DIR, and named options.
// Unknown options are errors; "--help" sets help.
struct CommonArgs {
  std::vector<std::string> inputs;
  std::string outDir;
  bool help = false;
};

// One option a subcommand accepts besides --out and --help. When takesValue,
// the value (the next argument, or after "=") is stored in *value;
// otherwise *flag is set.
struct OptionSpec {
  const char* name;  // "--var"
  bool takesValue;
  std::string* value;
  bool* flag;
};

// Parses argv[1..] into args; false with *error set on a bad argument.
bool ParseArgs(int argc, char** argv, const std::vector<OptionSpec>& options, CommonArgs* args,
               std::string* error, bool outRequired = true);

// Prints "zonalis-convert NAME: message" to standard error and returns status.
int Fail(const char* command, int status, const std::string& message);

// True when path is a regular file this process can read; false with *error
// otherwise (check every input before any work starts).
bool CheckInputReadable(const std::string& path, std::string* error);

// Makes DIR (and its parents) when missing; false with *error when it is not
// a directory or cannot be written.
bool PrepareOutputDirectory(const std::string& dir, std::string* error);

// An output written to a temporary file beside its final name and renamed
// into place by Commit; destroyed uncommitted, it is removed and the final
// name is untouched. Files are named by the bytes given (no re-encoding).
class OutputFile {
 public:
  OutputFile(const std::string& dir, const std::string& name);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False with *error when the temporary file cannot be made.
  bool Open(std::string* error);
  std::FILE* stream() { return m_file; }
  const std::string& finalPath() const { return m_finalPath; }
  // Flushes, closes and renames; false with *error on any write failure.
  bool Commit(std::string* error);
  // Commit in two halves: Sync flushes, forces the bytes to disk and
  // closes (safe to call from another thread for another file); Publish
  // then renames the synced file into place.
  bool Sync(std::string* error);
  bool Publish(std::string* error);

 private:
  std::string m_finalPath;
  std::string m_tempPath;
  std::FILE* m_file = nullptr;
  bool m_synced = false;
  bool m_committed = false;
};

// Several outputs that must all appear or none: each is renamed into place
// only once every one has been written and synced.
bool CommitAll(std::vector<OutputFile*> files, std::string* error);

// Reads text lines from a plain or gzip file (gzip recognised by its magic
// bytes, whatever the name). A line's trailing "\r\n" or "\n" is removed.
class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool Open(const std::string& path, std::string* error);
  // False at the end or on a read error (then failed() is true).
  bool Next(std::string* line);
  bool failed() const { return m_failed; }
  long lineNumber() const { return m_lineNumber; }
  // Bytes of the input file consumed so far, for progress reports.
  long long bytesRead() const;
  long long fileSize() const { return m_fileSize; }

 private:
  void* m_gz = nullptr;  // gzFile
  std::vector<char> m_buffer;
  long m_lineNumber = 0;
  long long m_fileSize = 0;
  bool m_failed = false;
};

// Progress on standard error for long inputs, at most a few lines a second,
// only when standard error is a terminal.
class Progress {
 public:
  Progress(const char* command, const std::string& input);
  void Update(long long done, long long total);
  ~Progress();

 private:
  std::string m_label;
  bool m_enabled;
  double m_lastReport = 0;
  bool m_shown = false;
};

}  // namespace zonalis::convert

#endif  // ZONALIS_TOOLS_CONVERT_COMMAND_H
