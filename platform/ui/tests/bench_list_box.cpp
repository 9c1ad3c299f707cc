// A list box of many items with many of them selected (a page's SELECT
// MULTIPLE with every OPTION SELECTED):
// - coming into view: the list is filled and selected while it has no
//   widget, as a page's list is while the page is read, and the widget is
//   made when the list is moved onto the shown form, as the painter places
//   it;
// - read item by item while shown, as its form reads it when the page is
//   left (its values are saved) or submitted.
// Goal: 100,000 selected items under a second each. Arguments: the item
// count and the selection (0: every item, 1: every other item, the most
// runs of selected items). Times are CPU times of the benchmark's thread.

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

// The items, and which of them are selected.
struct TListContent {
  std::vector<std::u16string> items;
  std::vector<char> selected;
};

TListContent Content(const benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool everyOther = state.range(1) == 1;
  TListContent content;
  for (int i = 0; i < count; ++i) {
    const std::string text = "option " + std::to_string(i);
    content.items.emplace_back(text.begin(), text.end());
    content.selected.push_back(!everyOther || i % 2 == 0 ? 1 : 0);
  }
  return content;
}

// A list of that content out of view, without a widget.
TListBox* ParkedList(const TListContent& content) {
  auto* list = new TListBox(&Form());
  list->SetWidgetWhileInView(true);
  list->SetLeft(-4000);
  list->SetParent(&Form());
  list->SetItems(content.items);
  list->SetMultiSelect(true);
  for (std::size_t i = 0; i < content.selected.size(); ++i)
    list->SetSelected(static_cast<int>(i), content.selected[i] != 0);
  return list;
}

void BringIntoView(TListBox* list) {
  list->SetBounds(10, 10, 200, 160);  // the widget is made
  platform::ui::Application().ProcessMessages();
}

void Remove(TListBox* list) {
  delete list;
  platform::ui::Application().ProcessMessages();
}

void BM_SelectedListComesIntoView(benchmark::State& state) {
  const TListContent content = Content(state);
  for (auto _ : state) {
    state.PauseTiming();
    TListBox* list = ParkedList(content);
    state.ResumeTiming();
    BringIntoView(list);
    benchmark::DoNotOptimize(list->SelCount());
    state.PauseTiming();
    Remove(list);
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(content.items.size());
}
BENCHMARK(BM_SelectedListComesIntoView)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ShownListReadItemByItem(benchmark::State& state) {
  const TListContent content = Content(state);
  TListBox* list = ParkedList(content);
  BringIntoView(list);
  for (auto _ : state) {
    // Every item in turn, as a form reads a list's values, after a change
    // of the selection (the first item's, and back; not timed).
    state.PauseTiming();
    list->SetSelected(0, false);
    list->SetSelected(0, content.selected[0] != 0);
    state.ResumeTiming();
    int selected = 0;
    for (int i = 0; i < list->Count(); ++i) selected += list->Selected(i);
    benchmark::DoNotOptimize(selected);
  }
  Remove(list);
  state.counters["items"] = static_cast<double>(content.items.size());
}
BENCHMARK(BM_ShownListReadItemByItem)
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
