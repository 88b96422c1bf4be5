// The texts a check or a file summary is shown as: one line per finding
// and a summary line for a person, one JSON object per file for tools.
// Every line ends with the system's line end (LF; CR LF on Windows): these
// are reports, not script files.
#pragma once
#include <string>
#include <string_view>

#include "check/model_check.h"
#include "check/model_info.h"

// "FILE:OFFSET: error|warning: message [rule]" for every finding, then
// "FILE: N errors, M warnings (PROFILE)", and with `withVerdict` what the
// engine does with the file (": quake2 refuses it"). `fileName` is shown
// with its control characters escaped.
std::string checkText(const std::string& fileName, const CheckResult& result, bool withVerdict = false);

// One line: {"file": ..., "profile": ..., "verdict": "loads", "misdraws",
// "crashes" or "refuses", "errors": N, "warnings": M, "findings":
// [{"offset", "severity", "effect", "message", "rule"}, ...]}. A name that
// is not valid UTF-8 ("file", a frame's "name") is followed by its exact
// bytes in hexadecimal ("file_bytes", "name_bytes"; "skins_bytes" for the
// skins, null for each valid one).
std::string checkJson(const std::string& fileName, const CheckResult& result);

// `"key":` and `name` as a JSON string, followed by `"key_bytes":` and its
// bytes in hexadecimal when the name is not valid UTF-8.
std::string jsonName(const char* key, std::string_view name);

// The line end these reports use.
std::string reportLineEnd();

// The header fields, the skin size and skins, the GL list's fans, strips
// and corners, and a table of frames (number, name, scale, translate,
// bounds).
std::string infoText(const std::string& fileName, const ModelInfo& info);

// The same as one line of JSON; a file that is not a model gives its
// "problem" alone.
std::string infoJson(const std::string& fileName, const ModelInfo& info);

// `text` as a JSON string: quotes, backslashes and control characters
// escaped, valid UTF-8 kept, every byte of an invalid sequence as U+FFFD.
std::string jsonString(std::string_view text);

// The shortest decimal that reads back as `value` ("0.1", "1e+30"); JSON
// has no infinities or NaN, so those give "null".
std::string jsonNumber(float value);
