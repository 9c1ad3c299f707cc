/*
 * Generates HTML pages as strings, from a few kilobytes of markup patterns repeated up to the size
 * or count asked for. The generators vary words, links and numbers by their loop counters. A
 * single list ties each shape's name to its generator and its encoding, and ShapeCount, ShapeName
 * and MakeShape all read that list by index. Names can therefore be listed cheaply, since a page
 * is built only when MakeShape runs its generator.
 */
#include "htmlview/builder/tests/support/page_shapes.h"

#include <functional>
#include <vector>

#include "htmlview/tree/tests/support/sample_words.h"

namespace page_shapes {

namespace {

// Words in code page 1251.
const char* const kCatalogWords[] = {"\xcd\xe0\xe8\xec\xe5\xed\xee\xe2\xe0\xed\xe8\xe5",  // Наименование
                                     "\xf2\xee\xe2\xe0\xf0\xe0",                          // товара
                                     "\xd1\xea\xeb\xe0\xe4",                              // Склад
                                     "\xee\xef\xe8\xf1\xe0\xed\xe8\xe5",                  // описание
                                     "\xf0\xf3\xe1.",                                     // руб.
                                     "\xe2 \xed\xe0\xeb\xe8\xf7\xe8\xe8"};                // в наличии

using bench_support::SampleWords;

// A paragraph of 120 words, three of them in B, I and FONT.
std::string MixedParagraph(int seed) {
  std::string s = "<p>";
  for (int i = 0; i < 120; ++i) {
    // The seed moves the starting word and i steps through the list by 13: seed 1 at i = 2 gives
    // 11 + 26 = 37, then the remainder by the word count. The seed must not be negative, or the
    // index could be too.
    const std::string word = bench_support::kSampleWords[(seed * 11 + i * 13) % bench_support::kSampleWordCount];
    if (i) s += ' ';
    if (i == 5)
      s += "<b>" + word + "</b>";
    else if (i == 20)
      s += "<i>" + word + "</i>";
    else if (i == 40)
      s += "<font color=red size=4>" + word + "</font>";
    else
      s += word;
  }
  return s + "</p>\n";
}

}  // namespace

// The Cyrillic letters are single bytes of code page 1251, as the META line declares, so the
// result must not be read as UTF-8.
std::string CatalogPage(int rows) {
  std::string page =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
      "<title>\xca\xe0\xf2\xe0\xeb\xee\xe3</title></head><body bgcolor=#FFFFFF>\n"
      "<table width=100% border=1 cellspacing=0 cellpadding=3 bordercolor=#C0C0C0>\n";
  for (int i = 1; i <= rows; ++i) {
    const std::string n = std::to_string(i);
    // The 6 is the length of kCatalogWords and has to change with it. Row 5 takes words 5 and 0,
    // so w2 wraps round to the start.
    const std::string w1 = kCatalogWords[i % 6], w2 = kCatalogWords[(i + 1) % 6];
    // Links differ in every row, while picture names repeat after 50 rows. The price's second part
    // stays within 10 to 99, so it has two digits without padding: row 300 gives 11100 % 10000 =
    // 1100 and 30 + 10 = 40, shown as "1100,40".
    page += "<tr bgcolor=" + std::string(i % 2 ? "#F4F4F4" : "#FFFFFF") + "><td align=center><font size=2><b>" + n +
            "</b></font></td>\n<td><a href=\"items/i" + n + ".htm\"><font face=Arial size=2>" + kCatalogWords[0] + " " +
            w1 + " " + n + "</font></a></td>\n<td><img src=\"img/p" + std::to_string(i % 50) +
            ".gif\" width=32 height=24 border=0></td>\n<td bgcolor=#FFFFE0 align=right><font size=2><b>" +
            std::to_string(i * 37 % 10000) + "," + std::to_string(i % 90 + 10) + "</b> " + kCatalogWords[4] +
            "</font></td>\n<td><font size=2>" + kCatalogWords[2] + " " + std::to_string(i % 7) + ", " + w2 +
            "</font></td></tr>\n";
  }
  page += "</table></body></html>\n";
  return page;
}

std::string ParagraphPage(int bytes) {
  std::string page = "<html><body><p>";
  // `bytes` is a lower bound for the text before the end tags. Whole words of 5 bytes are added,
  // so that text passes it by at most 4 once the loop has run, and the 64 spare bytes cover this
  // without a reallocation.
  page.reserve(static_cast<std::size_t>(bytes) + 64);
  while (static_cast<int>(page.size()) < bytes) page += "word ";
  return page + "</p></body></html>\n";
}

// Both forms hold the same links and differ only in the paragraphs and line breaks round them, so
// their timings can be set side by side.
std::string LinksPage(int count, bool paragraphEach) {
  std::string page = paragraphEach ? "<html><body>\n" : "<html><body><p>";
  for (int i = 0; i < count; ++i) {
    const std::string link = "<a href=\"page" + std::to_string(i) + ".htm\">link</a> ";
    page += paragraphEach ? "<p>" + link + "</p>\n" : link;
  }
  return page + (paragraphEach ? "</body></html>\n" : "</p></body></html>\n");
}

std::string MixedPage(int bytes) {
  std::string page = "<html><head><title>Mixed</title></head><body>\n";
  // The size is tested only between sections, so the last one is finished and the page can end
  // well past `bytes`.
  for (int s = 0; static_cast<int>(page.size()) < bytes; ++s) {
    page += "<h2>Section " + std::to_string(s + 1) + " " + SampleWords(s, 4) + "</h2>\n";
    page += MixedParagraph(s);
    page += "<table border=1 cellpadding=2>\n";
    for (int r = 0; r < 10; ++r)
      page += "<tr><td>" + std::to_string(r + 1) + "</td><td><a href=\"item" + std::to_string(s) + "_" +
              std::to_string(r) + ".htm\">" + SampleWords(s + r, 2) + "</a></td><td>" + SampleWords(s + r + 3, 3) +
              "</td></tr>\n";
    page += "</table>\n<ul>\n";
    // The LI elements have no end tags; the next LI or the end of the list closes them.
    for (int r = 0; r < 8; ++r)
      page += "<li><a href=\"more" + std::to_string(s) + "_" + std::to_string(r) + ".htm\">" +
              SampleWords(s * 3 + r, 3) + "</a>\n";
    page += "</ul>\n";
  }
  return page + "</body></html>\n";
}

std::string AnchorsPage(int count, bool anchors) {
  // The anchors styled as a manual converted from text styles them: out of
  // the flow's sight, only there to be jumped to.
  std::string page =
      "<html><head><title>Manual</title><style>a.anchor {display:block; position:relative; top:-50px; "
      "visibility:hidden} code {background-color:#f4f4f4; padding:2px 4px}</style></head><body>\n";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i + 1);
    const std::string anchor = "<a class=\"anchor\" id=\"s" + n + "\" name=\"s" + n + "\"></a>";
    // Spaces of the same length stand in for a left-out anchor, 40 of them for section 1, so the
    // page has the same size either way and a difference in time is not due to its length.
    page += anchors ? anchor : std::string(anchor.size(), ' ');
    // One paragraph in 20 holds a word in CODE, an inline box.
    const std::string word = SampleWords(i + 7, 1);
    // The same word goes into CODE or TT, but only CODE has a rule in the style sheet above. With
    // 10000 sections, 500 paragraphs get the padded box.
    page += "\n<h3>" + n + ". " + SampleWords(i, 4) + "</h3>\n<p>" + SampleWords(i * 5, 10) + " " +
            (i % 20 == 0 ? "<code>" + word + "</code>" : "<tt>" + word + "</tt>") + " " + SampleWords(i * 3, 12) +
            "</p>\n";
  }
  return page + "</body></html>\n";
}

std::string WideTablePage(int rows, int cells) {
  std::string page = "<html><body><table border=1>\n";
  for (int r = 0; r < rows; ++r) {
    page += "<tr>";
    // Cells and rows are left open, so the parser has to end each one when the next begins.
    for (int c = 0; c < cells; ++c) page += "<td>x";
    page += "\n";
  }
  return page + "</table></body></html>\n";
}

std::string NestedListsPage(int depth) {
  std::string page = "<html><body>";
  // Nothing is closed, so each list opens inside the item before it, and `depth` is the real
  // nesting depth of the lists.
  for (int i = 0; i < depth; ++i) page += "<ul><li>a";
  return page + "</body></html>\n";
}

// `unit` must not be empty, or the page would never reach `bytes`. Units are added whole: "<img>"
// up to 1048576 bytes takes 209716 copies, 1048580 bytes.
std::string RepeatedPage(const std::string& unit, int bytes) {
  std::string page;
  page.reserve(static_cast<std::size_t>(bytes) + unit.size());
  while (page.size() < static_cast<std::size_t>(bytes)) page += unit;
  return page;
}

// Each paragraph has its own id, so the number of distinct ids grows with the number of
// paragraphs.
std::string IdsPage(int count) {
  std::string page;
  for (int i = 0; i < count; ++i) page += "<p id=i" + std::to_string(i) + ">x";
  return page;
}

namespace {

struct ShapeMaker {
  const char* name;
  // Kept as a function so that listing the shapes does not build megabytes of pages.
  std::function<std::string()> make;
  bool windows1251;
};

const std::vector<ShapeMaker>& Makers() {
  // Made on the first call, so it is ready even if shapes are registered during static
  // initialisation. A shape's index is its place here, so inserting or reordering entries changes
  // the indexes that callers pass.
  static const std::vector<ShapeMaker> makers = {
      {"catalog", [] { return CatalogPage(2000); }, true},
      {"paragraph_0.5MB", [] { return ParagraphPage(500000); }, false},
      {"paragraph_1MB", [] { return ParagraphPage(1000000); }, false},
      {"paragraph_2MB", [] { return ParagraphPage(2000000); }, false},
      {"links_in_one_p", [] { return LinksPage(100000, false); }, false},
      {"links_p_each", [] { return LinksPage(100000, true); }, false},
      {"mixed_1MB", [] { return MixedPage(1 << 20); }, false},
      {"table_10x5000", [] { return WideTablePage(10, 5000); }, false},
      {"nested_lists_2000", [] { return NestedListsPage(2000); }, false},
      {"paragraphs_1MB", [] { return RepeatedPage("<p>x", 1 << 20); }, false},
      {"breaks_1MB", [] { return RepeatedPage("<br>", 1 << 20); }, false},
      {"rules_1MB", [] { return RepeatedPage("<hr>", 1 << 20); }, false},
      {"pictures_1MB", [] { return RepeatedPage("<img>", 1 << 20); }, false},
      {"ids_100000", [] { return IdsPage(100000); }, false},
      {"anchors_10000", [] { return AnchorsPage(10000, true); }, false},
  };
  return makers;
}

}  // namespace

int ShapeCount() { return static_cast<int>(Makers().size()); }

// at() throws for an index outside the list; a negative one becomes a huge unsigned value and
// throws as well.
std::string ShapeName(int index) { return Makers().at(static_cast<std::size_t>(index)).name; }

Shape MakeShape(int index) {
  const ShapeMaker& m = Makers().at(static_cast<std::size_t>(index));
  // The page is built anew on each call, so a benchmark should call this outside its timed part.
  return Shape{m.name, m.make(), m.windows1251};
}

}  // namespace page_shapes
