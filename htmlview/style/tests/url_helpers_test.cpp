#include <gtest/gtest.h>

#include "htmlview/style/url_helpers.h"

namespace {

TEST(UrlHelpers, UrlBase) {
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

TEST(UrlHelpers, SchemesAndParts) {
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
  p = SplitUrl("http:page.htm");
  EXPECT_EQ(p.Path, "page.htm");
  EXPECT_EQ(p.Host, "");
}

TEST(UrlHelpers, NthPosition) {
  EXPECT_EQ(NthPosition(":", "a:b:c", 2), 4);
  EXPECT_EQ(NthPosition(":", "a:b:c", -1), 4);
  EXPECT_EQ(NthPosition(":", "a:b:c", -2), 2);
  EXPECT_EQ(NthPosition(":", "a:b:c", -3), 0);
  EXPECT_EQ(NthPosition(":", "a:b:c", 3), 6);
  EXPECT_EQ(NthPosition(":", "a:b:c", 0), 0);
  EXPECT_EQ(NthPosition("aa", "aaaa", 2), 2);
  EXPECT_EQ(NthPosition("aa", "aaaa", -2), 1);
  EXPECT_EQ(NthPosition("aa", "aaaa", -3), 0);
}

}  // namespace
