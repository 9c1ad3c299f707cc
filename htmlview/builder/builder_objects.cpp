// The document builder's objects in a text run: form controls (INPUT,
// SELECT with its options, TEXTAREA), pictures, panels, and image maps.

#include "htmlview/builder/html_builder.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "htmlview/builder/build_sections.h"
#include "htmlview/objects/form_controls.h"
#include "htmlview/objects/image_map.h"
#include "htmlview/objects/image_object.h"
#include "platform/text/case.h"

namespace {

// The tokenizer hands a TEXTAREA's content to its control line by line.
class TTextAreaFill : public TTextAreaContent {
 public:
  // The cast gives null for a null control or one of another class. Both methods then do nothing,
  // so the content is still read but dropped.
  explicit TTextAreaFill(TFormControlObj* control) : Control(dynamic_cast<TTextAreaFormControlObj*>(control)) {}
  void AppendText(const std::string& text) override {
    if (Control) Control->AppendText(text);
  }
  void ResetValue() override {
    if (Control) Control->ResetValue();
  }

 private:
  TTextAreaFormControlObj* Control;
};

}  // namespace

// Reads the options of a SELECT up to the first stop symbol and leaves that symbol current. With a
// null control the content is consumed and thrown away.
void THtmlBuilder::ParseSelectOptions(TListBoxFormControlObj* control) {
  const bool savedNoBreak = NoBreakOn;
  NoBreakOn = false;
  const unsigned codePage = CurrentCodePage();
  P.NextSymbol();
  // Table tags and INPUT also end the list, so a SELECT without its end tag does not swallow the
  // cells after it. Tags outside this set are skipped, while their text still counts towards the
  // open option.
  const SymSet stop = Syms({PSy, EofSy, TableEndSy, TDSy, TDEndSy, TRSy, TREndSy, THSy, THEndSy, CaptionSy,
                            CaptionEndSy, InputSy, SelectEndSy, ColSy, ColGroupSy});
  bool pending = false;
  bool selected = false;
  std::u16string text;
  std::vector<std::string> attributes;
  // An option is added only once its text is complete: at the next OPTION, at its end tag or at
  // the stop symbol. Clearing the flag first keeps an end tag followed by OPTION from adding it
  // twice.
  auto addPending = [&] {
    if (!pending) return;
    pending = false;
    // Trims blanks and control characters at both ends: " Red " gives first 1 and last 4, so
    // "Red". A text of blanks only gives an empty label, and the option is still added.
    std::size_t first = 0, last = text.size();
    while (first < last && text[first] <= u' ') ++first;
    while (last > first && text[last - 1] <= u' ') --last;
    if (control) control->AddOption(std::u16string_view(text).substr(first, last - first), selected, codePage,
                                    &attributes);
  };
  while (!stop.test(P.Sy)) {
    if (P.Sy == TextSy) {
      // Text before the first OPTION or after an option's end tag belongs to no option and is
      // dropped.
      if (pending) text += P.Token.WideText();
    } else if (P.Sy == OptionSy || P.Sy == OptionEndSy) {
      addPending();
      if (P.Sy == OptionSy) {
        pending = true;
        selected = P.Attributes.FindAttribute(SelectedSy) != nullptr;
        text.clear();
        // Copied now, because the option is added only after later symbols have been read.
        attributes = P.Attributes.AttributesAsStrings();
      }
    }
    P.NextSymbol();
  }
  addPending();
  if (control) control->ResetValue();
  NoBreakOn = savedNoBreak;
}

// The IMG symbol stays current on return: ParseInline then moves on itself, and ParsePreformatted
// continues with the next character.
void THtmlBuilder::ParseImage(bool insidePre) {
  if (!Section) {
    if (insidePre) OpenPreSection(false);
    else OpenSection(true);
  }
  TProperties& props = PushTag("img");
  StartInlineBox(props);
  if (TImageObj* image = Section->PlaceImage(P.Attributes, CurrentCell, P.TagIndex, NoBreakOn))
    image->ApplyStyle(props);
  PopElementPropsTo("img");
}

void THtmlBuilder::ParsePanel(bool insidePre) {
  if (!Section) {
    if (insidePre) OpenPreSection(false);
    else OpenSection(true);
  }
  StartInlineBox(PushTag("panel"));
  Section->PlacePanel(Doc, P.Attributes, P.TagIndex, CurrentCell, NoBreakOn);
  PopElementPropsTo("panel");
}

// Content of SELECT and TEXTAREA is read in here, so on return a SELECT has its stop symbol
// current, which callers must not skip unless it is the end tag.
void THtmlBuilder::ParseFormControl(THtmlSymbol sy, bool insidePre) {
  if (!Section) {
    if (insidePre) OpenPreSection(false);
    else OpenSection(true);
  }
  const std::string tag = sy == InputSy ? "input" : sy == SelectSy ? "select" : "textarea";
  std::string type = tag;
  if (sy == InputSy) {
    const TAttribute* t = P.Attributes.FindAttribute(TypeSy);
    type = t ? platform::text::AsciiLowerCase(t->Text.substr(0, 20)) : std::string("text");
  }
  TProperties& props = PushTag(tag);
  // Hidden controls are neither counted nor limited, as the test stops before the increment. Past
  // the limit no control is made, but the content is still consumed so that it does not show up as
  // page text.
  if (type != "hidden" && ++ControlElements > kMaxFormControls) {
    if (sy == SelectSy) {
      ParseSelectOptions(nullptr);
    } else if (sy == TextAreaSy) {
      TTextAreaFill drop(nullptr);
      P.ReadTextAreaContent(drop);
    }
    PopElementPropsTo(tag);
    return;
  }
  const int index = P.TagIndex;
  TFormControlObj* control =
      CreateFormControl(Doc, props, P.Attributes, Section->Length(), CurrentForm, type, CurrentCell);
  if (type == "image") {
    auto image = std::make_unique<TImageObj>(Doc, P.Attributes, Section->Length());
    // The control gets a plain pointer, while ownership goes to the section below. Everything that
    // needs `image` must therefore come before the move.
    static_cast<TImageFormControlObj*>(control)->SetImage(image.get());
    image->ApplyStyle(props);
    Section->PlaceObject(std::move(image), index, NoBreakOn);
  } else if (type == "file") {
    // The edit and its browse button are never parted.
    auto* edit = static_cast<TEditFormControlObj*>(control);
    Section->PlaceControl(edit, index, true);
    TButtonFormControlObj* browse =
        CreateBrowseButton(Doc, props, P.Attributes, Section->Length(), CurrentForm, edit);
    Section->PlaceControl(browse, index, true);
    browse->ApplyStyle(props);
  } else if (type != "hidden") {
    // A hidden control is created for its form but takes no place in the section.
    Section->PlaceControl(control, index, NoBreakOn);
  }
  if (props.HasInlineBorder()) Doc->RecordInlineBorder(P.SourceIndex, props, true);
  if (sy == SelectSy) {
    ParseSelectOptions(dynamic_cast<TListBoxFormControlObj*>(control));
  } else if (sy == TextAreaSy) {
    TTextAreaFill fill(control);
    P.ReadTextAreaContent(fill);
  }
  control->ApplyStyle(props);
  PopElementPropsTo(tag);
}

// Gives up with false at the third symbol that is neither text nor AREA. That symbol then stays
// current even if `next` is set, and the map is discarded.
bool THtmlBuilder::ParseMap(bool next) {
  auto map = std::make_unique<TMapItem>();
  if (const TAttribute* name = P.Attributes.FindAttribute(NameSy))
    map->MapName = platform::text::AsciiUpperCase(name->Text);
  P.NextSymbol();
  int stray = 0;
  while (P.Sy != MapEndSy && P.Sy != EofSy) {
    if (P.Sy == AreaSy) map->AppendArea(P.Attributes);
    else if (P.Sy != TextSy && ++stray >= 3) return false;
    P.NextSymbol();
  }
  // A map cut off by the end of the document is not added and is freed on return.
  if (P.Sy == MapEndSy) Doc->ImageMaps.Add(std::move(map));
  if (next) P.NextSymbol();
  return true;
}
