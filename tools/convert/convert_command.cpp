/*
 * Carries the work a conversion subcommand needs around its own logic: it collects subcommands at
 * start-up, parses arguments, checks inputs and the output directory, reads lines, and writes
 * outputs. An output goes through a fixed order: Open creates a temporary file, the caller writes
 * to its stream, Sync forces the bytes to disk and closes it, and Publish renames it. The object's
 * flags record how far it got, and its destructor uses them to decide what to clean up. Failures
 * come back as false with a message, which Fail can print while passing on an exit status.
 */
#include "convert_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace zonalis::convert {

namespace {
// A function-local static is built on first use, so registrations running as static initialisers
// in other source files find it ready whatever order those files initialise in.
std::vector<Subcommand>& Registry() {
  static std::vector<Subcommand> registry;
  return registry;
}

double NowSeconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Works from the deepest path upwards: for a missing "a/b/c" it recurses into "a/b", then "a", and
// creates them on the way back.
bool MakeDirectories(const std::string& dir) {
  if (dir.empty()) return false;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // Starting at the second-last character steps over a trailing slash: for "out/x/" the search
  // begins at index 4 and finds the slash at 3, giving the parent "out". A slash at index 0 is not
  // recursed on, as the root needs no creating.
  size_t slash = dir.find_last_of('/', dir.size() > 1 ? dir.size() - 2 : 0);
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash)))
    return false;
  // EEXIST counts as success because another process may have made the directory since the stat;
  // PrepareOutputDirectory checks afterwards that it really is one.
  return mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST;
}
}  // namespace

SubcommandRegistration::SubcommandRegistration(const Subcommand& command) {
  Registry().push_back(command);
}

// Registration order across source files is not fixed, so a copy is sorted by `order`; entries
// with equal `order` may come out either way round.
std::vector<Subcommand> Subcommands() {
  std::vector<Subcommand> all = Registry();
  std::sort(all.begin(), all.end(),
            [](const Subcommand& a, const Subcommand& b) { return a.order < b.order; });
  return all;
}

bool ParseArgs(int argc, char** argv, const std::vector<OptionSpec>& options, CommonArgs* args,
               std::string* error, bool outRequired) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" is too short to be an option and counts as an input, as does whatever follows
    // "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      args->inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      args->help = true;
      continue;
    }
    std::string name = arg, value;
    bool inlineValue = false;
    // Splits at the first "=", so "--var=a=b" gives the name "--var" and the value "a=b".
    size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      inlineValue = true;
    }
    // Captures the loop index by reference: taking the next argument advances it, so the loop
    // doesn't parse that value again as an option or input.
    auto takeValue = [&](std::string* out) {
      if (!inlineValue) {
        if (i + 1 >= argc) {
          *error = name + " needs a value";
          return false;
        }
        value = argv[++i];
      }
      *out = value;
      return true;
    };
    if (name == "--out") {
      if (!takeValue(&args->outDir)) return false;
      if (args->outDir.empty()) {
        *error = "--out needs a directory";
        return false;
      }
      continue;
    }
    auto spec = std::find_if(options.begin(), options.end(),
                             [&](const OptionSpec& o) { return name == o.name; });
    if (spec == options.end()) {
      *error = "unknown option " + name;
      return false;
    }
    if (spec->takesValue) {
      if (!takeValue(spec->value)) return false;
    } else {
      if (inlineValue) {
        *error = name + " takes no value";
        return false;
      }
      *spec->flag = true;
    }
  }
  // Help is exempt from the --out requirement, but a bad option anywhere on the line has already
  // been reported by now.
  if (args->help) return true;
  if (outRequired && args->outDir.empty()) {
    *error = "--out DIR is required";
    return false;
  }
  return true;
}

int Fail(const char* command, int status, const std::string& message) {
  std::fprintf(stderr, "zonalis-convert %s: %s\n", command, message.c_str());
  return status;
}

bool CheckInputReadable(const std::string& path, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // Checked before opening, since opening a FIFO for reading could block until a writer appears.
  if (!S_ISREG(st.st_mode)) {
    *error = "not a file: " + path;
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::fclose(file);
  return true;
}

bool PrepareOutputDirectory(const std::string& dir, std::string* error) {
  if (!MakeDirectories(dir)) {
    *error = "cannot create output directory " + dir + ": " +
             (errno ? std::strerror(errno) : "not a directory");
    return false;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = "output path is not a directory: " + dir;
    return false;
  }
  // Creating and renaming files inside a directory takes both write and search permission.
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    *error = "output directory cannot be written: " + dir;
    return false;
  }
  return true;
}

OutputFile::OutputFile(const std::string& dir, const std::string& name) {
  m_finalPath = dir;
  if (!m_finalPath.empty() && m_finalPath.back() != '/') m_finalPath += '/';
  m_finalPath += name;
}

// A file that was synced but not published has no stream left, yet its temporary file still has to
// go, hence the two separate tests.
OutputFile::~OutputFile() {
  if (m_file) std::fclose(m_file);
  if (!m_committed && !m_tempPath.empty()) unlink(m_tempPath.c_str());
}

// The temporary file sits in the final directory because rename cannot cross file systems. mkstemp
// overwrites the X's in place, so it gets a writable, NUL-terminated copy.
bool OutputFile::Open(std::string* error) {
  std::string pattern = m_finalPath + ".tmp-XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  int fd = mkstemp(path.data());
  if (fd < 0) {
    *error = "cannot write in " + m_finalPath + ": " + std::strerror(errno);
    return false;
  }
  m_tempPath = path.data();
  // mkstemp creates the file with mode 0600, which the rename would carry over to the finished
  // output.
  fchmod(fd, 0644);
  m_file = fdopen(fd, "wb");
  if (!m_file) {
    // A failed fdopen does not take over the descriptor, so it must be closed here.
    close(fd);
    *error = "cannot write " + m_tempPath + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool OutputFile::Commit(std::string* error) { return Sync(error) && Publish(error); }

bool OutputFile::Sync(std::string* error) {
  if (!m_file) {
    *error = "output was never opened: " + m_finalPath;
    return false;
  }
  // The order matters: fflush hands stdio's buffer to the kernel, and only then can fsync force
  // those bytes to disk. ferror catches writes that failed earlier.
  bool ok = std::ferror(m_file) == 0 && std::fflush(m_file) == 0 && fsync(fileno(m_file)) == 0;
  const int syncErrno = errno;
  // fclose stands first so that it runs even when an earlier step failed; the pointer is then
  // cleared to keep the destructor from closing the stream twice.
  ok = std::fclose(m_file) == 0 && ok;
  m_file = nullptr;
  if (!ok) {
    *error = "write failed: " + m_finalPath + ": " + std::strerror(syncErrno ? syncErrno : errno);
    return false;
  }
  m_synced = true;
  return true;
}

bool OutputFile::Publish(std::string* error) {
  if (!m_synced) {
    *error = "output was never written: " + m_finalPath;
    return false;
  }
  if (std::rename(m_tempPath.c_str(), m_finalPath.c_str()) != 0) {
    *error = "cannot rename into " + m_finalPath + ": " + std::strerror(errno);
    return false;
  }
  m_committed = true;
  return true;
}

bool CommitAll(std::vector<OutputFile*> files, std::string* error) {
  // Flush everything first so a full disk shows before any file is replaced.
  for (OutputFile* file : files) {
    if (!file->stream() || std::fflush(file->stream()) != 0 || std::ferror(file->stream())) {
      *error = "write failed: " + file->finalPath();
      return false;
    }
  }
#if defined(__linux__)
  // Start the write-back of every file at once, so that the syncs below
  // mostly wait for the same disk writes instead of one after the other.
  for (OutputFile* file : files)
    sync_file_range(fileno(file->stream()), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  // The syncs side by side: the file system then commits them together,
  // where one after the other each waits for a journal commit of its own.
  std::vector<std::string> errors(files.size());
  // Chars rather than vector<bool>, whose packed bits share words and would make the threads'
  // writes race.
  std::vector<char> synced(files.size(), 0);
  {
    std::vector<std::thread> threads;
    // File 0 is synced on the calling thread, so n files need n - 1 threads. The index is captured
    // by value because the loop goes on changing it.
    for (size_t i = 1; i < files.size(); ++i)
      threads.emplace_back([&, i] { synced[i] = files[i]->Sync(&errors[i]); });
    if (!files.empty()) synced[0] = files[0]->Sync(&errors[0]);
    for (std::thread& t : threads) t.join();
  }
  for (size_t i = 0; i < files.size(); ++i) {
    // Read only after the joins. Returning here leaves the final names untouched, and the
    // temporary files to their destructors.
    if (!synced[i]) {
      *error = errors[i];
      return false;
    }
  }
  // Only now is any file replaced.
  for (OutputFile* file : files)
    if (!file->Publish(error)) return false;
  return true;
}

LineReader::~LineReader() {
  if (m_gz) gzclose(static_cast<gzFile>(m_gz));
}

bool LineReader::Open(const std::string& path, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "not a file: " + path;
    return false;
  }
  // For a gzip input this is the compressed size, the same measure bytesRead reports, so the two
  // can be compared.
  m_fileSize = st.st_size;
  // gzopen reads a file without the gzip magic as plain bytes, which is
  // what a plain-text input needs.
  gzFile gz = gzopen(path.c_str(), "rb");
  if (!gz) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // zlib accepts a buffer size only before the first read.
  gzbuffer(gz, 256 * 1024);
  m_gz = gz;
  m_buffer.resize(64 * 1024);
  return true;
}

// gzgets returns at most 65,535 bytes per call with this buffer, so longer lines are pieced
// together: one of 100,000 bytes takes two calls.
bool LineReader::Next(std::string* line) {
  auto* gz = static_cast<gzFile>(m_gz);
  if (!gz || m_failed) return false;
  line->clear();
  for (;;) {
    char* got = gzgets(gz, m_buffer.data(), static_cast<int>(m_buffer.size()));
    if (!got) {
      int code = 0;
      gzerror(gz, &code);
      if (code != Z_OK && code != Z_BUF_ERROR) m_failed = true;
      // Text gathered before the end of the file is a last line without a newline and is still
      // returned.
      if (m_failed || line->empty()) return false;
      break;
    }
    size_t n = std::strlen(got);
    line->append(got, n);
    if (n > 0 && got[n - 1] == '\n') break;
  }
  ++m_lineNumber;
  if (!line->empty() && line->back() == '\n') line->pop_back();
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

long long LineReader::bytesRead() const {
  return m_gz ? static_cast<long long>(gzoffset(static_cast<gzFile>(m_gz))) : 0;
}

Progress::Progress(const char* command, const std::string& input)
    : m_label(std::string("zonalis-convert ") + command + ": " + input),
      m_enabled(isatty(fileno(stderr)) != 0) {}

// A total of zero or less is ignored, which also avoids dividing by zero. The carriage return
// redraws the same terminal line, at most four times a second.
void Progress::Update(long long done, long long total) {
  if (!m_enabled || total <= 0) return;
  double now = NowSeconds();
  if (now - m_lastReport < 0.25) return;
  m_lastReport = now;
  m_shown = true;
  std::fprintf(stderr, "\r%s %3d%%", m_label.c_str(), static_cast<int>(100.0 * done / total));
  std::fflush(stderr);
}

// " done" is as wide as the " %3d%%" field, five characters, so it fully covers the last
// percentage.
Progress::~Progress() {
  if (m_shown) std::fprintf(stderr, "\r%s done\n", m_label.c_str());
}

}  // namespace zonalis::convert
