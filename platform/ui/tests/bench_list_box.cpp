// A list box of many items with many of them selected (a page's SELECT
// MULTIPLE with every OPTION SELECTED) coming into view: the list is filled
// and selected while it has no widget, as a page's list is while the page is
// read, and the widget is made when the list is moved onto the shown form,
// as the painter places it. Goal: 100,000 selected items under a second.
// Arguments: the item count and the selection (0: every item, 1: every
// other item). Times are CPU times of the benchmark's thread.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace {

using platform::ui::TListBox;

platform::ui::TCustomForm& Form() {
  static platform::ui::TCustomForm* form = [] {
    platform::ui::Application();
    auto* f = new platform::ui::TCustomForm(nullptr);
    f->SetBounds(0, 0, 400, 300);
    f->Show();
    return f;
  }();
  return *form;
}

void BM_SelectedListComesIntoView(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool everyOther = state.range(1) == 1;
  std::vector<std::u16string> items;
  std::vector<char> selected;
  for (int i = 0; i < count; ++i) {
    const std::string text = "option " + std::to_string(i);
    items.emplace_back(text.begin(), text.end());
    selected.push_back(!everyOther || i % 2 == 0 ? 1 : 0);
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto* list = new TListBox(&Form());
    list->SetWidgetWhileInView(true);
    list->SetLeft(-4000);
    list->SetParent(&Form());
    list->SetItems(items);
    list->SetMultiSelect(true);
    for (int i = 0; i < count; ++i) list->SetSelected(i, selected[static_cast<std::size_t>(i)] != 0);
    state.ResumeTiming();
    list->SetBounds(10, 10, 200, 160);  // into view: the widget is made
    platform::ui::Application().ProcessMessages();
    benchmark::DoNotOptimize(list->SelCount());
    state.PauseTiming();
    delete list;
    platform::ui::Application().ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["items"] = count;
}
BENCHMARK(BM_SelectedListComesIntoView)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
