// The wait for one key press at the end of a run.
#pragma once

// True when standard input is an interactive terminal.
bool standardInputIsTerminal();

// Blocks until a key that produces input is pressed on the terminal behind
// standard input; modifier keys alone produce none and do not end the wait.
// The terminal is put in raw mode for the wait and always restored; the key,
// including the whole escape sequence of an arrow or function key, is
// consumed. While it waits, "Press a key to exit..." stands on standard
// error, ended by a line feed once the key is read. Returns at once unless
// standard input, output and error are all terminals: output that goes to a
// file or a pipe has nobody watching it, and a prompt sent to a file would
// leave the user waiting at a screen that says nothing.
void waitForKey();
