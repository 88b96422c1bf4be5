// The wait for one key press at the end of a run.
#pragma once

// True when standard input is an interactive terminal (on Windows, a
// console).
bool standardInputIsTerminal();

// True when the console window closes as the program ends, so that what the
// run printed would vanish unread: on Windows, a console that no other
// process shares (the program was started from Explorer, by a double click
// or a file dropped on it). Never on POSIX systems, whose terminals outlive
// the programs run in them.
bool consoleClosesWithProgram();

// Blocks until a key that produces input is pressed on the terminal behind
// standard input; modifier keys alone produce none and do not end the wait.
// On POSIX systems the terminal is put in raw mode for the wait and always
// restored, and the key, including the whole escape sequence of an arrow or
// function key, is consumed; on Windows the key is read from the console's
// input events. While it waits, "Press a key to exit..." stands on standard
// error, ended by a line feed once the key is read. Returns at once unless
// standard input and error are terminals (on POSIX systems, standard output
// too): output that goes to a file or a pipe has nobody watching it, and a
// prompt sent to a file would leave the user waiting at a screen that says
// nothing.
void waitForKey();
