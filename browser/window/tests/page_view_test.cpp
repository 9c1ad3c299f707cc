#include "browser/window/page_view.h"

#include <gtest/gtest.h>

#include "platform/files/files.h"
#include "platform/text/codepage.h"

TEST(CatalogName, FilesInsideTheCatalogRootAreNamedFromIt) {
  struct Case {
    const char* root;
    const char* given;
    const char* expected;
  };
  const Case cases[] = {
      {"/opt/cat", "/opt/cat/index.htm", "\\index.htm"},
      {"/opt/cat/", "/opt/cat/index.htm#part", "\\index.htm#part"},
      {"/opt/cat", "/opt/cat/docs/./a.htm", "\\docs\\a.htm"},
      {"/opt/cat", "/opt/cat/docs/../b.htm#x/y", "\\b.htm#x/y"},
      {"/opt/cat", "/opt/cat/", "\\"},
      {"/opt/cat", "/opt/cat/docs/", "\\docs\\"},
      {"/opt/cat", "/opt/catalog/index.htm", "/opt/catalog/index.htm"},
      {"/opt/cat", "/opt/cat/../x.htm", "/opt/cat/../x.htm"},
      {"/opt/cat", "/etc/passwd", "/etc/passwd"},
      {"/opt/cat", "index.htm", "index.htm"},
      {"/opt/cat", "", ""},
      {"/opt/cat", "#top", "#top"},
  };
  for (const Case& c : cases) {
    platform::files::SetCatalogRoot(c.root);
    EXPECT_EQ(CatalogName(c.given), c.expected) << c.root << " " << c.given;
  }
  // Cyrillic names stay in the ANSI code page.
  platform::files::SetCatalogRoot("/opt/каталог");
  EXPECT_EQ(CatalogName(platform::text::Utf8ToAnsi("/opt/каталог/цены.htm")),
            platform::text::Utf8ToAnsi("\\цены.htm"));
}
