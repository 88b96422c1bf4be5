// A run of the program with a number of worker threads, and its comparison
// with a one-thread run: the tests of the threaded commands share them.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tests/test_support.h"

// The entries of a folder and their bytes (a folder among them as empty).
std::map<std::string, std::string> filesIn(const std::string& folder);

struct ThreadedRun {
  ProgramResult result;
  // The files the run leaves in its folder and in its folders "out" and
  // "frames" (as "out/NAME"), and their bytes; the inputs among them.
  std::map<std::string, std::string> files;
};

// `arguments` run with -j `jobs` in a fresh copy of the folder `inputs`,
// with a file-size limit where `fileSizeLimit` is not 0.
ThreadedRun runWithJobs(const std::string& jobs, const std::vector<std::string>& arguments,
                        const std::string& inputs, long fileSizeLimit = 0);

// The worker counts a run is compared at with one thread: under Wine each
// run's fresh copy of the inputs is the test's cost, so eight alone there.
const std::vector<std::string>& comparedJobCounts();

// The same exit status, standard output, standard error and files.
void expectSameRun(const ThreadedRun& one, const ThreadedRun& many);
