// Font runs and links.

#include "htmlview/text/font_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "htmlview/text/text_section.h"
#include "htmlview/tree/document.h"
#include "platform/gfx/font.h"
#include "platform/text/rounding.h"

namespace {

// The first entry of `run` in `links`. A run that joined once since it last
// left is still where it joined, unless entries before it went.
std::vector<TLinkRunBase*>::iterator FindLink(std::vector<TLinkRunBase*>& links, const TFontObj* run) {
  if (run->LinkEntries == 1 && run->LinkIndex < links.size() && links[run->LinkIndex] == run)
    return links.begin() + static_cast<std::ptrdiff_t>(run->LinkIndex);
  // LinkIndex holds the latest join, so a run with several entries has to be searched for from the
  // front. The result is end() when the run is not in the list.
  return std::find(links.begin(), links.end(), static_cast<const TLinkRunBase*>(run));
}

// The cast is unchecked: it relies on the entries of Links being TFontObj objects, as those that
// JoinLinks adds are.
TFontObj* AsRun(TLinkRunBase* link) { return static_cast<TFontObj*>(link); }

}  // namespace

namespace {

// The font as a run uses it: its metrics read, and the charset the face
// answers with.
TMyFont ReadMetrics(const TMyFont& font) {
  TMyFont result = font;
  const platform::gfx::TextMetrics m = platform::gfx::GetFontMetrics(font);
  result.tmHeight = m.Height;
  result.tmDescent = m.Descent;
  result.tmExternalLeading = m.ExternalLeading;
  result.tmMaxCharWidth = m.MaxCharWidth;
  result.tmCharset = m.Charset;
  // The charset asked for is overwritten here, so a finished font may no longer equal its request.
  // That is why the pool compares requests with Entry::From and not with Entry::Font.
  result.Charset = m.Charset;
  return result;
}

// The tm fields are left out because they are results, not part of the request: a font copied from
// a run and changed still carries the old metrics.
bool SameFont(const TMyFont& a, const TMyFont& b) {
  return a.Height == b.Height && a.Style == b.Style && a.Color == b.Color && a.bgColor == b.bgColor &&
         a.Charset == b.Charset && a.Name == b.Name;
}

}  // namespace

std::shared_ptr<const TMyFont> TRunFontPool::Pool::Share(const TMyFont& font, bool readMetrics) {
  if (last_ && SameFont(last_->From, font)) return last_->Font;
  // The hash may use only fields that SameFont compares, or equal fonts would land under different
  // keys. Different fonts with the same hash are told apart in the vector below.
  std::size_t hash = std::hash<std::string>{}(font.Name);
  for (const std::size_t v : {static_cast<std::size_t>(font.Height), static_cast<std::size_t>(font.Style),
                              static_cast<std::size_t>(font.Color), static_cast<std::size_t>(font.bgColor),
                              static_cast<std::size_t>(font.Charset)})
    hash = hash * 31 + v;
  std::vector<Entry>& entries = fonts_[hash];
  for (const Entry& entry : entries)
    if (SameFont(entry.From, font)) {
      last_ = &entry;
      return entry.Font;
    }
  // A new entry may move the others of its hash: the last one is looked up again.
  entries.push_back(Entry{font, std::make_shared<const TMyFont>(readMetrics ? ReadMetrics(font) : font)});
  // Growing this vector is the one step here that can move the entry last_ points to. A rehash of
  // the map leaves its vectors where they are, so entries under other hashes keep their addresses.
  last_ = &entries.back();
  return last_->Font;
}

std::shared_ptr<const TMyFont> ShareRunFont(TSectionList* document, const TMyFont& font) {
  if (document) return document->RunFonts().Share(font);
  // Without a document nothing is pooled: two equal requests give two objects, and a comparison by
  // pointer sees them as different fonts.
  return std::make_shared<const TMyFont>(ReadMetrics(font));
}

TFontObj::TFontObj(TSection* section, int pos, const TMyFont& font) : Section(section), Pos(pos) {
  SetFont(ShareRunFont(Document(), font));
}

TFontObj::TFontObj(TSection* section, int pos, std::shared_ptr<const TMyFont> runFont) : Section(section), Pos(pos) {
  SetFont(std::move(runFont));
}

// The copy starts with no registration, no Links entries, no focus and no holders, so a copy of a
// shared run belongs to one text run alone and may be changed.
TFontObj::TFontObj(TSection* section, const TFontObj& source)
    : Section(section),
      LinkFonts(source.LinkFonts),
      Pos(source.Pos),
      Visited(source.Visited),
      Hover(source.Hover),
      SubSuper(source.SubSuper),
      linkText_(source.linkText_) {
  SetFont(source.Font);
}

TFontObj::~TFontObj() {
  // Document() goes through Section, so the section must outlive a registered run. A shared run
  // has no Section, but it was unregistered when it became shared.
  if (Registered) {
    if (TSectionList* doc = Document()) doc->ForgetLink(this);
  }
}

void TFontObj::JoinLinks() {
  TSectionList* doc = Document();
  if (!doc) return;
  auto& links = doc->Links;
  // Only the last entry is compared, so repeated joins in a row add one entry, while a join after
  // another run adds a second. With A, B in Links, A joining again gets LinkIndex 2 and
  // LinkEntries 2.
  if (links.empty() || links.back() != this) {
    LinkIndex = static_cast<std::uint32_t>(links.size());
    links.push_back(this);
    ++LinkEntries;
  }
  Registered = true;
}

bool TFontObj::TakeTabOrder(int order) {
  if (!TabControl) return false;
  TabControl->SetTabOrder(order);
  return true;
}

const TRunLinkText& TFontObj::NoLinkText() {
  static const TRunLinkText none;
  return none;
}

namespace {

bool SameLink(const TUrlTarget& a, const TUrlTarget& b) {
  return a.LinkId == b.LinkId && a.TabIndex == b.TabIndex && a.Url == b.Url && a.Target == b.Target;
}

// What a run shows, or none when that is no link and no title.
std::shared_ptr<const TRunLinkText> MakeLinkText(const TUrlTarget& target, const std::string& title) {
  if (target.Url.empty() && target.Target.empty() && target.LinkId == 0 && target.TabIndex == 0 && title.empty())
    return nullptr;
  auto text = std::make_shared<TRunLinkText>();
  text->UrlTarget.CopyLink(target);
  text->Title = title;
  return text;
}

}  // namespace

std::shared_ptr<const TRunLinkText> TRunFontPool::ShareLinkText(const TUrlTarget& target, const std::string& title) {
  // Only the last text made is compared, so equal links further apart may hold separate objects:
  // equal pointers mean the same link, but different pointers do not mean different links.
  if (lastLinkText_ && lastLinkText_->Title == title && SameLink(lastLinkText_->UrlTarget, target))
    return lastLinkText_;
  auto text = MakeLinkText(target, title);
  // A plain run leaves the remembered text in place, so a link that continues after it still
  // shares the same object.
  if (text) lastLinkText_ = text;
  return text;
}

void TFontObj::SetLinkText(const TUrlTarget& target, const std::string& title) {
  if (SameLink(UrlTarget(), target) && Title() == title) return;
  TSectionList* doc = Document();
  // SetTitle and SetUrlTarget pass references into the current linkText_. They stay valid because
  // the new text is complete before the assignment lets go of the old one.
  linkText_ = doc ? doc->RunFonts().ShareLinkText(target, title) : MakeLinkText(target, title);
}

bool TFontObj::Shareable() const {
  // One object stands in for many text runs, so nothing that differs between them may be set, and
  // no registry may point to it. SubSuper is not tested because ShareRun matches it.
  return Pos == 0 && !Shared() && !linkText_ && !LinkFonts && !TabControl && !Registered && LinkEntries == 0 &&
         !Visited && !Hover && !Focused;
}

void TFontRunRelease::operator()(TFontObj* run) const {
  // A count of 0 (a run of its own) or 1 (the last holder) leads to deletion. A run held by the
  // pool and two text runs goes from 3 to 2 to 1, and the third release deletes it.
  if (run->holders_ > 1) {
    --run->holders_;
    return;
  }
  delete run;
}

TFontRunPtr TRunFontPool::ShareRun(TFontRunPtr run) {
  // Fonts are compared by address, so only runs whose fonts came from the same pool can match.
  auto same = [&](const TFontObj* shared) { return shared->Font == run->Font && shared->SubSuper == run->SubSuper; };
  TFontObj* found = lastShared_ && same(lastShared_) ? lastShared_ : nullptr;
  if (!found) {
    std::vector<TFontRunPtr>& entries = sharedRuns_[run->Font.get()];
    for (const TFontRunPtr& entry : entries)
      if (same(entry.get())) found = entry.get();
    if (!found) {
      // The pool holds it, and so does the text run it came from.
      run->Section = nullptr;
      run->holders_ = 1;
      // `run` is empty from here on, so `same`, which reads it, must not be called again.
      entries.push_back(std::move(run));
      found = entries.back().get();
    }
    lastShared_ = found;
  }
  // A newly shared run goes from 1 to 2, and the next text run makes it 3. When an equal run was
  // found, the one passed in is freed on return, so callers must not keep pointers to it.
  ++found->holders_;
  return TFontRunPtr(found);
}

void TFontObj::SetUrlTarget(const TUrlTarget& target) { SetLinkText(target, Title()); }

void TFontObj::SetTitle(const std::string& title) { SetLinkText(UrlTarget(), title); }

TSectionList* TFontObj::Document() const { return Section ? Section->Document : nullptr; }

void TFontObj::ReplaceFont(const TMyFont& font) { SetFont(ShareRunFont(Document(), font)); }

void TFontObj::ApplyFontInfo(const ThtFontInfo& info) {
  // The font is shared and const, so the change is made on a copy and ReplaceFont then looks up or
  // makes the matching shared font.
  TMyFont font = *Font;
  if (!info.Name.empty()) font.Name = info.Name;
  const double pixels = platform::gfx::kPixelsPerInch * info.Size / 72;
  const double limit = platform::gfx::kMaxFontPixelHeight;
  // At 96 pixels per inch a size of 12 gives 16 pixels and a Height of -16. NaN is caught first
  // because clamp would let it through to the rounding; infinite sizes end at the limit.
  font.Height = std::isnan(pixels) ? 0 : -platform::text::RoundHalfEven(std::clamp(pixels, -limit, limit));
  font.Style = info.Style;
  font.bgColor = info.BackColor;
  font.Color = static_cast<platform::gfx::Color>(info.Color);
  font.Charset = info.Charset;
  ReplaceFont(font);
}

void TFontObj::SetFont(std::shared_ptr<const TMyFont> font) {
  Font = std::move(font);
}

void TFontObj::ApplyLinkState() {
  if (!LinkFonts) return;
  // The index is 0 for a plain link, 1 for visited, 2 for hover and 3 for both, so Ary must keep
  // its fonts in that order.
  ApplyFontInfo(LinkFonts->Ary[static_cast<std::size_t>((Visited ? 1 : 0) + 2 * (Hover ? 1 : 0))]);
}

void TFontObj::MarkVisited(bool value) {
  if (value == Visited) return;
  Visited = value;
  ApplyLinkState();
}

void TFontObj::MarkHover(bool value) {
  if (value == Hover) return;
  Hover = value;
  ApplyLinkState();
}

void TFontObj::SetHoverState(std::vector<TLinkRunBase*>& links, bool value) {
  SetLinkHoverState(links, this, value);
}

void TFontObj::CreateTabStop(int tabIndex) {
  TSectionList* doc = Document();
  if (TabControl || !doc || !doc->Viewer) return;
  auto& links = doc->Links;
  auto self = FindLink(links, this);
  // A link gets one tab stop, so the call does nothing when an earlier run of the same link has
  // one. If this run is not in Links, the whole list is searched.
  for (auto it = links.begin(); it != self && it != links.end(); ++it)
    if ((*it)->LinkIdOf() == UrlTarget().LinkId && AsRun(*it)->TabControl) return;
  TabControl = doc->Viewer->CreateLinkTabStop();
  if (!TabControl) return;
  TabControl->Run = this;
  if (tabIndex > 0) {
    doc->AddTabOrder(tabIndex, this);
    // A tab-order entry alone also counts as registered; without the flag the destructor would
    // leave the document pointing to a freed run.
    Registered = true;
  }
}

void TFontObj::SetLinkY(int y) {
  if (UrlTarget().Url.empty()) return;
  if (TabControl) {
    LinkY = y;
    return;
  }
  TSectionList* doc = Document();
  if (!doc) return;
  auto& links = doc->Links;
  auto it = FindLink(links, this);
  if (it == links.end()) return;
  // The position belongs to the run with the tab stop. For runs A (with the stop), B and C of one
  // link, a call on C walks back past B and sets LinkY of A. Reaching another link first changes
  // nothing.
  while (it != links.begin()) {
    --it;
    if ((*it)->LinkIdOf() != UrlTarget().LinkId) return;
    if (AsRun(*it)->TabControl) {
      AsRun(*it)->LinkY = y;
      return;
    }
  }
}

void TFontObj::SetFocusedForLink(bool value) {
  Focused = value;
  TSectionList* doc = Document();
  if (!doc) return;
  auto& links = doc->Links;
  auto it = FindLink(links, this);
  if (it == links.end()) return;
  // Only later runs are marked, which covers the link when the tab stop sits on its first run. The
  // walk ends at the first entry with another LinkId.
  for (++it; it != links.end() && (*it)->LinkIdOf() == UrlTarget().LinkId; ++it) AsRun(*it)->Focused = value;
}

void TFontObj::TabStopEnter() {
  // The focus flags are set before the hook is called, so the hook already sees the whole link as
  // focused.
  SetFocusedForLink(true);
  TSectionList* doc = Document();
  if (doc && doc->OnControlEnter) doc->OnControlEnter(this);
}

void TFontObj::TabStopExit() {
  SetFocusedForLink(false);
  TSectionList* doc = Document();
  if (doc && doc->Viewer) doc->Viewer->InvalidatePanel();
}

void TFontObj::TabStopKeyDown(int key) {
  TSectionList* doc = Document();
  if (!doc || !doc->Viewer) return;
  if (key == 13) doc->Viewer->FollowLink(UrlTarget().Url, UrlTarget().Target);
  else doc->Viewer->PassKey(key);
}

void ForgetFontRuns(const std::vector<TFontObj*>& runs, TSectionList* document) {
  if (!document) return;
  std::unordered_set<const TLinkRunBase*> going;
  std::size_t entries = 0;
  // The set makes a run listed twice count once; otherwise the backward search would look for more
  // entries than exist.
  for (TFontObj* run : runs)
    if (run->Registered && going.insert(run).second) entries += static_cast<std::size_t>(run->LinkEntries);
  if (going.empty()) return;
  if (going.count(document->HoverLink)) document->HoverLink = nullptr;
  // The runs that go are mostly the last ones that joined: only the part of
  // Links from the first entry of a going run on is looked at (all of it
  // when fewer entries turn up than were made).
  auto& links = document->Links;
  std::size_t first = links.size();
  // With Links P, Q, G, H, R and G and H going, two entries are wanted: the search meets H at 3
  // and G at 2 and stops, so P and Q are not touched.
  for (std::size_t i = links.size(), found = 0; i-- > 0 && found < entries;) {
    if (going.count(links[i])) {
      first = i;
      ++found;
    }
  }
  // Runs registered through the tab order alone have no counted entries, so the search did not run
  // and the pass below would be empty; it takes the whole list instead.
  if (entries == 0) first = 0;
  // One pass: the tab stop of a run that goes is carried to the next run of
  // the same link that stays, with its place in the tab order.
  TFontObj* carrier = nullptr;
  for (std::size_t i = first; i < links.size(); ++i) {
    TFontObj* run = AsRun(links[i]);
    // A tab stop is not handed to another link. If no later run of its link stays, it is destroyed
    // together with its run.
    if (carrier && run->UrlTarget().LinkId != carrier->UrlTarget().LinkId) carrier = nullptr;
    if (going.count(run)) {
      if (run->TabControl) carrier = run;
      continue;
    }
    if (carrier && !run->TabControl) {
      run->TabControl = std::move(carrier->TabControl);
      run->TabControl->Run = run;
      run->LinkY = carrier->LinkY;
      run->Focused = carrier->Focused;
      // The tab-order entry must move before the loop at the end calls ForgetTabOrder for the old
      // owner, or the link would lose its place.
      document->MoveTabOrder(carrier, run);
      run->Registered = true;
      carrier = nullptr;
    }
  }
  // The order of the remaining entries is kept, but those behind a removed one shift down. Their
  // LinkIndex goes stale, which FindLink notices by checking the slot.
  links.erase(std::remove_if(links.begin() + static_cast<std::ptrdiff_t>(first), links.end(),
                             [&](TLinkRunBase* r) { return going.count(r) != 0; }),
              links.end());
  for (TFontObj* run : runs) {
    if (!run->Registered) continue;
    document->ForgetTabOrder(run);  // its tab-order entry, when it still has one
    // Clearing the flag keeps the destructor from going to the document again, and lets a run
    // listed twice be skipped the second time.
    run->Registered = false;
    run->LinkEntries = 0;
  }
}

// --- TFontList ----------------------------------------------------------

TFontObj* TFontList::GetFontObjAt(int position, int& index) const {
  // Binary search for the last run whose Pos <= position.
  const TFontRunPtr* runs = runs_.begin();
  const std::size_t count = runs_.size();
  std::size_t lo = 0, hi = count;
  // Runs below lo start at or before the position, runs from hi on start after it. With starts 0,
  // 5, 9 and position 6, lo ends at 2 and the result is run 1.
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (runs[mid]->Pos <= position) lo = mid + 1;
    else hi = mid;
  }
  // A position before the first run still gets the first run; only an empty list gives null.
  if (lo == 0) {
    index = 0;
    return count == 0 ? nullptr : runs[0].get();
  }
  index = static_cast<int>(lo - 1);
  return runs[lo - 1].get();
}

const TMyFont* TFontList::GetFontAt(int position, int& overhang) const {
  TFontObj* run = GetFontObjAt(position);
  overhang = run ? run->Overhang() : 0;
  return run ? run->Font.get() : nullptr;
}

int TFontList::GetFontCountAt(int position, int length) const {
  int index = 0;
  if (!GetFontObjAt(position, index)) return length - position;
  const TFontRunPtr* runs = runs_.begin();
  const std::size_t count = runs_.size();
  // With starts 0, 5, 9, position 6 gives 9 - 6 = 3. Position 10 in a text of length 12 has no
  // later run and gives 2.
  for (std::size_t i = static_cast<std::size_t>(index); i < count; ++i)
    if (runs[i]->Pos > position) return runs[i]->Pos - position;
  return length - position;
}

void TFontList::DecrementPositions(int position, TSectionList* document) {
  for (std::size_t i = 0; i < Count(); ++i) {
    TFontObj* run = (*this)[i];
    if (run->Pos <= position) continue;
    --run->Pos;
    // Equal starts mean the run before held only the removed character. With starts 0, 3, 4 and
    // position 3, the last run moves to 3 and the middle one goes.
    if (i > 0 && (*this)[i - 1]->Pos == run->Pos) {
      ForgetFontRuns({(*this)[i - 1]}, document);
      Extract(i - 1);  // frees it
      // The erase shifted the current run down by one, so the index follows it and the loop goes
      // on with the next run.
      --i;
    }
  }
}

void TFontList::ShareFirst(TSectionList* document) {
  if (!document || runs_.empty() || !runs_[0]->Shareable()) return;
  // The old first run may be freed here and the shared one has no Section, so pointers taken
  // earlier are stale, and changes must go through OwnFirst.
  runs_[0] = document->RunFonts().ShareRun(std::move(runs_[0]));
}

TFontObj* TFontList::OwnFirst(TSection* section) {
  if (runs_.empty()) return nullptr;
  // The copy is made before the assignment releases the shared run, so the source is still alive
  // while it is read.
  if (runs_[0]->Shared()) runs_[0] = TFontRunPtr(new TFontObj(section, *runs_[0]));
  return runs_[0].get();
}

void TFontList::CompactPositions(const std::vector<int>& newIndex, TSectionList* document) {
  const int last = static_cast<int>(newIndex.size()) - 1;
  for (std::size_t i = 0; i < Count(); ++i) {
    TFontObj* run = (*this)[i];
    // Removing characters 2 and 3 of six gives newIndex 0, 1, 2, 2, 2, 3, 4, so starts 0, 2, 4
    // become 0, 2, 2 and the middle run goes. newIndex must not be empty. A shared first run is
    // written too, but 0 maps to 0.
    run->Pos = newIndex[static_cast<std::size_t>(std::clamp(run->Pos, 0, last))];
  }
  // A run that now starts where the run after it starts holds no
  // characters: it goes, in one pass (the document's registries forget
  // those they know first).
  auto drops = [this](std::size_t i) { return i + 1 < runs_.size() && runs_[i]->Pos == runs_[i + 1]->Pos; };
  std::size_t first = 0;
  while (first < runs_.size() && !drops(first)) ++first;
  if (first == runs_.size()) return;
  std::vector<TFontObj*> registered;
  for (std::size_t i = first; i < runs_.size(); ++i)
    if (drops(i) && runs_[i]->Registered) registered.push_back(runs_[i].get());
  // This comes before any run is moved or freed, so that a tab stop can still pass to a run that
  // stays.
  if (!registered.empty()) ForgetFontRuns(registered, document);
  std::size_t kept = first;
  // Run `first` is dropped, so kept stays behind i and the slots that drops reads are still
  // filled. The last run has no successor and always stays.
  for (std::size_t i = first; i < runs_.size(); ++i)
    if (!drops(i)) runs_[kept++] = std::move(runs_[i]);
  runs_.resize_down(kept);
}
