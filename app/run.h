// The driver: command-line options and one conversion chosen by the input
// file's extension.
#pragma once
#include <string>
#include <vector>

struct Options {
  std::string inputName;  // empty when absent
  std::string frameText;  // empty when absent
  bool noWait = false;
  bool help = false;
  bool version = false;
};

// Options are recognised anywhere; every other argument is positional
// (so "-1" is a frame number): the input name, then the frame.
Options parseOptions(const std::vector<std::string>& arguments);

// The text printed for --help, and the one-line usage for a usage error.
std::string usageText();
std::string usageLine();
extern const char* const kVersionText;

// Upper-cased text after the last "." of `name` (directories included), or
// the whole name when it has no ".".
std::string extensionOf(const std::string& name);

// Runs the conversion for `options` (input name not empty). Returns the exit
// status: 0 when the file was written, 1 when the conversion failed.
int runConversion(const Options& options);
