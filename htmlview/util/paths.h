#pragma once
// Link names written as URLs turned into file names.

#include <string>
#include <string_view>

// Decodes percent escapes, removes a "file://" or "file:///" scheme and turns
// "|" into ":" and "/" into "\" (only when the text holds a "/"). Never fails.
std::string UrlToFilePath(std::string_view url);
// UrlToFilePath, trimmed; a result that begins with a single backslash gets
// the server root put in front.
std::string ExpandDosPath(std::string_view url, std::string_view serverRoot);
