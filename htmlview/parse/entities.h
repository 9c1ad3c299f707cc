#pragma once
// The named character references of HTML 4.01.

#include <cstdint>
#include <string_view>

constexpr int kEntityCount = 252;

// Looks the name up with case-sensitive comparison ("Agrave" and "agrave"
// differ). Returns true and the code when the name is known.
bool FindEntity(std::string_view name, std::uint16_t& code);

// The i-th entry in sorted order (for tests).
std::string_view EntityNameAt(int index);
