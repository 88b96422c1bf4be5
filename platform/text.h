// Small text helpers shared by the driver and the compiler.
#pragma once
#include <string>
#include <string_view>

// A copy of `text` with a to z turned into A to Z; every other byte stays.
std::string upperAscii(std::string_view text);
