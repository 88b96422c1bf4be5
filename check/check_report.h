// The texts a check or a file summary is shown as: one line per finding
// and a summary line for a person, one JSON object per file for tools.
// Every line ends in CR LF, as all the program's output does.
#pragma once
#include <string>
#include <string_view>

#include "check/model_check.h"
#include "check/model_info.h"

// "FILE:OFFSET: error|warning: message [rule]" for every finding, then
// "FILE: N errors, M warnings (PROFILE)". `fileName` is shown with its
// control characters escaped.
std::string checkText(const std::string& fileName, const CheckResult& result);

// One line: {"file": ..., "profile": ..., "errors": N, "warnings": M,
// "findings": [{"offset", "severity", "message", "rule"}, ...]}.
std::string checkJson(const std::string& fileName, const CheckResult& result);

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
