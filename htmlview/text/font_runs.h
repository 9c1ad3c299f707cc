#pragma once
// Font runs of a text run: from its first character on, a run's text is
// drawn in its font; a run that belongs to a link also carries the link's
// address, the fonts of the four link states, the hover and visited states
// and the invisible tab stop that gives the link its place in the keyboard
// order.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "htmlview/style/fonts.h"
#include "htmlview/style/properties.h"
#include "htmlview/util/small_list.h"
#include "htmlview/tree/document_hooks.h"
#include "htmlview/util/url_target.h"

class TSection;
class TSectionList;
class TFontObj;

// Frees a run when its last holder lets go of it: a run of its own text
// run's alone at once, a run that the document shares (TRunFontPool::
// ShareRun) when the pool and every text run holding it are done with it.
struct TFontRunRelease {
  void operator()(TFontObj* run) const;
};
using TFontRunPtr = std::unique_ptr<TFontObj, TFontRunRelease>;

// A run's font with its metrics read (ascent and descent, leading, widest
// character, the charset the face answers with): made once per page for
// each font its runs use, and shared by them. Never changed once made.
std::shared_ptr<const TMyFont> ShareRunFont(TSectionList* document, const TMyFont& font);

// What a run shows of its link and its element's TITLE: made once and
// shared by the runs of one link (or one titled element) that show the
// same, so that a run outside links and titles carries none. Never changed
// once made.
struct TRunLinkText {
  TUrlTarget UrlTarget;
  std::string Title;
};

// The fonts one page shares, by the font they were made from: run fonts
// (ShareRunFont), or plain copies (the markers of list items); and the link
// texts of its runs, shared by neighbouring runs that show the same.
class TRunFontPool {
 public:
  std::shared_ptr<const TMyFont> Share(const TMyFont& font) { return runFonts_.Share(font, true); }
  std::shared_ptr<const TMyFont> ShareCopy(const TMyFont& font) { return copies_.Share(font, false); }
  // None for no link and no title.
  std::shared_ptr<const TRunLinkText> ShareLinkText(const TUrlTarget& target, const std::string& title);
  // The page's shared run of the same font and script offset as `run`, a
  // plain run at the start of its text (see TFontObj::Shareable): the text
  // runs of a page mostly start in the same font, and each would hold a run
  // of its own. The one given goes when an equal run is shared already,
  // else it becomes the shared one.
  TFontRunPtr ShareRun(TFontRunPtr run);

 private:
  class Pool {
   public:
    std::shared_ptr<const TMyFont> Share(const TMyFont& font, bool readMetrics);

   private:
    struct Entry {
      TMyFont From;
      std::shared_ptr<const TMyFont> Font;
    };
    std::unordered_map<std::size_t, std::vector<Entry>> fonts_;
    // Runs mostly use the font the run before them used.
    const Entry* last_ = nullptr;
  };
  Pool runFonts_;
  Pool copies_;
  // Runs that show a link or title follow each other: the last one made.
  std::shared_ptr<const TRunLinkText> lastLinkText_;
  // The shared runs by their font (one for each script offset); runs
  // mostly share the one shared last.
  std::unordered_map<const TMyFont*, std::vector<TFontRunPtr>> sharedRuns_;
  TFontObj* lastShared_ = nullptr;
};

class TFontObj : public TLinkRunBase {
 public:
  // The run uses the font (shared with the page's other runs of that font).
  TFontObj(TSection* section, int pos, const TMyFont& font);
  // The run uses a font that ShareRunFont made.
  TFontObj(TSection* section, int pos, std::shared_ptr<const TMyFont> runFont);
  // A copy for another text run (the tab stop is not copied).
  TFontObj(TSection* section, const TFontObj& source);
  TFontObj(const TFontObj&) = delete;
  TFontObj& operator=(const TFontObj&) = delete;
  // Leaves the document's registries when it was in them.
  ~TFontObj() override;

  TSection* Section;  // not owned
  // Shared with the page's other runs of the same font; a change of the
  // run's font (a link state) gives it another.
  std::shared_ptr<const TMyFont> Font;
  // The fonts of the link states, shared by the page's link runs that have
  // the same four (none for a run outside a link); set whole, never changed
  // in place.
  std::shared_ptr<TFontInfoArray> LinkFonts;
  std::unique_ptr<TLinkTabStop> TabControl;
  int Pos = 0;
  int LinkY = 0;
  bool Visited = false;
  bool Hover = false;
  bool Focused = false;
  TAlignCode SubSuper = TAlignCode::None;  // None, Sub or Super

  // The metrics the layout reads of the run's font (read from the font,
  // which the runs of that font share).
  int FontHeight() const { return Font->tmHeight + Font->tmExternalLeading; }
  int TextHeight() const { return Font->tmHeight; }
  int MaxCharWidth() const { return Font->tmMaxCharWidth; }
  // The italic allowance.
  int Overhang() const { return Font->Italic() ? Font->tmHeight / 10 : 0; }
  int Descent() const { return Font->tmDescent; }

  // The link the run belongs to (an empty Url outside links) and the TITLE
  // of its element; setting one keeps the other.
  const TUrlTarget& UrlTarget() const { return linkText_ ? linkText_->UrlTarget : NoLinkText().UrlTarget; }
  const std::string& Title() const { return linkText_ ? linkText_->Title : NoLinkText().Title; }
  void SetUrlTarget(const TUrlTarget& target);
  void ResetLink() { SetUrlTarget(NoLinkText().UrlTarget); }
  void SetTitle(const std::string& title);
  void SetLinkText(const TUrlTarget& target, const std::string& title);
  // Takes the link and title of another run (sharing what it shows).
  void ShareLinkText(const TFontObj& other) { linkText_ = other.linkText_; }

  void ReplaceFont(const TMyFont& font);
  void ApplyFontInfo(const ThtFontInfo& info);
  int HeightAndDescent(int& descent) const {
    descent = Descent();
    return FontHeight();
  }
  void MarkVisited(bool value);
  void MarkHover(bool value) override;
  int LinkIdOf() const override { return UrlTarget().LinkId; }
  bool TakeTabOrder(int order) override;
  // This run and its neighbours of the same link in `links`.
  void SetHoverState(std::vector<TLinkRunBase*>& links, bool value);
  std::string LinkUrl() const { return UrlTarget().Url; }
  void CreateTabStop(int tabIndex);
  void SetLinkY(int y);

  // Events of the tab stop.
  void TabStopEnter();
  void TabStopExit();
  void TabStopKeyDown(int key);

  TSectionList* Document() const;
  // Joins the document's Links (at the end, once).
  void JoinLinks();

  // Set while the run is in Links or owns a tab-order entry.
  bool Registered = false;
  // How many times JoinLinks put the run into Links since it last left them
  // (ForgetFontRuns looks for that many entries only).
  int LinkEntries = 0;
  // Where it last joined Links.
  std::uint32_t LinkIndex = 0;

  // A run at the start of its text, outside links and titles, with no
  // link state: one that a document may share among its text runs.
  bool Shareable() const;
  // Shared by the document's text runs (it has no Section then, and is
  // never changed); a text run that must change it takes a copy.
  bool Shared() const { return holders_ > 0; }

 private:
  friend struct TFontRunRelease;
  friend class TRunFontPool;
  // The holders of a shared run (its pool and the text runs); 0 for a run
  // of one text run's own.
  std::uint32_t holders_ = 0;

  static const TRunLinkText& NoLinkText();
  // None while the run is outside links and titles.
  std::shared_ptr<const TRunLinkText> linkText_;

  void SetFont(std::shared_ptr<const TMyFont> font);
  void ApplyLinkState();
  void SetFocusedForLink(bool value);
};

// The font runs of one text run, in ascending Pos, the first at 0. Owns
// its runs; the first is held without a block of its own.
class TFontList {
 public:
  TFontList() = default;
  TFontList(const TFontList&) = delete;
  TFontList& operator=(const TFontList&) = delete;

  TFontObj* Add(std::unique_ptr<TFontObj> run) {
    runs_.push_back(TFontRunPtr(run.release()));
    return runs_.back().get();
  }
  TFontRunPtr Extract(std::size_t index) {
    auto run = std::move(runs_[index]);
    runs_.erase(index);
    return run;
  }
  void FreeAll() { runs_.clear(); }
  std::size_t Count() const { return runs_.size(); }
  bool Empty() const { return runs_.empty(); }
  TFontObj* operator[](std::size_t index) const { return runs_[index].get(); }
  TFontObj* Last() const { return runs_.empty() ? nullptr : runs_.back().get(); }
  auto begin() const { return runs_.begin(); }
  auto end() const { return runs_.end(); }

  // The last run whose Pos <= position.
  const TMyFont* GetFontAt(int position, int& overhang) const;
  TFontObj* GetFontObjAt(int position, int& index) const;
  TFontObj* GetFontObjAt(int position) const {
    int index = 0;
    return GetFontObjAt(position, index);
  }
  // Characters from the position to the start of the next run; length -
  // position when no run follows.
  int GetFontCountAt(int position, int length) const;
  // One character at the position was removed from the text run.
  void DecrementPositions(int position, TSectionList* document);
  // Many characters were removed at once: newIndex maps every old index
  // (and the old length) to the number of characters kept before it. The
  // runs that end up at the same position as the run after them go, as
  // one-at-a-time removal would drop them.
  void CompactPositions(const std::vector<int>& newIndex, TSectionList* document);
  // The first run becomes the document's shared one of its kind when it
  // may (see TRunFontPool::ShareRun).
  void ShareFirst(TSectionList* document);
  // The first run becomes one of the text run's own again when it was
  // shared; given back.
  TFontObj* OwnFirst(TSection* section);

 private:
  TSmallList<TFontRunPtr> runs_;
};

// Takes runs that are going away out of the document's registries: Links,
// TabOrder and the hover state. A run that owns its link's tab stop hands
// it (with its tab-order key) to the next run of the same link that stays,
// so the link keeps its place in the keyboard order.
void ForgetFontRuns(const std::vector<TFontObj*>& runs, TSectionList* document);
