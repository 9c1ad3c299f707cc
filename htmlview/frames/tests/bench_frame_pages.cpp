// A frame set of many frames in the frame viewer (each frame a small page),
// in a 1024 x 768 window off screen: the time to open it, to leave it by a
// link (the page stays in the history), to come back to it, to reload it,
// and to close the window with it. The frames sit in FRAMESETs nested in
// one document, at most 20 to a set. The goal: a page of 1,000 frames (the
// most a page holds) closes in under half a second (close_goal_met = 1), and
// leaving it, coming back and reloading stay as fast as they were.
//
// BM_FramePage/<frames>: counters in ms per step, medians of the iterations.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "htmlview/frames/frame_viewer.h"
#include "platform/files/files.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
namespace ui = platform::ui;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Settle() {
  for (int i = 0; i < 3; ++i) ui::Application().ProcessMessages();
}

// FRAMESETs nested in one another holding `frames` frames of p.htm, at most
// 20 children to a set.
std::string NestedSets(int frames, bool rows) {
  const int kPerSet = 20;
  int parts = frames;
  int each = 1;
  while (parts > kPerSet) {
    each *= kPerSet;
    parts = (frames + each - 1) / each;
  }
  std::string shares = "*";
  for (int i = 1; i < parts; ++i) shares += ",*";
  std::string set = std::string("<frameset ") + (rows ? "rows" : "cols") + "=\"" + shares + "\">";
  for (int left = frames; left > 0; left -= each)
    set += each == 1 ? std::string("<frame src=\"p.htm\">") : NestedSets(std::min(each, left), !rows);
  return set + "</frameset>";
}

// A catalog folder with the frame set of `frames` frames, its page and a
// page of one frame to leave it for.
fs::path MakeCatalog(int frames) {
  const fs::path dir = fs::temp_directory_path() / ("bench_frame_pages_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "set.htm") << "<html><head><title>Frames</title></head>" << NestedSets(frames, true) << "</html>";
  std::ofstream(dir / "p.htm") << "<html><body><p>A page in a frame with a <a href=\"p.htm\">link</a>.</p></body></html>";
  std::ofstream(dir / "plain.htm") << "<html><head><title>Plain</title></head><body><p>One page.</p></body></html>";
  return dir;
}

void BM_FramePage(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::Application();
  const int frames = static_cast<int>(state.range(0));
  const fs::path dir = MakeCatalog(frames);
  const fs::path oldRoot = platform::files::CatalogRoot();
  platform::files::SetCatalogRoot(dir);
  std::vector<double> open, leave, back, reload, close;
  for (auto _ : state) {
    auto* form = new ui::TCustomForm(nullptr);
    form->SetBounds(0, 0, 1024, 768);
    auto* fv = new TFrameViewer(form);
    fv->SetParent(form);
    fv->SetAlign(ui::TAlign::alClient);
    fv->SetHistoryMaxCount(32);
    form->Show();
    Settle();
    const auto t0 = Clock::now();
    fv->LoadDocument("\\set.htm");
    Settle();
    const auto t1 = Clock::now();
    fv->LoadDocument("\\plain.htm");
    Settle();
    const auto t2 = Clock::now();
    fv->HistoryBack();
    Settle();
    const auto t3 = Clock::now();
    fv->ReloadDocuments();
    Settle();
    const auto t4 = Clock::now();
    if (fv->ChildViewerCount() != frames) state.SkipWithError("the frame set did not come back whole");
    delete form;
    Settle();
    const auto t5 = Clock::now();
    open.push_back(Ms(t0, t1));
    leave.push_back(Ms(t1, t2));
    back.push_back(Ms(t2, t3));
    reload.push_back(Ms(t3, t4));
    close.push_back(Ms(t4, t5));
  }
  platform::files::SetCatalogRoot(oldRoot);
  fs::remove_all(dir);
  state.counters["open_ms"] = Median(open);
  state.counters["leave_by_link_ms"] = Median(leave);
  state.counters["back_ms"] = Median(back);
  state.counters["reload_ms"] = Median(reload);
  state.counters["close_ms"] = Median(close);
  if (frames == kMaxFramesPerPage) state.counters["close_goal_met"] = Median(close) < 500 ? 1 : 0;
}
BENCHMARK(BM_FramePage)->Arg(250)->Arg(500)->Arg(kMaxFramesPerPage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
