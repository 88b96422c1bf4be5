// Helpers of the Windows half of platform/: UTF-8 and UTF-16 text, the
// system's messages, and the file names Windows refuses. Included only by
// the *_windows.cpp files.
#pragma once
#include <string>

#include "platform/files.h"

// `text` (UTF-8) as UTF-16 for the wide-character API; false when it is
// not valid UTF-8, which no Windows name can come from.
bool toWide(const std::string& text, std::wstring& wide);

// UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(const wchar_t* wide, size_t length);
inline std::string toUtf8(const std::wstring& wide) { return toUtf8(wide.data(), wide.size()); }

// The system's text for an error code from GetLastError, in UTF-8, without
// the line end and final full stop Windows puts after it.
std::string systemMessage(unsigned long error);

// Why Windows cannot give the last part of `path` a file of its own, or
// empty when it can: a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1
// to LPT9, with or without an extension), a character Windows refuses in
// names (< > : " | ? * and control characters), or a name ending in a dot
// or a blank, which Windows would silently cut off.
std::string windowsNameProblem(const std::string& path);

// The last part of a path, after its last '/' or '\' (and a drive's ':').
std::string lastPathPart(const std::string& path);

// The identity of the open file `handle` (a HANDLE): the volume's serial
// number as its device, the file's index as its inode, its size and its
// last write time. False when the system cannot tell.
bool identifyHandle(void* handle, FileIdentity& identity);

// The identity of the file `path` leads to, after links.
bool identifyFileNamed(const std::wstring& path, FileIdentity& identity);
