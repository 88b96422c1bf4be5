// The start of the process: what the system must have set before a run,
// and the command line's arguments.
#pragma once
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
