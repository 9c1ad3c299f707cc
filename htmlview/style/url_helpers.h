#pragma once
// Small helpers for URLs with a scheme or a leading "/". Positions are 1-based.

#include <string>
#include <string_view>

struct TUrlParts {
  std::string Scheme, User, Password, Host, Port, Path;
};

// The URL up to and including its last "/" (the folder of a sheet's URL).
std::string UrlBase(std::string_view url);
// `relative` resolved against `base` (a base that ends in a folder).
std::string CombineUrl(std::string_view base, std::string_view relative);
bool HasScheme(std::string_view url);
// The scheme in lower case, "http" for a URL starting with "/", else empty.
std::string UrlScheme(std::string_view url);
TUrlParts SplitUrl(std::string_view url);
// Position of the n-th occurrence of `part` in `text`: n > 0 from the left
// (past the end when there are fewer: length plus the missing count), n < 0
// the |n|-th distinct occurrence from the right (0 when there are fewer), n = 0 gives 0.
int NthPosition(std::string_view part, std::string_view text, int n);
