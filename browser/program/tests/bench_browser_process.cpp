// The whole browser program as a user meets it, on a virtual display of its
// own, beside two peers on the same pages in the same run: a minimal
// program on Qt's QTextBrowser (tests/programs/qt_text_browser.cpp, built
// beside the benchmark) and dillo (Debian package dillo; its column is left
// out, with a line saying so, when it is not installed).
//
// The pages, each in a folder of its own with the files it uses:
// - prices: the sample catalog's price list (2 KB, its style sheet beside);
// - catalog: the generated catalog page (about 700 KB, one big table);
// - mixed: the generated mixed page of 1 MB (headings, paragraphs, tables,
//   link lists) (page_shapes.h makes both);
// - bash_manual: the bash reference manual, bashref.html of the Debian
//   package bash-doc (866 KB; its row is left out, with a line saying so,
//   when the package is not installed).
// Our browser runs from a copy in the page's folder with a Browser.ini that
// makes the page its start page and its window's inside 1024 x 768; the
// QTextBrowser program gets the page's file and a window of 1024 x 768;
// dillo gets the page's file URL and "-g 1024x768", with a settings file of
// its own that gives pages without a colour a white background (dillo's own
// is beige), like the other two.
//
// How a run is watched, the same way for the three programs, is told in
// tests/programs/program_run.h: the first paint is read from the screen
// (the first time the top of the page area shows at least half the ink of
// the settled page), its CPU time from the kernel's account of the program
// and of the helper processes it started (dillo reads files through its
// helpers dpid and file.dpi, whose time and memory count as dillo's). The
// screen is read every few milliseconds, so the first paint's CPU time may
// include a few milliseconds of the work the program goes on with (Qt lays
// a long page out in steps after its first paint). Our browser (through its
// trace of the start-up's steps) and the QTextBrowser program also write
// the CPU time at the end of their first paint event themselves, and the
// table shows that beside it (own_paint, own_cpu): it tells whether the
// screen's reading comes as late for both. Quit keys: Esc for ours and the
// QTextBrowser program, Ctrl+Q for dillo.
//
// - BM_BrowserProcess/<page>: our browser alone, 5 runs; the medians:
//   to_paint_ms and to_paint_cpu_ms (to the first paint), settled_ms and
//   settled_cpu_ms (to the settled window), esc_to_exit_ms (from the Esc key,
//   xdotool's own start counted, to the end of the process), total_cpu_ms
//   (its whole life) and peak_rss_mb.
// - BM_ProgramsVersusPeers: the three programs on the four pages, rounds of
//   one run of each program on each page (the programs' order turning from
//   round to round), after one run of each to warm the file cache; prints a
//   table of the medians and of the ratios ours / peer (below 1: ours
//   takes less), and whether the goals hold: CPU time to the first paint
//   below both peers' on every page, at most 150 ms on the 2 KB page, and
//   peak memory below the QTextBrowser program's on every page.
// Wall times depend on the machine's load; CPU times much less.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "browser/program/tests/programs/program_run.h"
#include "htmlview/builder/tests/support/page_shapes.h"
#include "platform/sys/tests/support/scratch.h"
#include "platform/sys/tests/support/x_session.h"

namespace fs = std::filesystem;
using program_run::Median;
using program_run::Program;
using program_run::Run;

namespace {

constexpr int kRounds = 5;
constexpr double kSmallPageGoalMs = 150;
const char* const kBashManual = "/usr/share/doc/bash/bashref.html";

// A page in a folder of its own, beside a copy of our program whose
// Browser.ini opens it.
struct Page {
  std::string name;
  sys_test::ScratchFolder folder;
  std::string file;
  double kb = 0;
  std::string missing;  // why the page is not there
};

std::unique_ptr<Page> NewPage(const std::string& file) {
  auto page = std::make_unique<Page>();
  page->file = file;
  return page;
}

void FinishPage(Page& page) {
  fs::copy_file(BROWSER_PROGRAM, page.folder.path / fs::path(BROWSER_PROGRAM).filename());
  sys_test::WriteFile(page.folder.path / "Browser.ini",
                      "[Common]\r\nURL=" + page.file + "\r\nFixed=1\r\nWidth=" + std::to_string(program_run::kWidth) +
                          "\r\nHeight=" + std::to_string(program_run::kHeight) + "\r\nTopMost=0\r\n");
  page.kb = static_cast<double>(fs::file_size(page.folder.path / page.file)) / 1024;
}

std::unique_ptr<Page> ShapePage(const std::string& shape) {
  auto page = NewPage("page.htm");
  for (int i = 0; i < page_shapes::ShapeCount(); ++i)
    if (page_shapes::ShapeName(i) == shape)
      sys_test::WriteFile(page->folder.path / page->file, page_shapes::MakeShape(i).page);
  FinishPage(*page);
  return page;
}

std::unique_ptr<Page> PricesPage() {
  auto page = NewPage("prices.htm");
  fs::copy(fs::path(PROJECT_ROOT_DIR) / "catalog", page->folder.path, fs::copy_options::recursive);
  fs::remove(page->folder.path / "Browser.ini");
  FinishPage(*page);
  return page;
}

std::unique_ptr<Page> BashManualPage() {
  auto page = NewPage("bashref.html");
  if (!fs::exists(kBashManual)) {
    page->missing = "the bash manual is not installed (Debian package bash-doc): its row is left out";
    return page;
  }
  fs::copy_file(kBashManual, page->folder.path / page->file);
  FinishPage(*page);
  return page;
}

// The pages by name, made when first asked for.
struct PageSource {
  const char* name;
  std::unique_ptr<Page> (*make)();
};
const PageSource kPages[] = {{"prices", PricesPage},
                             {"catalog", [] { return ShapePage("catalog"); }},
                             {"mixed", [] { return ShapePage("mixed_1MB"); }},
                             {"bash_manual", BashManualPage}};

const std::vector<std::unique_ptr<Page>>& Pages() {
  static const std::vector<std::unique_ptr<Page>> pages = [] {
    std::vector<std::unique_ptr<Page>> list;
    for (const PageSource& source : kPages) {
      list.push_back(source.make());
      list.back()->name = source.name;
    }
    return list;
  }();
  return pages;
}

bool Installed(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    if (access((dirs.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// Ours traces the steps of its start-up (the trace variable) to a file:
// its own account of its first paint is the step "page painted first".
Program Ours() {
  return Program{"browser",
                 [](const fs::path& folder, const std::string&) {
                   return program_run::StartQuietly((folder / fs::path(BROWSER_PROGRAM).filename()).string(), {},
                                                    sys_test::ProgramEnvironment({"CATALOG_KIT_TRACE=1"}),
                                                    (folder / "trace.txt").string());
                 },
                 48,
                 program_run::kHeight,
                 "Escape",
                 "trace.txt",
                 "trace: page painted first:"};
}

Program QtTextBrowser() {
  return Program{"qt_text_browser",
                 [](const fs::path& folder, const std::string& file) {
                   return program_run::StartQuietly(QT_TEXT_BROWSER_PROGRAM,
                                                    {(folder / file).string(), (folder / "first_paint.txt").string()},
                                                    sys_test::ProgramEnvironment());
                 },
                 8,
                 program_run::kHeight,
                 "Escape",
                 "first_paint.txt",
                 ""};
}

// dillo with a home folder of its own: its settings, and its helpers' keys.
Program Dillo() {
  static sys_test::ScratchFolder home;
  fs::create_directories(home.path / ".dillo");
  sys_test::WriteFile(home.path / ".dillo" / "dillorc", "bg_color=0xffffff\n");
  return Program{"dillo",
                 [](const fs::path& folder, const std::string& file) {
                   return program_run::StartQuietly(
                       "dillo",
                       {"-g", std::to_string(program_run::kWidth) + "x" + std::to_string(program_run::kHeight),
                        "file://" + (folder / file).string()},
                       sys_test::ProgramEnvironment({"HOME=" + home.path.string()}));
                 },
                 80,
                 program_run::kHeight - 24,
                 "ctrl+q",
                 "",
                 ""};
}

const program_run::Screen* TheScreen(benchmark::State& state) {
  static const program_run::Screen screen;
  if (!screen.Failure().empty()) {
    state.SkipWithError(("no virtual display: " + screen.Failure()).c_str());
    return nullptr;
  }
  return &screen;
}

// The medians of a program's runs on a page.
struct Figures {
  int runs = 0;
  std::string failure;  // the last failed run's
  double paintMs = 0, paintCpuMs = 0, settledMs = 0, settledCpuMs = 0, quitMs = 0, totalCpuMs = 0, peakRssMb = 0;
  double ownPaintMs = -1, ownPaintCpuMs = -1;
};

Figures MediansOf(const std::vector<Run>& runs) {
  Figures f;
  std::vector<double> paint, paintCpu, settled, settledCpu, quit, total, rss, own, ownCpu;
  for (const Run& r : runs) {
    if (!r.failure.empty()) {
      f.failure = r.failure;
      continue;
    }
    ++f.runs;
    paint.push_back(r.paintMs);
    paintCpu.push_back(r.paintCpuMs);
    settled.push_back(r.settledMs);
    settledCpu.push_back(r.settledCpuMs);
    quit.push_back(r.quitMs);
    total.push_back(r.totalCpuMs);
    rss.push_back(r.peakRssMb);
    if (r.ownPaintCpuMs >= 0) {
      own.push_back(r.ownPaintMs);
      ownCpu.push_back(r.ownPaintCpuMs);
    }
  }
  f.paintMs = Median(paint);
  f.paintCpuMs = Median(paintCpu);
  f.settledMs = Median(settled);
  f.settledCpuMs = Median(settledCpu);
  f.quitMs = Median(quit);
  f.totalCpuMs = Median(total);
  f.peakRssMb = Median(rss);
  if (!own.empty()) {
    f.ownPaintMs = Median(own);
    f.ownPaintCpuMs = Median(ownCpu);
  }
  return f;
}

void BM_BrowserProcess(benchmark::State& state) {
  const program_run::Screen* screen = TheScreen(state);
  if (!screen) return;
  const Page& page = *Pages()[static_cast<std::size_t>(state.range(0))];
  if (!page.missing.empty()) {
    state.SkipWithError(page.missing.c_str());
    return;
  }
  std::vector<Run> runs;
  for (auto _ : state) {
    runs.push_back(program_run::RunOnce(*screen, Ours(), page.folder.path, page.file));
    if (!runs.back().failure.empty()) {
      state.SkipWithError(("the browser: " + runs.back().failure).c_str());
      return;
    }
  }
  const Figures f = MediansOf(runs);
  state.counters["page_kb"] = page.kb;
  state.counters["to_paint_ms"] = f.paintMs;
  state.counters["to_paint_cpu_ms"] = f.paintCpuMs;
  state.counters["settled_ms"] = f.settledMs;
  state.counters["settled_cpu_ms"] = f.settledCpuMs;
  state.counters["esc_to_exit_ms"] = f.quitMs;
  state.counters["total_cpu_ms"] = f.totalCpuMs;
  state.counters["peak_rss_mb"] = f.peakRssMb;
}

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

std::string Ratio(double ours, double theirs) {
  if (ours <= 0 || theirs <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ours / theirs);
  return text;
}

void BM_ProgramsVersusPeers(benchmark::State& state) {
  const program_run::Screen* screen = TheScreen(state);
  if (!screen) return;
  const int rounds = static_cast<int>(state.range(0));
  std::vector<Program> programs{Ours(), QtTextBrowser()};
  std::vector<std::string> notes;
  if (Installed("dillo"))
    programs.push_back(Dillo());
  else
    notes.push_back("dillo is not installed (Debian package dillo): its column is left out");
  std::vector<const Page*> pages;
  for (const auto& page : Pages()) {
    if (page->missing.empty())
      pages.push_back(page.get());
    else
      notes.push_back(page->missing);
  }
  // runs[page][program]
  std::vector<std::vector<std::vector<Run>>> runs(pages.size(), std::vector<std::vector<Run>>(programs.size()));
  const double loadBefore = LoadAverage();
  for (auto _ : state) {
    for (const Program& program : programs)
      program_run::RunOnce(*screen, program, pages[0]->folder.path, pages[0]->file);
    for (int round = 0; round < rounds; ++round)
      for (std::size_t p = 0; p < pages.size(); ++p)
        for (std::size_t k = 0; k < programs.size(); ++k) {
          const std::size_t g = (k + static_cast<std::size_t>(round)) % programs.size();
          runs[p][g].push_back(program_run::RunOnce(*screen, programs[g], pages[p]->folder.path, pages[p]->file));
        }
  }
  const double loadAfter = LoadAverage();

  std::printf(
      "\nWhole programs from their start, medians of %d interleaved runs (load average %.1f before and "
      "%.1f after, on %ld cores); times in ms, memory in MB\n",
      rounds, loadBefore, loadAfter, sysconf(_SC_NPROCESSORS_ONLN));
  for (const std::string& note : notes) std::printf("  %s\n", note.c_str());
  std::printf("%-12s %7s %-16s %5s %9s %9s %9s %9s %9s %9s %8s %9s %9s\n", "page", "kb", "program", "runs", "paint",
              "paint_cpu", "own_paint", "own_cpu", "settled", "settl_cpu", "quit", "total_cpu", "peak_rss");
  std::vector<std::vector<Figures>> figures(pages.size());
  for (std::size_t p = 0; p < pages.size(); ++p)
    for (std::size_t g = 0; g < programs.size(); ++g) {
      const Figures f = MediansOf(runs[p][g]);
      figures[p].push_back(f);
      std::printf("%-12s %7.0f %-16s %5d %9.0f %9.0f %9s %9s %9.0f %9.0f %8.0f %9.0f %9.1f", pages[p]->name.c_str(),
                  pages[p]->kb, programs[g].name.c_str(), f.runs, f.paintMs, f.paintCpuMs,
                  f.ownPaintMs >= 0 ? std::to_string(static_cast<int>(f.ownPaintMs + 0.5)).c_str() : "-",
                  f.ownPaintCpuMs >= 0 ? std::to_string(static_cast<int>(f.ownPaintCpuMs + 0.5)).c_str() : "-",
                  f.settledMs, f.settledCpuMs, f.quitMs, f.totalCpuMs, f.peakRssMb);
      std::printf("%s\n", f.failure.empty() ? "" : ("  failed: " + f.failure).c_str());
    }

  std::printf("\nRatios ours / peer (below 1: ours takes less)\n%-12s %-16s %10s %12s %10s %10s\n", "page", "peer",
              "paint_cpu", "settled_cpu", "total_cpu", "peak_rss");
  bool paintBelow = true, rssBelowQt = true;
  double worstPaintQt = 0, worstPaintDillo = 0, worstRssQt = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const Figures& ours = figures[p][0];
    for (std::size_t g = 1; g < programs.size(); ++g) {
      const Figures& peer = figures[p][g];
      std::printf("%-12s %-16s %10s %12s %10s %10s\n", pages[p]->name.c_str(), programs[g].name.c_str(),
                  Ratio(ours.paintCpuMs, peer.paintCpuMs).c_str(), Ratio(ours.settledCpuMs, peer.settledCpuMs).c_str(),
                  Ratio(ours.totalCpuMs, peer.totalCpuMs).c_str(), Ratio(ours.peakRssMb, peer.peakRssMb).c_str());
      const bool measured = ours.runs > 0 && peer.runs > 0;
      paintBelow = paintBelow && measured && ours.paintCpuMs < peer.paintCpuMs;
      if (g == 1) rssBelowQt = rssBelowQt && measured && ours.peakRssMb < peer.peakRssMb;
      if (!measured) continue;
      double& worst = g == 1 ? worstPaintQt : worstPaintDillo;
      worst = std::max(worst, ours.paintCpuMs / peer.paintCpuMs);
      if (g == 1) worstRssQt = std::max(worstRssQt, ours.peakRssMb / peer.peakRssMb);
    }
  }
  const double smallPage = figures[0][0].paintCpuMs;
  std::printf(
      "\nGoals: CPU to the first paint below every peer's on every page: %s\n"
      "       CPU to the first paint of the 2 KB page at most %.0f ms: %s (%.0f ms)\n"
      "       peak memory below the QTextBrowser program's on every page: %s\n\n",
      paintBelow ? "yes" : "no", kSmallPageGoalMs,
      figures[0][0].runs > 0 && smallPage <= kSmallPageGoalMs ? "yes" : "no", smallPage, rssBelowQt ? "yes" : "no");
  std::fflush(stdout);
  state.counters["prices_paint_cpu_ms"] = smallPage;
  state.counters["worst_paint_cpu_ratio_qt"] = worstPaintQt;
  if (programs.size() > 2) state.counters["worst_paint_cpu_ratio_dillo"] = worstPaintDillo;
  state.counters["worst_rss_ratio_qt"] = worstRssQt;
}

const bool kRegistered = [] {
  for (std::size_t i = 0; i < std::size(kPages); ++i)
    benchmark::RegisterBenchmark((std::string("BM_BrowserProcess/") + kPages[i].name).c_str(), BM_BrowserProcess)
        ->Arg(static_cast<std::int64_t>(i))
        ->Iterations(kRounds)
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ProgramsVersusPeers", BM_ProgramsVersusPeers)
      ->Arg(kRounds)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
