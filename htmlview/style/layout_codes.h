#pragma once
// The codes that styles and attributes give to the placing of boxes, objects
// and text, with the numbers the layout has always used for them. Each code
// has one type, so that a float side cannot be taken for an alignment or a
// clear side by mistake.

// How an object sits on its line, how a cell's content sits in its row, and
// whether an object floats. Sub and Super move text (vertical-align only).
enum class TAlignCode : unsigned char {
  None = 0,
  Top = 1,
  Middle = 2,
  Baseline = 3,
  Bottom = 4,
  FloatLeft = 5,
  FloatRight = 6,
  Sub = 8,
  Super = 9,
};

// The side a block floats to.
enum class TFloatKind : unsigned char { None = 0, Left = 5, Right = 6 };

// The sides whose floats a box moves below.
enum class TClearKind : unsigned char { None = 0, Left = 1, Right = 2, Both = 3 };

// How a table box is placed in spare width.
enum class TJustify : unsigned char { Left = 0, Center = 2, Right = 3 };

// How a block is positioned.
enum class TPositioning : unsigned char { Static = 0, Absolute = 1, Relative = 2 };

// Whether a block is painted.
enum class TVisibility : unsigned char { Hidden = 1, Visible = 2 };

// How the lines of a text section are aligned.
enum class TTextAlign : unsigned char { Left = 1, Center = 2, Right = 3, Justify = 4 };

constexpr bool IsFloatAlign(TAlignCode code) { return code == TAlignCode::FloatLeft || code == TAlignCode::FloatRight; }

// Top, middle, baseline or bottom: a place on the line.
constexpr bool IsLineAlign(TAlignCode code) { return code >= TAlignCode::Top && code <= TAlignCode::Bottom; }

// The alignment of an object floating to a side (None for no side).
constexpr TAlignCode AlignOfFloat(TFloatKind kind) {
  return kind == TFloatKind::Left    ? TAlignCode::FloatLeft
         : kind == TFloatKind::Right ? TAlignCode::FloatRight
                                     : TAlignCode::None;
}
