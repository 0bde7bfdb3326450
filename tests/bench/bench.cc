// Speed and memory of whole runs of the program, measured against a plain
// copy of the same file, and the instructions it spends per entry.
// Synthetic segments of 10,000, 35,000 and 1,000,000 entries, and copies
// of any nodelist files named on the command line, are each checked and
// rewritten R times on a fresh copy with each check table, interleaved
// with a `cp` of the same file; prints the median, least and greatest of
// the times and of the ratios run/copy of each pair, throughput and peak
// memory. Figures only: this is not a test.
//
// A run puts its result on the disk before it replaces the segment (fsync
// of the new file and of its directory); cp leaves the copy in the page
// cache. So a second copy is timed beside them that is flushed the same
// way, `dd ... conv=fsync`, and the run is given against both: the plain
// copy is the cost of moving the bytes, the flushed one the cost of
// keeping them.
//
// Where valgrind is installed, the program then runs under callgrind,
// which counts instructions and is not disturbed by the machine's load:
// once per table on the synthetic segment of --count entries, giving the
// instructions per entry of the whole run, and on the costly shapes of
// shapes.h, giving the instructions of one such entry (the difference
// between segments of 100 and 1,100 entries of the shape, so the start is
// left out) and its multiple of a typical entry (the same difference on
// synthetic segments, with the last table).
//
//   bench [--program=PATH] [--table=PATH ...] [--sizes=N,N,...] [--reps=R]
//         [--faults=PER_MILLE] [--count=N] [--no-callgrind] [nodelist file ...]
//
// Defaults: the program built beside the benchmark; the project's
// example/LISTWARD.TAB and tests/bench/FTS5001.TAB (a table of the flags
// of the nodelist flag standard, with wildcard patterns and CONVERT and
// REDUNDANT lines); sizes 10000,35000,1000000; R 15 up to 100,000 entries
// and 3 above; 40 faulty entries per thousand; count 35000.
//
// On a shared machine the ratios, taken from runs and copies timed side by
// side, say more than the times themselves.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shapes.h"
#include "synthetic_segment.h"

namespace fs = std::filesystem;

namespace {

// The segment's name as the control file gives it: the program keeps 13
// characters of a file name, so the run happens in the segment's directory.
constexpr const char* kSegmentName = "SEGMENT.LST";

struct Options {
  std::string program = LISTWARD_BENCH_PROGRAM;
  std::vector<std::string> tables;  // empty: the two of the project
  bool program_given = false;
  long count = 35000;
  bool callgrind = true;
  std::vector<long> sizes = {10000, 35000, 1000000};
  int reps = 0;  // 0: by size
  int faults_per_mille = 40;
  std::vector<std::string> nodelists;
};

struct Input {
  std::string label;
  fs::path pristine;  // never touched by a run
  long entries = 0;
  std::uintmax_t bytes = 0;
  bool synthetic = false;
};

struct ChildResult {
  double wall = 0;  // seconds, fork to reaped
  double cpu = 0;   // user + system seconds
  long max_rss_kib = 0;
  int exit_code = -1;  // -1: killed by a signal or not started
};

struct Figures {
  Input input;
  std::string table;
  int reps = 0;
  std::vector<double> run_wall, run_cpu, copy_wall, copy_cpu, sync_wall;
  long max_rss_kib = 0;
  int failed_runs = 0;
  std::string findings;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(2);
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Starts argv in dir with standard output and error going to output, waits
// for it and takes its resource usage. Program and copy both go through
// here, so both pay the same fork and exec.
ChildResult RunChild(const std::vector<std::string>& args, const fs::path& dir,
                     const fs::path& output) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::string dir_text = dir.string();
  std::string output_text = output.string();

  ChildResult result;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) Fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    if (chdir(dir_text.c_str()) != 0) _exit(126);
    int fd = open(output_text.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(126);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) Fail(std::string("wait4: ") + std::strerror(errno));
  }
  result.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  result.max_rss_kib = usage.ru_maxrss;  // KiB on Linux
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string SizeLabel(long entries) {
  if (entries % 1000000 == 0) return std::to_string(entries / 1000000) + "m";
  if (entries % 1000 == 0) return std::to_string(entries / 1000) + "k";
  return std::to_string(entries);
}

// Entry lines as the program sees them: not empty, not a comment, up to a
// Ctrl-Z.
long CountEntries(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  long entries = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::size_t eof = line.find('\x1A');
    if (eof != std::string::npos) line.resize(eof);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != ';') ++entries;
    if (eof != std::string::npos) break;
  }
  return entries;
}

// A short file whole (what cp or dd said when it failed).
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The summary counters of a run's console output, and the findings that
// have no counter, on one line: shows which kinds of fault the input holds.
// Read a line at a time: the output of a large segment held whole would
// swell this process, and each child forked after it would count those
// pages in its own peak memory.
std::string Findings(const fs::path& console) {
  std::ifstream in(console, std::ios::binary);
  std::string summary;
  long removed = 0, cut = 0;
  std::string text;
  while (std::getline(in, text)) {
    std::string_view line = text;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("# WARNING: entry for") && line.ends_with("removed.")) ++removed;
    if (line.ends_with("cut to 157 for MAKENL")) ++cut;
    std::size_t colon = line.find(':');
    if (!line.starts_with("> ") || colon == std::string_view::npos) continue;
    std::string_view label = line.substr(2, colon - 2);
    while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
    if (!summary.empty()) summary += ", ";
    summary += std::string(label) + " " + std::string(line.substr(colon + 2));
  }
  if (summary.empty()) return "no summary in the console output";
  return summary + ", entries removed " + std::to_string(removed) + ", entries cut " +
         std::to_string(cut);
}

void PrepareRunDir(const fs::path& dir, const fs::path& table) {
  fs::create_directories(dir);
  fs::copy_file(table, dir / "LISTWARD.TAB", fs::copy_options::overwrite_existing);
  std::ofstream control(dir / "LISTWARD.CTL", std::ios::binary);
  control << "; One segment, checked and rewritten in place.\r\n"
          << "ZONE 1\r\nNET 1000\r\nTABFILE LISTWARD.TAB\r\n"
          << "FILE " << kSegmentName << " 1:1000/0\r\n";
  if (!control) Fail("cannot write the control file in " + dir.string());
}

Figures Measure(const Input& input, const std::string& table, int reps, const fs::path& root,
                const Options& options) {
  fs::path dir = root / ("run-" + input.label);
  PrepareRunDir(dir, table);
  fs::path segment = dir / kSegmentName;
  fs::path copy = dir / "COPY.LST";
  fs::path console = root / (input.label + ".console.txt");
  fs::path copy_output = root / (input.label + ".cp.txt");
  fs::path synced = dir / "SYNCED.LST";

  Figures figures;
  figures.input = input;
  figures.table = fs::path(table).filename().string();
  figures.reps = reps;
  const std::vector<std::string> run_args = {options.program};
  const std::vector<std::string> copy_args = {"cp", input.pristine.string(), copy.string()};
  const std::vector<std::string> sync_args = {"dd", "if=" + input.pristine.string(),
                                              "of=" + synced.string(), "bs=65536",
                                              "conv=fsync", "status=none"};
  for (int rep = 0; rep < reps; ++rep) {
    fs::copy_file(input.pristine, segment, fs::copy_options::overwrite_existing);
    fs::remove(copy);
    fs::remove(synced);
    // Rotate which goes first, so none always meets the others' leftovers
    // (dirty pages, a warmer cache).
    ChildResult run, cp, dd;
    for (int turn = 0; turn < 3; ++turn) {
      switch ((rep + turn) % 3) {
        case 0: run = RunChild(run_args, dir, console); break;
        case 1: cp = RunChild(copy_args, dir, copy_output); break;
        default: dd = RunChild(sync_args, dir, copy_output); break;
      }
      if ((rep + turn) % 3 == 1 && cp.exit_code != 0) Fail("cp failed: " + ReadFile(copy_output));
      if ((rep + turn) % 3 == 2 && dd.exit_code != 0) Fail("dd failed: " + ReadFile(copy_output));
    }
    if (run.exit_code != 0) {
      ++figures.failed_runs;
      std::fprintf(stderr, "bench: %s: run %d ended with exit code %d; console output in %s\n",
                   input.label.c_str(), rep + 1, run.exit_code, console.string().c_str());
    }
    if (rep == 0) figures.findings = Findings(console);
    figures.run_wall.push_back(run.wall);
    figures.run_cpu.push_back(run.cpu);
    figures.copy_wall.push_back(cp.wall);
    figures.copy_cpu.push_back(cp.cpu);
    figures.sync_wall.push_back(dd.wall);
    figures.max_rss_kib = std::max(figures.max_rss_kib, run.max_rss_kib);
  }
  if (figures.failed_runs == 0) fs::remove_all(dir);
  return figures;
}

int RepsFor(long entries, const Options& options) {
  if (options.reps > 0) return options.reps;
  return entries <= 100000 ? 15 : 3;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  if (!(in >> one >> five >> fifteen)) return "unknown";
  return one + " " + five + " " + fifteen;
}

std::vector<long> ParseSizes(std::string_view text) {
  std::vector<long> sizes;
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    std::string part(text.substr(0, comma));
    char* end = nullptr;
    long n = std::strtol(part.c_str(), &end, 10);
    if (part.empty() || *end != '\0' || n <= 0) Fail("bad size \"" + part + "\"");
    sizes.push_back(n);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return sizes;
}

int ParseCount(std::string_view text, const char* what) {
  std::string s(text);
  char* end = nullptr;
  long n = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || n < 0 || n > 1000) Fail(std::string("bad ") + what + " \"" + s + "\"");
  return static_cast<int>(n);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](std::string_view name) { return arg.substr(name.size()); };
    if (arg.starts_with("--program=")) {
      options.program = value("--program=");
      options.program_given = true;
    } else if (arg.starts_with("--table=")) {
      options.tables.emplace_back(value("--table="));
    } else if (arg.starts_with("--count=")) {
      options.count = ParseSizes(value("--count=")).at(0);
    } else if (arg == "--no-callgrind") {
      options.callgrind = false;
    } else if (arg.starts_with("--sizes=")) {
      options.sizes = ParseSizes(value("--sizes="));
    } else if (arg.starts_with("--reps=")) {
      options.reps = ParseCount(value("--reps="), "repetition count");
    } else if (arg.starts_with("--faults=")) {
      options.faults_per_mille = ParseCount(value("--faults="), "fault share");
    } else if (arg.starts_with("--")) {
      Fail("unknown option " + std::string(arg) +
           "\nusage: bench [--program=PATH] [--table=PATH ...] [--sizes=N,N,...] [--reps=R]"
           " [--faults=PER_MILLE] [--count=N] [--no-callgrind] [nodelist file ...]");
    } else {
      options.nodelists.emplace_back(arg);
    }
  }
  options.program = fs::absolute(options.program).string();
  if (!fs::is_regular_file(options.program)) Fail("no program at " + options.program);
  if (options.tables.empty()) options.tables = {LISTWARD_BENCH_TABLE, LISTWARD_BENCH_FTS_TABLE};
  for (const std::string& table : options.tables)
    if (!fs::is_regular_file(table)) Fail("no check table at " + table);
  return options;
}

// Median, least and greatest of a list of figures.
struct Spread {
  double median = 0, least = 0, greatest = 0;
};

Spread SpreadOf(const std::vector<double>& values) {
  Spread s;
  if (values.empty()) return s;
  s.median = Median(values);
  s.least = *std::min_element(values.begin(), values.end());
  s.greatest = *std::max_element(values.begin(), values.end());
  return s;
}

// The ratios of each pair timed side by side.
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  return ratios;
}

struct Summary {
  Spread run, copy, synced, ratio, synced_ratio, run_cpu;
  double entries_per_s = 0, mb_per_s = 0;
};

Summary SummaryOf(const Figures& f) {
  Summary m;
  m.run = SpreadOf(f.run_wall);
  m.copy = SpreadOf(f.copy_wall);
  m.synced = SpreadOf(f.sync_wall);
  m.ratio = SpreadOf(Ratios(f.run_wall, f.copy_wall));
  m.synced_ratio = SpreadOf(Ratios(f.run_wall, f.sync_wall));
  m.run_cpu = SpreadOf(f.run_cpu);
  m.entries_per_s = m.run.median > 0 ? static_cast<double>(f.input.entries) / m.run.median : 0;
  m.mb_per_s = m.run.median > 0 ? static_cast<double>(f.input.bytes) / 1e6 / m.run.median : 0;
  return m;
}

std::string Triple(const Spread& s, double scale, int decimals) {
  char text[96];
  std::snprintf(text, sizeof text, "%.*f [%.*f-%.*f]", decimals, s.median * scale, decimals,
                s.least * scale, decimals, s.greatest * scale);
  return text;
}

void PrintTableRow(const Figures& f) {
  Summary m = SummaryOf(f);
  std::printf("%-22s %-13s %8ld %3d %24s %20s %20s %9.0f %20s %8ld%s\n", f.input.label.c_str(),
              f.table.c_str(), f.input.entries, f.reps, Triple(m.run, 1e3, 1).c_str(),
              Triple(m.ratio, 1, 1).c_str(), Triple(m.synced_ratio, 1, 2).c_str(),
              m.entries_per_s, Triple(m.run_cpu, 1e3, 1).c_str(), f.max_rss_kib,
              f.failed_runs ? "  FAILED RUNS" : "");
}

// One line per input and table in a fixed format, for notes and for
// comparing before and after.
void PrintFixedLine(const Figures& f) {
  Summary m = SummaryOf(f);
  std::string failed = f.failed_runs ? " failed_runs=" + std::to_string(f.failed_runs) : "";
  std::printf("listward-bench input=%s table=%s entries=%ld bytes=%ju reps=%d "
              "run_ms=%.1f run_ms_min=%.1f run_ms_max=%.1f cp_ms=%.2f dd_sync_ms=%.2f "
              "ratio=%.1f ratio_min=%.1f ratio_max=%.1f "
              "sync_ratio=%.2f sync_ratio_min=%.2f sync_ratio_max=%.2f "
              "entries_per_s=%.0f mb_per_s=%.2f cpu_ms=%.1f peak_rss_kib=%ld%s\n",
              f.input.label.c_str(), f.table.c_str(), f.input.entries, f.input.bytes, f.reps,
              m.run.median * 1e3, m.run.least * 1e3, m.run.greatest * 1e3, m.copy.median * 1e3,
              m.synced.median * 1e3, m.ratio.median, m.ratio.least, m.ratio.greatest,
              m.synced_ratio.median, m.synced_ratio.least, m.synced_ratio.greatest,
              m.entries_per_s, m.mb_per_s, m.run_cpu.median * 1e3, f.max_rss_kib, failed.c_str());
}

// ---- Instructions, counted by callgrind ----

bool HaveValgrind() { return std::system("valgrind --version >/dev/null 2>&1") == 0; }

// Instructions of one run of the program on segment with table, under
// callgrind; -1 when the run fails.
long long CountInstructions(const Options& options, const fs::path& segment,
                            const fs::path& table, const fs::path& root) {
  fs::path dir = root / "callgrind";
  fs::remove_all(dir);
  PrepareRunDir(dir, table);
  fs::copy_file(segment, dir / kSegmentName, fs::copy_options::overwrite_existing);
  fs::path out = dir / "callgrind.out";
  ChildResult r = RunChild({"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out.string(),
                            options.program},
                           dir, dir / "console.txt");
  if (r.exit_code != 0) return -1;
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("summary:") || line.starts_with("totals:"))
      return std::atoll(line.substr(line.find(':') + 1).c_str());
  }
  return -1;
}

fs::path WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) Fail("cannot write " + path.string());
  return path;
}

fs::path SyntheticFile(const fs::path& path, long entries, const Options& options) {
  std::ofstream out(path, std::ios::binary);
  bench::WriteSyntheticSegment(out, entries, options.faults_per_mille);
  if (!out) Fail("cannot write " + path.string());
  return path;
}

// Instructions of one more entry: the difference between segments of 100
// and 1,100 entries, so what a run spends before and after the entries
// drops out.
double InstructionsPerEntry(const Options& options, const fs::path& table, const fs::path& root,
                            const std::function<void(const fs::path&, long)>& write) {
  constexpr long kFew = 100, kMore = 1100;
  long long counts[2];
  long sizes[2] = {kFew, kMore};
  for (int i = 0; i < 2; ++i) {
    fs::path segment = root / ("shape-" + std::to_string(sizes[i]) + ".lst");
    write(segment, sizes[i]);
    counts[i] = CountInstructions(options, segment, table, root);
    if (counts[i] < 0) return -1;
  }
  return static_cast<double>(counts[1] - counts[0]) / static_cast<double>(kMore - kFew);
}

void PrintInstructions(const Options& options, const fs::path& root) {
  std::printf("\ninstructions (callgrind), whole run on the synthetic segment of %ld entries\n",
              options.count);
  fs::path synthetic = SyntheticFile(root / "count.lst", options.count, options);
  long entries = CountEntries(synthetic);
  for (const std::string& table : options.tables) {
    std::fprintf(stderr, "bench: callgrind, %s ...\n", table.c_str());
    long long total = CountInstructions(options, synthetic, table, root);
    std::string name = fs::path(table).filename().string();
    if (total < 0) {
      std::printf("  %-14s the run failed\n", name.c_str());
      continue;
    }
    std::printf("  %-14s %14lld instructions, %7.0f per entry\n", name.c_str(), total,
                static_cast<double>(total) / static_cast<double>(entries));
    std::printf("listward-bench-instructions table=%s entries=%ld total=%lld per_entry=%.0f\n",
                name.c_str(), entries, total,
                static_cast<double>(total) / static_cast<double>(entries));
  }

  const fs::path typical_table = options.tables.back();
  double typical = InstructionsPerEntry(options, typical_table, root,
                                        [&](const fs::path& path, long n) {
                                          SyntheticFile(path, n, options);
                                        });
  std::printf("\ninstructions of one entry more (segments of 1,100 less 100 entries)\n");
  std::printf("  %-12s %9.0f  typical synthetic entry, %s\n", "typical", typical,
              typical_table.filename().string().c_str());
  for (const bench::Shape* shape = bench::kShapes; shape->label; ++shape) {
    std::fprintf(stderr, "bench: callgrind, shape %s ...\n", shape->label);
    fs::path table = WriteFile(root / "SHAPE.TAB", shape->table());
    double cost = InstructionsPerEntry(options, table, root, [&](const fs::path& path, long n) {
      std::ofstream out(path, std::ios::binary);
      shape->segment(out, n);
    });
    double times = typical > 0 ? cost / typical : 0;
    std::printf("  %-12s %9.0f  %5.1f times typical: %s\n", shape->label, cost, times,
                shape->what);
    std::printf("listward-bench-shape shape=%s per_entry=%.0f typical=%.0f times=%.1f\n",
                shape->label, cost, typical, times);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  fs::path root = fs::temp_directory_path() / ("listward-bench-" + std::to_string(getpid()));
  fs::create_directories(root);

  std::printf("ListWard whole-run benchmark\n");
  std::printf("program  %s\n", options.program.c_str());
  if (!options.program_given) {
    std::printf("build    %s%s\n", LISTWARD_BENCH_BUILD_TYPE,
                LISTWARD_BENCH_SANITIZED ? ", sanitizers on" : "");
    if (std::string_view(LISTWARD_BENCH_BUILD_TYPE) != "Release" || LISTWARD_BENCH_SANITIZED) {
      std::printf("WARNING: not a plain Release build; use `make bench` for comparable figures\n");
    }
  }
  for (const std::string& table : options.tables) std::printf("table    %s\n", table.c_str());
  std::printf("cpus     %u\n", std::thread::hardware_concurrency());
  std::printf("temp     %s\n", root.string().c_str());
  std::printf("load     %s (1, 5, 15 min) at start\n", LoadAverage().c_str());
  std::fflush(stdout);

  std::vector<Input> inputs;
  for (long size : options.sizes) {
    Input input;
    input.label = "synthetic-" + SizeLabel(size);
    input.pristine = root / (input.label + ".lst");
    input.synthetic = true;
    std::ofstream out(input.pristine, std::ios::binary);
    bench::SegmentShape shape = bench::WriteSyntheticSegment(out, size, options.faults_per_mille);
    out.close();
    if (!out) Fail("cannot write " + input.pristine.string());
    input.entries = shape.entries;
    input.bytes = fs::file_size(input.pristine);
    std::printf("made     %s: %ld entries, %ld comment lines, %ld with a fault, %ju bytes\n",
                input.label.c_str(), shape.entries, shape.comments, shape.faulty, input.bytes);
    inputs.push_back(input);
  }
  for (std::size_t i = 0; i < options.nodelists.size(); ++i) {
    fs::path source = options.nodelists[i];
    if (!fs::is_regular_file(source)) Fail("no nodelist file " + source.string());
    Input input;
    input.label = source.filename().string();
    input.pristine = root / ("nodelist-" + std::to_string(i) + ".lst");
    fs::copy_file(source, input.pristine);
    input.entries = CountEntries(input.pristine);
    input.bytes = fs::file_size(input.pristine);
    inputs.push_back(input);
  }
  std::fflush(stdout);

  std::vector<Figures> all;
  for (const Input& input : inputs) {
    for (const std::string& table : options.tables) {
      std::fprintf(stderr, "bench: %s, %s ...\n", input.label.c_str(), table.c_str());
      all.push_back(Measure(input, table, RepsFor(input.entries, options), root, options));
    }
  }

  std::printf("\nR runs, each on a fresh copy, each beside a copy by cp of the same file and a\n"
              "copy flushed to the disk (dd conv=fsync): median [least-greatest] of the run's\n"
              "wall time in ms, of the ratios run/cp and run/dd of each pair, and of the run's\n"
              "cpu time (user + system) in ms; entries/s from the median; peak = largest\n"
              "resident set of the runs in KiB\n");
  std::printf("%-22s %-13s %8s %3s %24s %20s %20s %9s %20s %8s\n", "input", "table", "entries",
              "R", "run ms", "run/cp", "run/dd", "entries/s", "cpu ms", "peak");
  for (const Figures& f : all) PrintTableRow(f);

  std::printf("\nfindings of the first run of each input\n");
  for (const Figures& f : all)
    std::printf("  %s, %s: %s\n", f.input.label.c_str(), f.table.c_str(), f.findings.c_str());

  std::printf("\nload     %s (1, 5, 15 min) at end\n\n", LoadAverage().c_str());
  for (const Figures& f : all) PrintFixedLine(f);

  if (!options.callgrind) {
    std::printf("\ninstructions: not counted (--no-callgrind)\n");
  } else if (!HaveValgrind()) {
    std::printf("\ninstructions: not counted, valgrind is not installed\n");
  } else {
    PrintInstructions(options, root);
  }
  std::printf("\n");

  // Memory should not grow with the segment: it is streamed.
  const Figures* smallest = nullptr;
  const Figures* largest = nullptr;
  for (const Figures& f : all) {
    if (!f.input.synthetic) continue;
    if (!smallest || f.input.entries < smallest->input.entries) smallest = &f;
    if (!largest || f.input.entries > largest->input.entries) largest = &f;
  }
  if (smallest && largest && smallest != largest) {
    std::printf("listward-bench peak_rss_growth from=%s to=%s kib=%+ld\n",
                smallest->input.label.c_str(), largest->input.label.c_str(),
                largest->max_rss_kib - smallest->max_rss_kib);
  }

  for (const Figures& f : all) {
    if (f.failed_runs) {
      std::fprintf(stderr, "bench: some runs failed; files kept in %s\n", root.string().c_str());
      return 1;
    }
  }
  fs::remove_all(root);
  return 0;
}
