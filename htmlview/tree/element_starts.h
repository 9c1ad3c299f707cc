#pragma once
// What blocks and text runs take from their element's values alone, worked
// out once for a set of values (its stamp: the same stamp, the same values)
// and taken as it is by the next ones made from that set, as a list's items
// and their texts are. The document keeps the last few
// (TSectionList::ElementStarts).

#include <array>
#include <cstdint>
#include <memory>

#include "htmlview/images/border_drawing.h"
#include "htmlview/style/box_values.h"
#include "htmlview/style/layout_codes.h"

class TMyFont;

struct TElementStart {
  std::uint64_t Stamp = 0;  // 0: none

  // A block's (BlockKnown).
  bool BlockKnown = false;
  const TBoxProps* BoxProps = nullptr;  // the document's set
  // The vertical margins at the base width CollapseMargins uses.
  int MarginTop = 0;
  int MarginBottom = 0;
  int ZLayer = 0;
  std::int16_t EmSize = 0;
  std::int16_t ExSize = 0;
  BorderStyleCode BorderStyle = bssNone;
  TFloatKind FloatKind = TFloatKind::None;
  TClearKind ClearKind = TClearKind::None;
  TPositioning Positioning = TPositioning::Static;
  TVisibility Visibility = TVisibility::Visible;
  bool DisplayNone = false;
  bool TopIsPara = false;
  bool BottomIsPara = false;
  // Neither a title, a class nor a background picture in the values.
  bool Bare = false;

  // A list item's marker (ItemKnown): its style code and the document's
  // copy of its font.
  bool ItemKnown = false;
  int ItemStyle = 0;
  const TMyFont* ItemFont = nullptr;

  // A text run's outside a link (RunKnown): the font of its first run (the
  // document's), its line height, first-line indent, clear side (when the
  // values name one) and alignment.
  bool RunKnown = false;
  bool RunClearNamed = false;
  bool RunIndentPercent = false;
  TClearKind RunClear = TClearKind::None;
  TTextAlign RunAlign = TTextAlign::Left;
  int RunLineHeight = 0;
  int RunIndent = 0;
  std::shared_ptr<const TMyFont> RunFont;
};

class TElementStarts {
 public:
  // The entry for the values' stamp, or none.
  TElementStart* Find(std::uint64_t stamp) {
    if (stamp == 0) return nullptr;
    for (TElementStart& start : starts_)
      if (start.Stamp == stamp) return &start;
    return nullptr;
  }
  // True the second time in a row a text run of values without an entry
  // asks: values that make one run mostly make no more, and are not kept.
  bool RunSeenTwice(std::uint64_t stamp) {
    if (runSeen_ == stamp) return true;
    runSeen_ = stamp;
    return false;
  }
  // The entry for the stamp, made in place of the one made least lately
  // when there is none.
  TElementStart& For(std::uint64_t stamp) {
    if (TElementStart* start = Find(stamp)) return *start;
    next_ = static_cast<unsigned char>((next_ + 1) % starts_.size());
    starts_[next_] = TElementStart{};
    starts_[next_].Stamp = stamp;
    return starts_[next_];
  }

 private:
  std::array<TElementStart, 2> starts_;
  std::uint64_t runSeen_ = 0;
  unsigned char next_ = 0;
};
