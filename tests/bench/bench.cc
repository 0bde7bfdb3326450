// Speed and memory of a whole run: a synthetic segment of many entries (and
// any nodelist files named on the command line, copied first) is checked
// and rewritten by the built program; prints wall time, CPU time and peak
// memory of each run. Not a test: figures only.
//
//   bench <listward binary> [entries] [nodelist file ...]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char kTable[] =
    "BAUDRATE 300 1200 2400 9600 14400 19200 28800 33600\r\n"
    "FLAGS CM MO LO XA XB XC XP XR XW XX V32B V34 V42B V90C V90S X2C H16 HST ZYX\r\n"
    "FLAGS IBN IBN:* IFC IFC:* ITN ITN:* IVM IVM:* INA INA:* IEM IEM:* PING T$$ #@@ ENC\r\n"
    "CFLAGS V32B V42B V34\r\n"
    "USER ENC SDS SMH NEC REC\r\n"
    "CONVERT V32BIS V32B V42BIS V42B\r\n"
    "REDUNDANT V32B V32\r\n"
    "REDUNDANT XA XB XC XP XR XW XX\r\n";

void WriteSynthetic(const fs::path& path, int entries) {
  std::ofstream out(path, std::ios::binary);
  out << ";A Fidonet Nodelist for Friday, January 2, 2026 -- Day number 002 : 00000\r\n";
  out << "Zone,9,Bench_Zone,Somewhere,Sys_Op,9-0-0-0,9600,CM,XA,IBN\r\n";
  for (int i = 0; i < entries; ++i) {
    if (i % 500 == 0) out << "Host," << 100 + i / 500 << ",Bench_Net,Town,Net_Coord,9-1-2-3,9600,CM,XA\r\n";
    switch (i % 5) {
      case 0: out << "," << i % 30000 << ",Some_BBS,Town,First_Last,9-123-4567,33600,CM,XA,V34,V42B,IBN:bbs.example,U,ENC\r\n"; break;
      case 1: out << "Pvt," << i % 30000 << ",Point_Sys,Town,Name_Here,-Unpublished-,300,IBN,INA:host.example\r\n"; break;
      case 2: out << "," << i % 30000 << ", Spaced BBS ,Town,A_B,9-1-2,9600,cm,xa,v32bis,V32,\r\n"; break;
      case 3: out << "Hub," << i % 30000 << ",Hub_BBS,Town,Hub_Op,9-22-333,2400,XA,XB,T$x,U,SMH,BAD\r\n"; break;
      default: out << "," << i % 30000 << ",Plain,Town,Op,000-9-9,1234,CM,CM,XX\r\n"; break;
    }
  }
}

void Run(const char* binary, const fs::path& dir, const std::string& label, std::uintmax_t bytes) {
  std::string quiet = (dir / "console.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, quiet.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  fs::path old = fs::current_path();
  fs::current_path(dir);
  char* argv[] = {const_cast<char*>(binary), nullptr};
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, binary, &actions, nullptr, argv, environ) != 0) {
    std::perror("spawn");
    std::exit(1);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fs::current_path(old);
  double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("%-32s %10ju bytes  wall %7.3f s  cpu %7.3f s  %8.1f MB/s  peak RSS %6ld KiB  exit %d\n",
              label.c_str(), bytes, wall, cpu, static_cast<double>(bytes) / 1e6 / wall,
              usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

void Prepare(const fs::path& dir, const std::string& segment) {
  std::ofstream(dir / "LISTWARD.TAB", std::ios::binary) << kTable;
  std::ofstream(dir / "LISTWARD.CTL", std::ios::binary)
      << "ZONE 9\r\nNET 999\r\nFILE " << segment << " 9:999/0\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench <listward> [entries] [nodelist ...]\n");
    return 2;
  }
  std::string binary = fs::absolute(argv[1]).string();
  int entries = argc > 2 ? std::atoi(argv[2]) : 200000;
  fs::path root = fs::temp_directory_path() / ("listward-bench-" + std::to_string(getpid()));
  fs::create_directories(root);

  fs::path dir = root / "synthetic";
  fs::create_directories(dir);
  Prepare(dir, "NET999.SEG");
  WriteSynthetic(dir / "NET999.SEG", entries);
  Run(binary.c_str(), dir, "synthetic " + std::to_string(entries) + " entries",
      fs::file_size(dir / "NET999.SEG"));

  for (int i = 3; i < argc; ++i) {
    fs::path source = argv[i];
    fs::path copy = root / ("real" + std::to_string(i));
    fs::create_directories(copy);
    Prepare(copy, "NODELIST.SEG");
    fs::copy_file(source, copy / "NODELIST.SEG");
    Run(binary.c_str(), copy, source.filename().string(), fs::file_size(source));
  }
  fs::remove_all(root);
  return 0;
}
