// The start of the process: what the system must have set before a run,
// and the command line's arguments.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Prepares the process for a run and returns its arguments (without the
// program's name) as UTF-8 text.
//  - POSIX: a write past a file-size limit or to a closed pipe fails and is
//    reported instead of killing the program (SIGXFSZ and SIGPIPE
//    ignored); descriptors 0, 1 and 2 closed at start are held by a
//    read-only /dev/null, so no file the run opens can take their number and
//    receive the console's output, while a write to a closed standard
//    output still fails.
//  - Windows: standard input, output and error carry bytes as they are (no
//    LF to CR LF translation), the console shows UTF-8, the arguments come
//    from the UTF-16 command line (an argument with * or ? in its last part
//    becomes the names of the files it matches, as Unix shells expand them),
//    and a run started by dropping a file on the program, whose current
//    folder is the program's own or the system folder, works in the dropped
//    file's folder.
std::vector<std::string> startProcess(int argc, char** argv);

// The number of cores this process may run on (its affinity mask), at
// least 1.
unsigned usableCores();

// Readies the next `bytes` of memory this thread takes from the heap: the
// system gives their pages in one call instead of a page fault each as
// they are first written, which for a model file read whole, then copied
// and parsed, is much of a run's time. A hint only, for the heap as
// startProcess leaves it: nothing where the system or the allocator offers
// no such call, or for more than 256 MiB (a block of its own mapping);
// what is readied and not taken stays with the process until it ends.
void readyHeap(size_t bytes);
