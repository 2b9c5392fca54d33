#pragma once

// The built program run as a child process, the way a user runs it from a shell.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct ProcessRun {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

inline std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text of the first "Error: " line of a console output, or empty.
inline std::string FirstErrorLine(const std::string& out) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Error: ", 0) == 0) return line.substr(7);
  }
  return std::string();
}

// Quotes an argument for the shell: the settings language's texts carry single quotes.
inline std::string ShellQuoted(const std::string& argument) {
  std::string quoted = "'";
  for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the program in `dir` with the given arguments; its output goes through capture files
// named after the running test, since CTest runs tests side by side.
inline ProcessRun RunProgramIn(const std::string& dir, const std::vector<std::string>& arguments) {
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string outPath = dir + "kelvor3_" + test + "_stdout.txt";
  const std::string errPath = dir + "kelvor3_" + test + "_stderr.txt";
  std::string command = "cd " + ShellQuoted(dir) + " && " + ShellQuoted(KELVOR_BIN_DIR "/kelvor3");
  for (const std::string& argument : arguments) command += " " + ShellQuoted(argument);
  command += " >" + ShellQuoted(outPath) + " 2>" + ShellQuoted(errPath);
  const int raw = std::system(command.c_str());
  ProcessRun run;
  if (raw != -1 && WIFEXITED(raw)) run.exitStatus = WEXITSTATUS(raw);
  run.out = ReadWhole(outPath);
  run.err = ReadWhole(errPath);
  return run;
}
