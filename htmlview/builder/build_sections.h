#pragma once
// Three small sections the builder leaves in the flow: the horizontal rule
// of an HR element (with the box around it), the page break of a PAGE element and the preformatted
// text run of PRE text and plain-text pages.

#include <cstdint>
#include <memory>

#include "htmlview/text/text_section.h"
#include "htmlview/tree/blocks.h"
#include "htmlview/tree/section_base.h"

class TProperties;
class TAttributeList;

class THorzLine : public TSectionBase {
 public:
  THorzLine(TSectionList* document, TProperties& props, const TAttributeList* attributes);
  THorzLine(TSectionList* target, const THorzLine& source);

  int RuleHeight = 2;
  std::int32_t RuleColor = 0x1FFFFFFF;  // no colour: drawn as a groove
  TTextAlign RuleAlign = TTextAlign::Center;
  bool NoShade = false;
  int RuleWidth = 0;
  int RuleX = 0;

  std::unique_ptr<TSectionBase> CloneFor(TSectionList* target) const override;
  void CopySelectionText() override;
  int LayOut(platform::gfx::Canvas& canvas, int x, int y, int refX, int refY, int availWidth, int availHeight,
             IndentManager& floats, int& maxWidth, int& curPos) override;
  // A rule keeps nothing of a paint.
  bool TakePaintPlace(const platform::gfx::Rect&, int, int, int) override { return true; }
  // The rule and a row above and below it.
  TBand PaintReach() const override { return TBand{std::int64_t{BoxTop} - 1, std::int64_t{BoxTop} + RuleHeight + 1}; }
  int PaintContent(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, IndentManager& floats, int x,
                   int refX, int refY) override;
  const char* KindName() const override { return "rule"; }
  std::string DumpDetails() const override;
};

// The box of a horizontal rule: sizes and aligns the rule within the room.
class THRBlock : public TBlock {
 public:
  using TBlock::TBlock;
  TTextAlign HRAlign = TTextAlign::Center;
  THorzLine* Line = nullptr;  // owned by Content

  int ResolveContentWidth(platform::gfx::Canvas& canvas, int availWidth, int availHeight, int autoCount) override;
};

// A page break: meaningful only in print, so it takes no room.
class TPage : public TSectionBase {
 public:
  using TSectionBase::TSectionBase;
  TBand PaintReach() const override { return TBand{}; }
  const char* KindName() const override { return "page"; }
};

// A text run that never wraps and keeps its blanks; an empty one still
// takes one line.
class TPreFormated : public TSection {
 public:
  TPreFormated(TSectionList* document, bool firstLine, TCellBasic* cell, const TUrlTarget* urlTarget,
               TProperties& props, const TAttributeList* attributes);
  TPreFormated(TSectionList* target, const TPreFormated& source) : TSection(target, source) {}
  std::unique_ptr<TSectionBase> CloneFor(TSectionList* target) const override {
    return std::make_unique<TPreFormated>(target, *this);
  }
  int LayOut(platform::gfx::Canvas& canvas, int x, int y, int refX, int refY, int availWidth, int availHeight,
             IndentManager& floats, int& maxWidth, int& curPos) override;
  void WidthRange(platform::gfx::Canvas& canvas, int& minWidth, int& maxWidth) override;
  const char* KindName() const override { return "pre"; }

 private:
  int wholeWidth_ = -1;
};
