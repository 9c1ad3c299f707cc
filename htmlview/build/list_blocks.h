#pragma once
// The block of a list item as the builder makes it: a block box that keeps
// what its marker needs (the kind of list it stands in, the nesting level,
// its number, the numbering type and whether the list shows no markers).
// The marker itself is drawn by the list-item box of the document tree.

#include <string>

#include "htmlview/parse/symbols.h"
#include "htmlview/tree/blocks.h"

struct TListItemInfo {
  THtmlSymbol ListKind = LiAloneSy;  // OL, UL, DIR, MENU, DL, or LiAloneSy outside a list
  int Level = 0;
  int Number = 1;
  char TypeChar = '1';
  bool Plain = false;
};

class TListItemBlock : public TBlock {
 public:
  TListItemBlock(TSectionList* document, TAttributeList* attributes, TCellBasic* parentCell,
                 const TProperties& props, const TListItemInfo& info)
      : TBlock(document, attributes, parentCell, props), Info(info) {}

  TListItemInfo Info;

  // A trailing paragraph space inside the item goes as well.
  bool DropParaSpace() override {
    const bool own = TBlock::DropParaSpace();
    return Content->DropLastParaSpace() || own;
  }
  std::string DumpDetails() const override {
    return TBlock::DumpDetails() + " item kind=" + std::to_string(static_cast<int>(Info.ListKind)) +
           " level=" + std::to_string(Info.Level) + " number=" + std::to_string(Info.Number) + " type=" +
           std::string(1, Info.TypeChar) + (Info.Plain ? " plain" : "");
  }
};
