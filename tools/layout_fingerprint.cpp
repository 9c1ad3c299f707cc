// Fingerprints of how the page engine lays out and paints a set of pages, to
// compare two builds: a change that must not alter what is laid out or
// painted gives the same lines before and after it.
//
// Each page is built into a document and laid out at six widths in turn (the
// same document, as a viewer's window is resized, so what layout keeps from
// one pass to the next takes part); after each layout the layout dump (every
// box's kind, position and size, the lines of every text run) and the pixels
// of the document painted at the top and further down are hashed. One line
// per page and width:
//   <page> w=<width> h=<height> dump=<hash> paint=<hash> <hash>
// With --dump, the dumps themselves are written instead of their hashes.
//
// Pages: the arguments, each a file, a folder (every file in it, in name
// order, recursively), or one of
//   --trees <folder>   the "#data" inputs of the html5lib tree-construction
//                      files (*.dat) in the folder, one page each;
//   --shapes           the generated page shapes of the page benchmarks, at
//                      a fraction of their benchmark size (and the full
//                      table and nested lists);
//   --random <n>       n random pages of tags, attributes, styles and text,
//                      the same for every run;
//   --fuzz-input       the files that follow are inputs of the page builder's
//                      fuzz harness: their first byte is not page text;
//   --only <name>      only the page of that name;
//   --save <folder>    writes each page's text to the folder instead;
//   --timeout <s>      each page in a child process, given up after s seconds
//                      ("<page> timeout" is written instead): a reference
//                      build with a hang still compares on the other pages.
//
// Usage: tools/compare_layouts.sh runs it from two builds and compares.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "htmlview/builder/builder.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/builder/tests/support/page_shapes.h"
#include "htmlview/tree/document.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

namespace {

constexpr int kWidths[] = {800, 1024, 300, 60, 1600, 480};
constexpr int kPaintWidth = 480;
constexpr int kPaintHeight = 360;

struct Page {
  std::string name;
  std::string text;
};

std::uint64_t Fnv(const void* data, std::size_t size, std::uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

std::string Hex(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void AddFiles(const std::filesystem::path& path, bool fuzzInput, std::vector<Page>& pages) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(path)) entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) AddFiles(entry, fuzzInput, pages);
    return;
  }
  // In folders of pages, only pages (not their pictures and style sheets).
  const std::string ext = path.extension().string();
  if (!fuzzInput && ext != ".htm" && ext != ".html") return;
  std::string text = ReadFile(path);
  if (fuzzInput) text = text.empty() ? std::string() : text.substr(1);
  pages.push_back({path.string(), std::move(text)});
}

// The inputs of html5lib tree-construction files: the lines after "#data"
// up to the next line that starts with "#".
void AddTreeInputs(const std::filesystem::path& folder, std::vector<Page>& pages) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".dat") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::istringstream in(ReadFile(file));
    std::string line, data;
    bool inData = false;
    int index = 0;
    auto flush = [&] {
      if (inData) pages.push_back({file.filename().string() + "#" + std::to_string(index++), data});
      data.clear();
    };
    while (std::getline(in, line)) {
      if (line == "#data") {
        flush();
        inData = true;
      } else if (!line.empty() && line[0] == '#') {
        flush();
        inData = false;
      } else if (inData) {
        if (!data.empty()) data += '\n';
        data += line;
      }
    }
    flush();
  }
}

void AddShapes(std::vector<Page>& pages) {
  pages.push_back({"shape:catalog_200", page_shapes::CatalogPage(200)});
  pages.push_back({"shape:paragraph_50k", page_shapes::ParagraphPage(50000)});
  pages.push_back({"shape:links_one_p", page_shapes::LinksPage(2000, false)});
  pages.push_back({"shape:links_p_each", page_shapes::LinksPage(2000, true)});
  pages.push_back({"shape:mixed_100k", page_shapes::MixedPage(100000)});
  pages.push_back({"shape:table_10x200", page_shapes::WideTablePage(10, 200)});
  pages.push_back({"shape:table_10x5000", page_shapes::WideTablePage(10, 5000)});
  pages.push_back({"shape:nested_lists_300", page_shapes::NestedListsPage(300)});
  pages.push_back({"shape:nested_lists_2000", page_shapes::NestedListsPage(2000)});
}

// Random pages: tag soup over the elements and styles the engine knows,
// with floats, tables, lists, links and inline boxes, nested and unclosed.
std::string RandomPage(std::mt19937& rng) {
  static const char* const kOpen[] = {
      "<p>", "<p align=center>", "<div>", "<div style=\"margin:5px;padding:3px;border:1px solid red\">",
      "<div style=\"float:left;width:80px\">", "<div style=\"float:right;width:30%\">", "<div style=\"clear:both\">",
      "<ul>", "<ol type=i start=3>", "<li>", "<dl>", "<dt>", "<dd>", "<blockquote>", "<center>",
      "<table border=1 cellpadding=2>", "<table width=80% cellspacing=0>", "<tr>", "<td>", "<td nowrap>",
      "<td colspan=2>", "<td rowspan=2 valign=bottom>", "<th>", "<td width=50>", "<td width=30%>", "<caption>",
      "<b>", "<i>", "<u>", "<font size=5 color=blue>", "<font face=Courier>",
      "<span style=\"border:1px dotted green;background-color:yellow\">", "<a href=\"x.htm\">", "<a name=top>",
      "<sub>", "<sup>", "<small>", "<big>", "<nobr>", "<pre>", "<h1>", "<h3>", "<tt>",
      "<span style=\"font-variant:small-caps\">",
      "<span style=\"text-transform:uppercase\">", "<p style=\"text-indent:20px;line-height:30px\">",
      "<div style=\"position:relative;left:10px;top:5px\">", "<div style=\"text-align:justify\">",
      "<form>", "<address>"};
  static const char* const kClose[] = {"</p>", "</div>", "</ul>", "</ol>", "</li>", "</table>", "</tr>", "</td>",
                                       "</b>", "</i>", "</a>", "</font>", "</span>", "</pre>", "</h1>", "</center>",
                                       "</blockquote>", "</nobr>", "</form>", "</dl>"};
  static const char* const kAlone[] = {
      "<br>", "<br clear=all>", "<hr>", "<hr width=50% align=right size=4>", "<img width=40 height=30>",
      "<img align=left width=60 height=50 hspace=4>", "<img align=right width=30 height=80>", "<wbr>",
      "<img align=middle width=20 height=20>", "&nbsp;", "&amp;", " ", "\n", "  ", "<input type=text size=5>",
      "<input type=checkbox>", "<select><option>one<option>two</select>"};
  static const char* const kWords[] = {"word", "a", "engine", "x", "lorem ipsum", "Wide", "table-cell", "M",
                                       "supercalifragilistic", "12,50", "\xcd\xe0\xe8\xec", "dolor sit amet"};
  std::string page = (rng() % 2) ? "<html><body>" : "";
  if (rng() % 4 == 0) page += "<style>p{margin:2px} .c{color:red;border:2px solid} td{padding:4px} li b{font-size:20px}</style>";
  const int count = 20 + static_cast<int>(rng() % 200);
  for (int i = 0; i < count; ++i) {
    const unsigned r = rng() % 10;
    if (r < 3) page += kOpen[rng() % std::size(kOpen)];
    else if (r < 5) page += kClose[rng() % std::size(kClose)];
    else if (r < 6) page += kAlone[rng() % std::size(kAlone)];
    else {
      page += kWords[rng() % std::size(kWords)];
      page += ' ';
    }
  }
  return page;
}

void AddRandom(int count, std::vector<Page>& pages) {
  std::mt19937 rng(20261217);
  for (int i = 0; i < count; ++i) pages.push_back({"random:" + std::to_string(i), RandomPage(rng)});
}

std::uint64_t PaintHash(TSectionList& document, int scroll) {
  document.ScrollTo(scroll);
  platform::gfx::Bitmap bitmap = tree_test::PaintDocument(document, kPaintWidth, kPaintHeight);
  std::uint64_t h = Fnv(nullptr, 0);
  for (int y = 0; y < bitmap.Height(); ++y)
    h = Fnv(bitmap.ScanLine(y), platform::gfx::RowSize(bitmap.Width(), bitmap.BitsPerPixel()), h);
  document.ScrollTo(0);
  return h;
}

void Fingerprint(const Page& page, bool dump) {
  auto document = build_test::BuildPage(page.text);
  for (int width : kWidths) {
    const int height = tree_test::LayOutDocument(*document, width, 768);
    const std::string layout = tree_test::DumpLayout(*document);
    const std::uint64_t top = PaintHash(*document, 0);
    const std::uint64_t lower = PaintHash(*document, std::max(0, height / 2));
    std::printf("%s w=%d h=%d dump=%s paint=%s %s\n", page.name.c_str(), width, height,
                dump ? "" : Hex(Fnv(layout.data(), layout.size())).c_str(), Hex(top).c_str(), Hex(lower).c_str());
    if (dump) std::fputs(layout.c_str(), stdout);
  }
}

// Fingerprints the page in a child process that is given `seconds`.
void FingerprintWithin(const Page& page, bool dump, int seconds) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    Fingerprint(page, dump);
    std::fflush(stdout);
    _exit(0);
  }
  if (child < 0) {
    Fingerprint(page, dump);
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      std::printf("%s timeout\n", page.name.c_str());
      return;
    }
    usleep(2000);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("%s failed\n", page.name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Page> pages;
  bool dump = false, fuzzInput = false;
  std::string only, save;
  int timeout = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dump") dump = true;
    else if (arg == "--fuzz-input") fuzzInput = true;
    else if (arg == "--only" && i + 1 < argc) only = argv[++i];
    else if (arg == "--save" && i + 1 < argc) save = argv[++i];
    else if (arg == "--timeout" && i + 1 < argc) timeout = std::atoi(argv[++i]);
    else if (arg == "--shapes") AddShapes(pages);
    else if (arg == "--trees" && i + 1 < argc) AddTreeInputs(argv[++i], pages);
    else if (arg == "--random" && i + 1 < argc) AddRandom(std::atoi(argv[++i]), pages);
    else AddFiles(arg, fuzzInput, pages);
  }
  for (const Page& page : pages) {
    if (!only.empty() && page.name != only) continue;
    if (!save.empty()) {
      std::string file = page.name;
      std::replace(file.begin(), file.end(), '/', '_');
      std::ofstream(std::filesystem::path(save) / file, std::ios::binary) << page.text;
      continue;
    }
    if (timeout > 0) FingerprintWithin(page, dump, timeout);
    else Fingerprint(page, dump);
    std::fflush(stdout);
  }
  std::fprintf(stderr, "%zu pages\n", pages.size());
  return 0;
}
