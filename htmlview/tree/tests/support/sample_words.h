#pragma once
// English words for generated benchmark pages.

#include <string>

namespace bench_support {

inline const char* const kSampleWords[] = {"catalog", "offline", "page",  "viewer", "section", "heading", "paragraph",
                                           "list",    "item",    "text",  "layout", "line",    "width",   "font",
                                           "run",     "link",    "table", "cell",   "float",   "picture"};
constexpr int kSampleWordCount = 20;

// The word at a place of a generated text.
inline const char* SampleWord(int seed, int i) { return kSampleWords[(seed * 7 + i * 13) % kSampleWordCount]; }

// `count` words separated by blanks, picked by the seed.
inline std::string SampleWords(int seed, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i) s += ' ';
    s += SampleWord(seed, i);
  }
  return s;
}

}  // namespace bench_support
