/*
 * Checks the URL helpers with fixed examples and, for dot-segment folding, against a simple
 * reference on generated input. The reference needs the root position that CombineUrl works out
 * internally, so the generated test supplies it by hand for each base. Long inputs guard the
 * running time of the folding.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "htmlview/style/url_helpers.h"

namespace {

TEST(UrlHelpers, UrlBase) {
  // The query is cut first, and the slashes of "//" do not count as a folder's end, so a bare host
  // or a lone name gets a slash appended.
  EXPECT_EQ(UrlBase("http://host/dir/page.htm?x=1"), "http://host/dir/");
  EXPECT_EQ(UrlBase("page.htm"), "page.htm/");
  EXPECT_EQ(UrlBase("http://host"), "http://host/");
  EXPECT_EQ(UrlBase(" /a/b.css "), "/a/");
}

TEST(UrlHelpers, CombineUrl) {
  struct Case {
    const char* Base;
    const char* Relative;
    const char* Expected;
  };
  const Case cases[] = {
      {"http://host/a/b/", "../c.css", "http://host/a/c.css"},
      {"http://host/a/b/", "/x/y.css", "http://host/x/y.css"},
      {"http://host/a/b/", "//other/z.css", "http://other/z.css"},
      {"http://host/a/", "../../x.css", "http://host/x.css"},
      {"file:///c:/site/css/", "../img/a.gif", "file:///c:/site/img/a.gif"},
      {"http://host/a", "./b/./c.gif", "http://host/a/b/c.gif"},
      {"http://host", "x.gif", "http://host/x.gif"},
      {"http://host/a/", "", "http://host/a/"},
  };
  for (const Case& c : cases) EXPECT_EQ(CombineUrl(c.Base, c.Relative), c.Expected) << c.Base << " + " << c.Relative;
}

// The dot-segment folding as first written: a fresh search from the start
// for every fold. The one-pass folding must give the same results.
std::string FoldBySearching(std::string result, std::size_t root) {
  // A "/../" beyond the root takes the preceding segment along; one at or before it loses three
  // characters and keeps its first slash.
  for (std::size_t p; (p = result.find("/../")) != std::string::npos;) {
    if (p > root) {
      std::size_t segment = p == 0 ? std::string::npos : result.rfind('/', p - 1);
      if (segment == std::string::npos) break;
      result.erase(segment + 1, p + 4 - (segment + 1));
    } else {
      result.erase(p + 1, 3);
    }
  }
  for (std::size_t p; (p = result.find("/./")) != std::string::npos;) result.erase(p + 1, 2);
  return result;
}

TEST(UrlHelpers, CombineUrlFoldsLikeRepeatedSearches) {
  // Base "http://h/" puts the root position at 8; "a" bases have none before
  // the relative part (root at the appended "/").
  const char alphabet[] = {'/', '.', '.', 'a', '/'};
  // The fixed seed gives the same inputs in every run, so a failure can be repeated.
  std::uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 20000; ++round) {
    std::string relative;
    // The shift drops the low bits, which repeat quickly in such a generator; lengths run from 0
    // to 15.
    const std::size_t length = (next() >> 8) % 16;
    for (std::size_t i = 0; i < length; ++i) relative += alphabet[(next() >> 8) % 5];
    // A leading slash would make CombineUrl replace the base's path instead of appending, and the
    // plain concatenation below would no longer match.
    if (!relative.empty() && relative.front() == '/') relative.front() = 'a';
    for (const char* base : {"http://h/", "http://h/x/./y/", "a", "file:///c:/d/"}) {
      std::string combined = std::string(base);
      if (combined.back() != '/') combined += '/';
      const std::size_t root = std::string_view(base) == "a" ? 1
                               : std::string_view(base).substr(0, 5) == "file:" ? 10
                                                                               : 8;
      ASSERT_EQ(CombineUrl(base, relative), FoldBySearching(combined + relative, root))
          << base << " + " << relative;
    }
  }
}

// 400 KB of "x/../" folded (22 s before, in a release build, when each step
// folded the whole name again; BM_CombineLongRelativeUrl times it now).
TEST(UrlHelpers, LongRelativeUrlsFold) {
  std::string relative;
  for (int i = 0; i < 80000; ++i) relative += "x/../";
  std::string dots;
  for (int i = 0; i < 130000; ++i) dots += "./";
  EXPECT_EQ(CombineUrl("http://host/a/", relative + "c.css"), "http://host/a/c.css");
  // After the "x/../" pairs cancel out, the first "../" removes the long b segment, the second
  // removes "a", and the third is at the root and simply disappears.
  EXPECT_EQ(CombineUrl("http://host/a/", std::string(100000, 'b') + "/" + relative + "../../../c.css"),
            "http://host/c.css");
  EXPECT_EQ(CombineUrl("http://host/a/", dots + "c.css"), "http://host/a/c.css");
}

TEST(UrlHelpers, SchemesAndParts) {
  // A slash before "://" means that the text is part of a path, not a scheme.
  EXPECT_FALSE(HasScheme("dir/a://b"));
  EXPECT_TRUE(HasScheme("MAILTO:someone"));
  EXPECT_TRUE(HasScheme("ftp://host/x"));
  EXPECT_FALSE(HasScheme("x.htm?u=http://y"));
  EXPECT_EQ(UrlScheme("HTTP://Host/"), "http");
  EXPECT_EQ(UrlScheme("/x"), "http");
  EXPECT_EQ(UrlScheme("x.htm"), "");
  EXPECT_EQ(UrlScheme("mailto:a@b"), "mailto");

  TUrlParts p = SplitUrl("ftp://user:pw@host:21/dir/f.txt");
  EXPECT_EQ(p.Scheme, "ftp");
  EXPECT_EQ(p.User, "user");
  EXPECT_EQ(p.Password, "pw");
  EXPECT_EQ(p.Host, "host");
  EXPECT_EQ(p.Port, "21");
  EXPECT_EQ(p.Path, "/dir/f.txt");
  p = SplitUrl("http://me@host/");
  EXPECT_EQ(p.User, "me");
  EXPECT_EQ(p.Host, "host");
  EXPECT_EQ(p.Port, "");
  // Without slashes after "http:" the rest is a path and no host is read.
  p = SplitUrl("http:page.htm");
  EXPECT_EQ(p.Path, "page.htm");
  EXPECT_EQ(p.Host, "");
}

TEST(UrlHelpers, NthPosition) {
  EXPECT_EQ(NthPosition(":", "a:b:c", 2), 4);
  EXPECT_EQ(NthPosition(":", "a:b:c", -1), 4);
  EXPECT_EQ(NthPosition(":", "a:b:c", -2), 2);
  EXPECT_EQ(NthPosition(":", "a:b:c", -3), 0);
  // A forward miss points past the end: two colons are found and one is lacking, so the result is
  // 5 + 1 = 6. A backward miss gives 0.
  EXPECT_EQ(NthPosition(":", "a:b:c", 3), 6);
  EXPECT_EQ(NthPosition(":", "a:b:c", 0), 0);
  // Forward matches may overlap (positions 1 and 2), backward ones may not (3, then 1, then none).
  EXPECT_EQ(NthPosition("aa", "aaaa", 2), 2);
  EXPECT_EQ(NthPosition("aa", "aaaa", -2), 1);
  EXPECT_EQ(NthPosition("aa", "aaaa", -3), 0);
}

}  // namespace
