/*
 * Takes URLs apart and joins them by plain text search, without checking or decoding them.
 * CombineUrl finds where the base's path begins, picks one of three ways to join, and lets
 * FoldDotSegments tidy the result; that root position stops "../" from climbing into the host.
 * SplitUrl does the parsing for UrlScheme and relies on NthPosition, whose positions count from 1
 * so that 0 can mean "none".
 */
#include "htmlview/style/url_helpers.h"

#include "htmlview/style/text_util.h"
#include "platform/text/case.h"

namespace {

std::string_view CutQuery(std::string_view url) { return url.substr(0, url.find('?')); }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && platform::text::AsciiSameText(s.substr(0, prefix.size()), prefix);
}

// Folds "/../" and then "/./" in one pass each. Every fold is the one a
// search from the start would find next: a "/../" after the root position
// takes the segment before it along (folding stops for good when there is
// none), one at or before the root position loses only its "../".
std::string FoldDotSegments(const std::string& url, std::size_t root) {
  std::string out;
  out.reserve(url.size());
  for (std::size_t i = 0; i < url.size(); ++i) {
    out += url[i];
    // The size test comes first because the subtraction after it would wrap around on a shorter
    // string.
    if (url[i] != '/' || out.size() < 4 || out.compare(out.size() - 4, 4, "/../") != 0) continue;
    const std::size_t p = out.size() - 4;
    if (p <= root) {
      out.resize(p + 1);
      continue;
    }
    // The backward search covers only characters that are then removed, so the whole pass stays
    // linear.
    const std::size_t segment = p == 0 ? std::string::npos : out.rfind('/', p - 1);
    if (segment == std::string::npos) {
      // The rest is copied unfolded, but the "/./" pass below still sees it.
      out.append(url, i + 1, std::string::npos);
      break;
    }
    out.resize(segment + 1);
  }
  std::string folded;
  folded.reserve(out.size());
  for (char c : out) {
    folded += c;
    // Dropping two characters keeps the slash, so runs such as "/././" fold completely.
    if (c == '/' && folded.size() >= 3 && folded.compare(folded.size() - 3, 3, "/./") == 0)
      folded.resize(folded.size() - 2);
  }
  return folded;
}

}  // namespace

std::string UrlBase(std::string_view url) {
  std::string_view u = CutQuery(TrimBlanks(url));
  std::size_t slashes = u.find("//");
  std::size_t from = slashes == std::string_view::npos ? 1 : slashes + 2;
  std::size_t last = u.rfind('/');
  if (last != std::string_view::npos && last >= from) return std::string(u.substr(0, last + 1));
  return std::string(u) + "/";
}

std::string CombineUrl(std::string_view baseText, std::string_view relativeText) {
  std::string base(TrimBlanks(baseText));
  std::string scheme = UrlScheme(base);
  std::size_t root;
  if (StartsWith(base, "file:///")) {
    root = base.find('/', 8);
    if (root == std::string::npos) root = 7;
  } else if (std::size_t sep = base.find("://"); sep != std::string::npos) {
    root = base.find('/', sep + 3);
  } else {
    root = base.find('/');
  }
  if (base.empty() || base.back() != '/') base += '/';
  if (root == std::string::npos) root = base.size() - 1;

  std::string_view relative = TrimBlanks(relativeText);
  std::string result;
  // A relative name is appended to the base, "//host/..." keeps only the scheme, and a single
  // leading slash keeps the base up to its root; there substr(1) avoids doubling the slash.
  if (relative.empty() || relative.front() != '/')
    result = base + std::string(relative);
  else if (StartsWith(relative, "//"))
    result = (scheme == "file" ? "file:///" : scheme + ":") + std::string(relative);
  else
    result = base.substr(0, root + 1) + std::string(relative.substr(1));

  return FoldDotSegments(result, root);
}

bool HasScheme(std::string_view url) {
  std::string_view u = CutQuery(url);
  std::size_t sep = u.find("://");
  if (sep != std::string_view::npos && u.substr(0, sep).find('/') == std::string_view::npos)
    return true;
  return Contains(platform::text::AsciiLowerCase(u), "mailto:");
}

std::string UrlScheme(std::string_view url) {
  return platform::text::AsciiLowerCase(SplitUrl(CutQuery(url)).Scheme);
}

TUrlParts SplitUrl(std::string_view url) {
  TUrlParts parts;
  if (url.empty()) return parts;
  std::string_view rest;
  if (std::size_t sep = url.find("://"); sep != std::string_view::npos) {
    parts.Scheme = std::string(url.substr(0, sep));
    rest = url.substr(sep + 3);
  } else if (url.front() == '/') {
    parts.Scheme = "http";
    parts.Path = std::string(url);
    return parts;
  } else if (StartsWithNoCase(url, "http:")) {
    parts.Scheme = "http";
    // The size test guards the access to index 6. "http:page.htm" ends here with "page.htm" as its
    // path.
    if (url.size() < 7 || url[6] != '/') {
      parts.Path = std::string(url.substr(5));
      return parts;
    }
    rest = url.substr(5);
  } else if (StartsWithNoCase(url, "mailto:")) {
    parts.Scheme = "mailto";
    rest = url.substr(url.find(':') + 1);
  } else {
    rest = url;
  }
  std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) parts.Path = std::string(rest.substr(slash));

  // The last colon and the last "@" are used: in "user:pw@host:21" they are at 13 and 8, which
  // gives port "21", host "host" and user info "user:pw".
  int colon = NthPosition(":", authority, -1);  // 1-based, 0 when none
  int at = NthPosition("@", authority, -1);
  std::string_view userInfo;
  if (colon == 0 && at == 0) {
    parts.Host = std::string(authority);
  } else if (colon > at) {
    parts.Port = std::string(authority.substr(static_cast<std::size_t>(colon)));
    parts.Host = std::string(authority.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(colon - at - 1)));
    // Without an "@", at - 1 would be -1 and, as a size, would take the whole authority as user
    // info.
    if (at > 0) userInfo = authority.substr(0, static_cast<std::size_t>(at - 1));
  } else {
    // Here at is at least 1. A colon before the "@", as in "user:pw@host", belongs to the
    // password, so there is no port.
    parts.Host = std::string(authority.substr(static_cast<std::size_t>(at)));
    userInfo = authority.substr(0, static_cast<std::size_t>(at - 1));
  }
  if (!userInfo.empty()) {
    // Splitting at the first colon lets a password contain further colons.
    std::size_t c = userInfo.find(':');
    parts.User = std::string(userInfo.substr(0, c));
    if (c != std::string_view::npos) parts.Password = std::string(userInfo.substr(c + 1));
  }
  return parts;
}

int NthPosition(std::string_view part, std::string_view text, int n) {
  if (n == 0 || part.empty()) return 0;
  if (n > 0) {
    std::size_t from = 0;
    std::size_t found = std::string_view::npos;
    for (int i = 0; i < n; ++i) {
      found = text.find(part, from);
      // The result lies past the end by the number of matches still lacking, so callers can tell
      // it from a real position.
      if (found == std::string_view::npos) return static_cast<int>(text.size()) + (n - i);
      from = found + 1;
    }
    return static_cast<int>(found) + 1;
  }
  std::size_t end = text.size();  // occurrences must end at or before this
  std::size_t found = std::string_view::npos;
  for (int i = 0; i < -n; ++i) {
    // Ends the backward search before the unsigned subtraction below could wrap around.
    if (end < part.size()) return 0;
    found = text.rfind(part, end - part.size());
    if (found == std::string_view::npos) return 0;
    end = found;
  }
  return static_cast<int>(found) + 1;
}
