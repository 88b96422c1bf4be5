// Work spread over the indices of a range, on whatever threads the caller
// gives it: the way a lower layer lets a command's worker threads do a
// loop of its own.
#pragma once
#include <cstddef>
#include <functional>

// Calls work(i) once for every i in [0, count), in any order and on any
// threads, and returns when every call has returned.
using EachIndex = std::function<void(size_t count, const std::function<void(size_t)>& work)>;
