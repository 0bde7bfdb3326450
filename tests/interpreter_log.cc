// Stands in for the command interpreter (COMSPEC) in end-to-end cases of
// the Windows program, as interpreter_log.sh does on POSIX: appends the
// directory it was started in (relative to the folder of %COMMAND_LOG%, with
// "/" between folders) and its arguments, "/C" and the command, each in
// brackets, to %COMMAND_LOG%, then runs the command through the system's
// cmd.exe and ends with its exit code.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Wine names the host's root Z:; COMMAND_LOG is a host path.
std::string HostPath(std::string path) {
  if (path.size() >= 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':') path.erase(0, 2);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

int main() {
  // The command line as the program built it: "<interpreter>" /C <command>.
  const char* line = GetCommandLineA();
  const char* rest = line;
  if (*rest == '"') {
    rest = std::strchr(rest + 1, '"');
    rest = rest ? rest + 1 : line + std::strlen(line);
  } else {
    while (*rest && *rest != ' ') ++rest;
  }
  while (*rest == ' ') ++rest;
  std::string args(rest);
  std::string flag = args.substr(0, args.find(' '));
  std::string command = flag.size() < args.size() ? args.substr(flag.size() + 1) : "";

  char buffer[1024];
  std::string log = GetEnvironmentVariableA("COMMAND_LOG", buffer, sizeof buffer) ? buffer : "";
  GetCurrentDirectoryA(sizeof buffer, buffer);
  std::string here = HostPath(buffer);
  std::string root = HostPath(log.substr(0, log.find_last_of("/\\")));
  if (here.compare(0, root.size(), root) == 0) here.erase(0, root.size());
  // Private directories have random names: the log shows them masked.
  for (const std::string prefix : {".lw-unpack-", "listward-dry-run-"}) {
    std::size_t at = here.find(prefix);
    if (at != std::string::npos && here.size() >= at + prefix.size() + 6)
      here.replace(at + prefix.size(), 6, "XXXXXX");
  }
  if (FILE* out = std::fopen(log.c_str(), "ab")) {
    std::fprintf(out, ".%s: [%s] [%s]\n", here.c_str(), flag.c_str(), command.c_str());
    std::fclose(out);
  }

  GetEnvironmentVariableA("SystemRoot", buffer, sizeof buffer);
  std::string run = "\"" + std::string(buffer) + "\\system32\\cmd.exe\" " + args;
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION child;
  if (!CreateProcessA(nullptr, run.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                      &child))
    return 127;
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(child.hProcess, &code);
  return static_cast<int>(code);
}
