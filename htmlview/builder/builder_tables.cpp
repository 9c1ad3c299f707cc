// The document builder's tables: TABLE with its caption, column
// specifications, rows and cells.

#include "htmlview/builder/html_builder.h"

#include <algorithm>
#include <memory>
#include <string>

#include "htmlview/builder/table_columns.h"
#include "htmlview/tables/html_table.h"
#include "htmlview/tables/table_blocks.h"
#include "htmlview/tables/table_cells.h"
#include "htmlview/tree/blocks.h"
#include "platform/text/case.h"

// Tables nest at most this deep; a deeper TABLE tag is passed over and its
// cells become cells of the table around it.
constexpr int kMaxTableNesting = 10;

void THtmlBuilder::ParseColumns(ThtmlTable& table, bool takeSpecs) {
  TColumnSpec group;
  if (P.Sy == ColGroupSy) {
    ReadColumnSpec(P.Attributes, group);
    P.SkipBlanks();
    P.NextSymbol();
  }
  while (P.Sy == ColSy) {
    TColumnSpec colSpec = group;
    colSpec.Span = 1;
    ReadColumnSpec(P.Attributes, colSpec);
    if (takeSpecs)
      for (int i = 0; i < std::min(colSpec.Span, kMaxColSpecSpan); ++i)
        table.AddColumnSpec(colSpec.Width, colSpec.IsPercent, colSpec.VAlign, colSpec.AlignText);
    P.SkipBlanks();
    P.NextSymbol();
  }
  if (P.Sy == ColGroupEndSy) P.NextSymbol();
}

// A cell's properties follow from its tag and attributes, the entries
// below it on the stack and the style rules: the rules match on tags,
// classes, ids and link states of the element and its ancestors, never on
// its place among its siblings. So a cell without attributes can take the
// properties of the cell before it in the row as they are, as long as that
// one had none either, its entry holds what it held then (its stamp: it was
// neither popped and pushed again nor changed by its content), nothing
// below it changed in place and the rules stayed the same. Cells whose
// column specifications give them values (`plain` false) never do.
void THtmlBuilder::KeepCellProps(const TProperties& props, bool plain) {
  if (!plain || !P.Attributes.Empty()) {
    KeptCell.Entry = nullptr;
    return;
  }
  KeptCell = {&props, props.Stamp, StackUpdates, Doc->Styles->Version()};
}

TProperties* THtmlBuilder::TakeLastCellProps(const std::string& tag, int depth, bool plain) {
  const TKeptCellProps& kept = KeptCell;
  const TProperties* entry = Stack.Count() > depth ? Stack.At(depth) : nullptr;
  const bool same = plain && entry && entry == kept.Entry && entry->Stamp == kept.Stamp && P.Attributes.Empty() &&
                    kept.StackUpdates == StackUpdates && kept.StyleVersion == Doc->Styles->Version() &&
                    entry->TagName == tag;
  PopTo(depth);
  TProperties* taken = same ? Stack.PushBackRemoved(entry) : nullptr;
  if (taken) taken->TakeNewSerial();
  return taken;
}

// The open cell goes to the open row; a cell that cannot be appended (no
// row, or the content was left half-way by an error) is freed.
void THtmlBuilder::AddCellToRow(TTableState& t) {
  if (t.Cell) {
    if (CurrentCell) AppendSection();
    Section.reset();
    if (CurrentCell == &*t.Cell->ContentCell() && t.Row) {
      LastBlockMargin(*CurrentCell, nullptr);
      TCellObj& added = *t.Cell;
      t.Row->AppendCell(std::move(t.Cell));
      if (t.Manager) t.Manager->AddCell(static_cast<int>(t.Table.RowList.Count()), added);
    } else {
      t.MadeLast = nullptr;
    }
    t.Cell.reset();
  }
  CurrentCell = nullptr;
}

void THtmlBuilder::ParseTable() {
  if (TableNest >= kMaxTableNesting) {
    P.NextSymbol();
    return;
  }
  ++TableNest;
  EndLink();
  AppendSection();
  TCellBasic* const savedCell = CurrentCell;
  const bool savedNoBreak = NoBreakOn;
  const int savedListLevel = ListLevel;
  CurrentCell = nullptr;

  // The box takes the alignment of the text around it.
  TJustify justify = TJustify::Left;
  if (const TPropValue& align = Stack.Top()->Values[StyleProp::TextAlign]; IsText(align))
    justify = TextOf(align) == "center"  ? TJustify::Center
              : TextOf(align) == "right" ? TJustify::Right
                                         : TJustify::Left;
  PushTag("table");
  auto ownedTable = std::make_unique<ThtmlTable>(Doc, &P.Attributes);
  ThtmlTable& table = *ownedTable;
  auto tableBlock = std::make_unique<TTableBlock>(Doc, &P.Attributes, &table, savedCell, *Stack.Top());
  if (tableBlock->Justify != TJustify::Center && tableBlock->FloatKind == TFloatKind::None)
    tableBlock->Justify = justify;
  tableBlock->Content->AddSection(std::move(ownedTable));
  auto wrapper = std::make_unique<TTableAndCaptionBlock>(Doc, tableBlock.get(), &P.Attributes, savedCell, *Stack.Top());
  wrapper->RegisterID();

  std::unique_ptr<TBlock> caption;
  bool captionAtTop = true;
  TTableState t(table, Stack.Count());

  auto linkEntryOpen = [&] {
    for (int i = Stack.TopIndex(); i >= 1; --i)
      if (Stack.At(i)->TagName == "a") return true;
    return false;
  };
  auto finishRow = [&] {
    AddCellToRow(t);
    if (t.Row) table.AddRow(std::move(t.Row));
    PopTo(t.TableDepth);
  };
  auto finish = [&] {
    EndLink();
    finishRow();
    CurrentCell = savedCell;
    if (caption) {
      wrapper->CaptionAtTop = captionAtTop;
      wrapper->SetCaption(caption.get());
      if (captionAtTop) {
        wrapper->Content->AddSection(std::move(caption));
        wrapper->Content->AddSection(std::move(tableBlock));
      } else {
        wrapper->Content->AddSection(std::move(tableBlock));
        wrapper->Content->AddSection(std::move(caption));
      }
      savedCell->AddSection(std::move(wrapper));
    } else {
      wrapper.reset();
      savedCell->AddSection(std::move(tableBlock));
    }
    PopElementPropsTo("table");
    NoBreakOn = savedNoBreak;
    ListLevel = savedListLevel;
    --TableNest;
    t.Manager.reset();
  };

  try {
    P.NextSymbol();
    while (P.Sy != TableEndSy && P.Sy != CaptionEndSy && P.Sy != EofSy) {
      const THtmlSymbol sy = P.Sy;
      switch (sy) {
        case TDSy: case THSy: {
          t.NoCellsYet = false;
          // With no link open, ending one would only mark the end of the open
          // cell's text, which is finished right below: a row's cells skip it.
          if (InLink || !t.Row || !t.Cell || linkEntryOpen()) EndLink();
          ListLevel = 0;
          static const std::string kTH = "th", kTD = "td";
          const std::string& tag = sy == THSy ? kTH : kTD;
          TProperties* taken = nullptr;
          if (t.Row) {
            AddCellToRow(t);
            taken = TakeLastCellProps(tag, t.RowDepth, !t.Manager);
          } else {
            t.RowVAlign = TAlignCode::Middle;
            PushElementProps("tr", "", "", nullptr, "", "");
            t.Row = std::make_unique<TCellList>(nullptr, Stack.Top());
            t.RowDepth = Stack.Count();
          }
          TProperties& props = taken ? *taken : PushTag(tag);
          TAlignCode vAlign = VAlignOf(P.Attributes, t.RowVAlign);
          if (!taken) {
            if (t.Manager) {
              const int column = t.Manager->FindColNum(static_cast<int>(table.RowList.Count()));
              if (column >= 0 && column < table.ColumnSpecCount()) {
                const TColObj& colSpec = (*table.ColGroupSpecs)[static_cast<std::size_t>(column)];
                if (!colSpec.AlignText.empty())
                  props.AssignFromAttribute(TPropValue{colSpec.AlignText}, StyleProp::TextAlign);
                if (colSpec.VAlignCode != TAlignCode::None) vAlign = colSpec.VAlignCode;
              }
            }
            ApplyAlignAttribute(props);
            if (const TPropValue& align = props.Values[StyleProp::TextAlign];
                IsText(align) && TextOf(align) == "none")
              props.AssignFromAttribute(TPropValue{std::string(sy == THSy ? "center" : "left")}, StyleProp::TextAlign);
            KeepCellProps(props, !t.Manager);
          }
          if (taken && t.MadeLast && !t.MadeLast->Picture() && t.Row && !t.Row->Empty() && t.Row->Last() == t.MadeLast)
            t.Cell = TCellObj::MadeLike(Doc, *t.MadeLast);
          else
            t.Cell = std::make_unique<TCellObj>(Doc, &props, &P.Attributes, vAlign);
          t.MadeLast = t.Cell.get();
          CurrentCell = &*t.Cell->ContentCell();
          const TAttribute* width = P.Attributes.FindAttribute(WidthSy);
          NoBreakOn = P.Attributes.FindAttribute(NoWrapSy) &&
                      (!width || width->Text.find('%') != std::string::npos);
          P.SkipBlanks();
          P.NextSymbol();
          ParseBody(kCellEnd);
          break;
        }
        case TDEndSy: case THEndSy:
          AddCellToRow(t);
          P.NextSymbol();
          break;
        case TRSy:
          EndLink();
          if (t.Row) finishRow();
          t.TableDepth = Stack.Count();
          ApplyAlignAttribute(PushTag("tr"));
          t.Row = std::make_unique<TCellList>(&P.Attributes, Stack.Top());
          t.RowVAlign = VAlignOf(P.Attributes, TAlignCode::Middle);
          t.RowDepth = Stack.Count();
          P.NextSymbol();
          break;
        case TREndSy:
          EndLink();
          if (t.Row) finishRow();
          P.NextSymbol();
          break;
        case CaptionSy: {
          EndLink();
          NoBreakOn = false;
          AddCellToRow(t);
          if (const TAttribute* a = P.Attributes.FindAttribute(AlignSy))
            captionAtTop = platform::text::AsciiLowerCase(a->Text) != "bottom";
          PushTag("caption");
          if (!caption) caption = std::make_unique<TBlock>(Doc, &P.Attributes, savedCell, *Stack.Top());
          CurrentCell = caption->Content.get();
          P.NextSymbol();
          ParseBody(kCellEnd);
          AppendSection();
          PopElementPropsTo("caption");
          Section.reset();
          CurrentCell = nullptr;
          if (P.Sy == CaptionEndSy) P.NextSymbol();
          break;
        }
        case ColSy: case ColGroupSy:
          ParseColumns(table, t.NoCellsYet);
          if (!t.Manager && table.ColumnSpecCount() > 0) t.Manager = std::make_unique<TCellManager>(&table);
          break;
        case TextSy:
          if (P.Token.Count() == 1 && P.Token.CharAt(0) == u' ') {
            P.NextSymbol();
            break;
          }
          [[fallthrough]];
        default:
          if (sy == OtherSy) {
            P.NextSymbol();
            break;
          }
          {
            // Content outside any cell goes before the table, into the flow around it.
            TCellBasic* const open = CurrentCell;
            if (open) AppendSection();
            CurrentCell = savedCell;
            ParseBody(kCellEnd);
            AppendSection();
            CurrentCell = open;
          }
          break;
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  P.NextSymbol();
}
