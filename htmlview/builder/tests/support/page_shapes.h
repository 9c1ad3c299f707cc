#pragma once
// Generated pages of the shapes the page benchmarks time: the catalog page
// the engine was tuned on, and pages a new user or an adversary might open
// (one long paragraph, many links, a mixed page, a very wide table, deeply
// nested lists). Every page is made here, so no large file sits in the tree.

#include <string>

namespace page_shapes {

// A catalog page in code page 1251: a header, then `rows` rows of five cells
// with FONT, B, A, IMG and BGCOLOR (2000 rows make about 700 KB).
std::string CatalogPage(int rows);
// One paragraph of "word " repeated until the page has about `bytes` bytes.
std::string ParagraphPage(int bytes);
// `count` links ("<a href=...>link</a> "), all in one paragraph or each in a
// paragraph of its own.
std::string LinksPage(int count, bool paragraphEach);
// About `bytes` of sections: a heading, a paragraph of 120 words with B, I
// and FONT, a table of 10 rows with a link in each, and a list of 8 links.
std::string MixedPage(int bytes);
// A long manual's shape: `count` sections of a heading and a paragraph,
// each opened by an anchor that is a jump target (an ID and a NAME, styled
// as a converted manual styles it), one paragraph in 20 with a word in CODE
// set off by a background (an inline box); without `anchors`, blanks of the
// same length stand in their place (a page of the same size and text
// without them).
std::string AnchorsPage(int count, bool anchors);
// One table of `rows` rows of `cells` cells, each holding one letter.
std::string WideTablePage(int rows, int cells);
// `depth` lists, each opened inside the item of the one before ("<ul><li>a").
std::string NestedListsPage(int depth);

// `unit` repeated until the page has about `bytes` bytes: the shapes of
// many tiny elements ("<p>x", "<br>", "<hr>", "<img>") that cost the most
// per byte of page.
std::string RepeatedPage(const std::string& unit, int bytes);
// `count` paragraphs, each with an ID of its own ("<p id=i7>x").
std::string IdsPage(int count);

// A named page for the benchmarks.
struct Shape {
  std::string name;
  std::string page;
  bool windows1251 = false;  // the catalog page; the others are ASCII
};

// The shapes the page benchmarks compare, the catalog page first: the
// paragraph at 0.5, 1 and 2 MB, 100,000 links in one paragraph and in one
// paragraph each, the mixed page of 1 MB, 10 rows of 5000 cells, 2000
// nested lists, 1 MB of each tiny element, 100,000 IDs and a manual of
// 10,000 anchors.
int ShapeCount();
std::string ShapeName(int index);
Shape MakeShape(int index);

}  // namespace page_shapes
