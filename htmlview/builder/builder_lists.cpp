// The document builder's block containers (ADDRESS, BLOCKQUOTE, CENTER,
// FORM, DIV) and lists (OL, UL, DIR, MENU, DL and their items).

#include "htmlview/builder/html_builder.h"

#include <cstdint>
#include <memory>
#include <string>

#include "htmlview/builder/list_blocks.h"
#include "htmlview/objects/html_form.h"
#include "htmlview/tree/blocks.h"
#include "platform/text/case.h"

// Reads one block container with its start tag current: it sets aside the pending text, pushes the
// element's properties, enters a block where the element has one, and lets ParseBody or ParseList
// read the content up to an end tag. Leaving undoes this in order: text appended, properties
// popped, cell restored. Lists and items work the same way and call each other recursively, with
// `term` carrying the symbols that outer elements wait for. OpenBlocks counts the depth for
// CanOpenBlock and must go down once for each time it went up.
void THtmlBuilder::ParseBlockContainer(THtmlSymbol sy, const SymSet& term) {
  if (!CanOpenBlock()) {
    P.NextSymbol();
    return;
  }
  switch (sy) {
    case AddressSy: case BlockQuoteSy:
      AppendSection();
      ParseList(sy, term | Syms({AddressEndSy, BlockQuoteEndSy}));
      // Either end tag closes either element, so a BLOCKQUOTE ended by the ADDRESS end tag does
      // not run on.
      if (P.Sy == AddressEndSy || P.Sy == BlockQuoteEndSy) P.NextSymbol();
      break;
    case CenterSy:
      AppendSection();
      // CENTER makes no block: its sections go into the current cell and differ only by the
      // properties pushed here, so there is no cell to restore.
      PushElementProps("center", "", "", nullptr, "", "");
      ++OpenBlocks;
      P.NextSymbol();
      ParseBody(term | Syms({CenterEndSy}));
      --OpenBlocks;
      AppendSection();
      PopElementPropsTo("center");
      if (P.Sy == CenterEndSy) P.NextSymbol();
      break;
    case FormSy:
      // Forms do not nest this way: a FORM tag within a form ends it, and the loop opens the next
      // one beside it.
      do {
        AppendSection();
        PushTag("form");
        ++OpenBlocks;
        TCellBasic* owner = CurrentCell;
        TBlock* block = EnterBlock();
        // Made before NextSymbol, while the attributes are still those of the FORM tag.
        CurrentForm = ThtmlForm::Create(Doc, &P.Attributes);
        P.NextSymbol();
        ParseBody(term | Syms({FormSy, FormEndSy}));
        AppendSection();
        PopElementPropsTo("form");
        LastBlockMargin(*CurrentCell, block);
        CurrentCell = owner;
        --OpenBlocks;
        // Only a real end tag ends the form. When an outer element's end tag cut it short,
        // CurrentForm stays set for what follows.
        if (P.Sy == FormEndSy) {
          CurrentForm = nullptr;
          P.NextSymbol();
        }
      } while (P.Sy == FormSy && CanOpenBlock());
      break;
    case DivSy: {
      AppendSection();
      ApplyAlignAttribute(PushTag("div"));
      ++OpenBlocks;
      TCellBasic* owner = CurrentCell;
      TBlock* block = EnterBlock();
      OpenSection(true);
      P.NextSymbol();
      ParseBody(term | Syms({DivEndSy}));
      AppendSection();
      PopElementPropsTo("div");
      LastBlockMargin(*CurrentCell, block);
      CurrentCell = owner;
      --OpenBlocks;
      // Text after the DIV needs a section in the outer cell, so this comes after CurrentCell is
      // restored.
      OpenSection(true);
      if (P.Sy == DivEndSy) P.NextSymbol();
      break;
    }
    default: P.NextSymbol(); break;
  }
}

// On true the symbol that ended the list is still current and the caller decides whether to
// consume it; on false the start tag was skipped and nothing was opened.
bool THtmlBuilder::ParseList(THtmlSymbol sy, const SymSet& term) {
  if (!CanOpenBlock()) {
    P.NextSymbol();
    return false;
  }
  int number = 1;
  char typeChar = '1';
  bool plain = false;
  if (sy == OLSy) {
    // START may be 0, but a negative value leaves the numbering at 1.
    if (const TAttribute* a = P.Attributes.FindAttribute(StartSy); a && a->Value >= 0) number = a->Value;
    if (const TAttribute* a = P.Attributes.FindAttribute(TypeSy); a && !a->Text.empty()) typeChar = a->Text[0];
  } else if (sy == ULSy) {
    const TAttribute* type = P.Attributes.FindAttribute(TypeSy);
    const std::string t = type ? platform::text::AsciiLowerCase(type->Text) : std::string();
    plain = P.Attributes.FindAttribute(PlainSy) || t == "none" || t == "plain";
  }
  AppendSection();
  const std::string tag = TagNameOfSymbol(sy);
  PushTag(tag);
  ++OpenBlocks;
  TCellBasic* owner = CurrentCell;
  TBlock* block = EnterBlock();
  if (sy == OLSy || sy == ULSy || sy == DirSy || sy == MenuSy) block->ListIndent = true;
  P.NextSymbol();
  // ListLevel has not been raised yet at this point, so only the block count goes down. The empty
  // block remains in the tree.
  if (kListEnd.test(P.Sy)) {
    // An empty list: its own entry goes, whatever end tag closed it.
    PopElementPropsTo(tag);
    CurrentCell = owner;
    --OpenBlocks;
    return true;
  }
  // Only these four kinds deepen ListLevel, which each item receives; DL, ADDRESS and BLOCKQUOTE
  // leave it as it is.
  const bool counted = sy == OLSy || sy == ULSy || sy == DirSy || sy == MenuSy;
  if (counted) ++ListLevel;
  const THtmlSymbol ownEnd = EndSymbolOf(sy);
  while (P.Sy != EofSy && P.Sy != ownEnd && !term.test(P.Sy)) {
    const THtmlSymbol s = P.Sy;
    if (s == PSy) {
      ParseParagraph(term);
    } else if (kListStart.test(s)) {
      // A nested list consumes only its own end tag.
      if (ParseList(s, term) && P.Sy == EndSymbolOf(s)) P.NextSymbol();
    } else if (s == LISy || s == DDSy || s == DTSy) {
      // An item's VALUE restarts the count: 7 here makes the next item 8. A value of 0 is ignored.
      if (s == LISy)
        if (const TAttribute* v = P.Attributes.FindAttribute(ValueSy); v && v->Value != 0) number = v->Value;
      ParseListItem(sy, s, number, term, plain, typeChar);
      // At the largest integer the number stays put, as adding one would overflow.
      if (number < INT32_MAX) ++number;
    } else if (s == AddressSy || s == BlockQuoteSy) {
      ParseBlockContainer(s, term);
    } else if (s == CenterSy || s == FormSy || s == DivSy) {
      // Item and list end tags are added to the stops, so a DIV left open inside a list does not
      // swallow the items after it.
      ParseBlockContainer(s, term | Syms({OLEndSy, LISy, ULEndSy, DirEndSy, MenuEndSy, DLEndSy, DDSy, DTSy,
                                          EofSy}));
    } else if (kBodyInline.test(s)) {
      ParseInline();
    } else {
      P.NextSymbol();
    }
  }
  if (counted) --ListLevel;
  AppendSection();
  LastBlockMargin(*CurrentCell, block);
  PopElementPropsTo(tag);
  CurrentCell = owner;
  --OpenBlocks;
  return true;
}

// As a row's cells do (KeepCellProps), the items of a list take the
// properties of the item before when neither has attributes and nothing
// they came from changed: the item's own entry (its stamp), the entry it
// stands on (the same entry, its stamp), the entries below (StackUpdates)
// and the rules. The item's entry was the last one removed from the stack.
void THtmlBuilder::KeepItemProps(const TProperties& props) {
  // The depth leaves out the item's own entry, to match the count TakeLastItemProps sees before a
  // push: an item at index 3 gives 3, and the next item finds 3 entries.
  const int depth = Stack.Count() - 1;
  if (!P.Attributes.Empty() || depth < 1 || Stack.Top() != &props) {
    KeptItem.Item.Entry = nullptr;
    return;
  }
  const TProperties* parent = Stack.At(depth - 1);
  KeptItem = {{&props, props.Stamp, StackUpdates, Doc->Styles->Version()}, parent, parent->Stamp, depth};
}

TProperties* THtmlBuilder::TakeLastItemProps(const std::string& tag) {
  const TKeptItemProps& kept = KeptItem;
  const TProperties* entry = kept.Item.Entry;
  const int depth = Stack.Count();
  // The entry is read only once it is known to be alive, set aside by the stack.
  if (!entry || entry != Stack.LastRemoved() || !P.Attributes.Empty() || depth != kept.Depth || depth < 1)
    return nullptr;
  const TProperties* parent = Stack.At(depth - 1);
  if (entry->Stamp != kept.Item.Stamp || entry->TagName != tag || parent != kept.Parent ||
      parent->Stamp != kept.ParentStamp || kept.Item.StackUpdates != StackUpdates ||
      kept.Item.StyleVersion != Doc->Styles->Version())
    return nullptr;
  // The removed entry returns to the stack instead of being computed again, under a new serial. A
  // null result sends ParseListItem to PushTag.
  TProperties* taken = Stack.PushBackRemoved(entry);
  if (taken) taken->TakeNewSerial();
  return taken;
}

void THtmlBuilder::ParseListItem(THtmlSymbol listKind, THtmlSymbol itemSy, int number, const SymSet& term,
                                 bool plain, char typeChar) {
  if (!CanOpenBlock()) {
    P.NextSymbol();
    return;
  }
  AppendSection();
  static const std::string kLI = "li", kDD = "dd", kDT = "dt";
  const std::string& tag = itemSy == LISy ? kLI : itemSy == DDSy ? kDD : kDT;
  TProperties* taken = TakeLastItemProps(tag);
  if (!taken) KeepItemProps(PushTag(tag));
  ++OpenBlocks;
  TCellBasic* owner = CurrentCell;
  TListItemInfo info{listKind, ListLevel, number, typeChar, plain};
  TBlock* block = EnterBlock(std::make_unique<TBlockLI>(Doc, &P.Attributes, CurrentCell, *Stack.Top(), info));
  OpenSection(true);
  // Blanks after the tag are passed over before the first symbol is read, so they do not begin the
  // item's text.
  P.SkipBlanks();
  P.NextSymbol();
  const bool inList = listKind == OLSy || listKind == ULSy || listKind == DirSy || listKind == MenuSy ||
                      listKind == DLSy;
  while (true) {
    const THtmlSymbol s = P.Sy;
    if (s == PSy) {
      // In a list a paragraph belongs to the item; outside one it ends the item and is left to the
      // caller.
      if (!inList) break;
      ParseParagraph({});
    } else if (kItemInline.test(s)) {
      ParseInline();
    } else if (kListStart.test(s)) {
      if (ParseList(s, term)) {
        // The nested list's last paragraph space is dropped, with no container to receive it as a
        // margin.
        LastBlockMargin(*CurrentCell, nullptr);
        if (P.Sy == EndSymbolOf(s)) P.NextSymbol();
      }
    } else if (s == AddressSy || s == BlockQuoteSy || s == CenterSy || s == FormSy || s == DivSy) {
      ParseBlockContainer(s, term);
    } else if (s == OtherSy) {
      P.NextSymbol();
    } else {
      // The next item, an end tag or the end of the page is left current for the caller.
      break;
    }
  }
  AppendSection();
  LastBlockMargin(*CurrentCell, nullptr);
  PopElementPropsTo(tag);
  CurrentCell = owner;
  --OpenBlocks;
  (void)block;
}
