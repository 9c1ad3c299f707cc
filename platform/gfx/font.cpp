/*
 * Turns a font description into a loaded face with integer metrics and character widths, and lists
 * the installed families. A request goes first to a short per-thread list, then to a process-wide
 * map under a mutex; a miss there picks a real family, matches a raw face at the wanted pixel size
 * and wraps it in a ResolvedFont. That object computes its metrics at once but looks up glyphs
 * only when a text first needs them. Qt's font database needs an application object, so the entry
 * points that reach it call EnsureGraphicsReady first.
 */
#include "platform/gfx/font.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/gfx/font_engine.h"
#include "platform/text/rounding.h"

namespace platform::gfx {

namespace {

// Folds ASCII letters only and leaves other UTF-8 bytes alone, so two names that differ in the
// case of a Cyrillic letter stay different keys.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Faces that are always installed and the real faces that draw them.
struct Alias {
  const char* name;
  const char* face;
};
constexpr Alias kAliases[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
};
constexpr const char* kFallbackFace = "Liberation Sans";
// Faces that supply characters a font lacks, in the order they are asked.
constexpr const char* kStandInFaces[] = {"DejaVu Sans", "Droid Sans Fallback"};

// Whether a family is installed, asked of the font database once per name:
// each question goes through the font configuration's substitution rules.
bool HasFamily(const QString& family) {
  // Held during the query too, so threads asking for one name together cause a single question.
  // Negative answers are kept as well: a family added later is not noticed here.
  static std::mutex mutex;
  static std::map<QString, bool> known;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = known.find(family);
  if (it == known.end()) it = known.emplace(family, QFontDatabase::hasFamily(family)).first;
  return it->second;
}

// What FontWorkDone counts.
std::atomic<int> gFontsResolved{0};
std::atomic<int> gFacesMatched{0};
std::atomic<int> gGlyphLookups{0};
std::atomic<int> gStandInFacesLoaded{0};

// The face of a font (its family, bold and italic) at a pixel size. The
// toolkit matches a face through the font configuration, which costs more
// than the rest of loading it: an outline face is matched once and made at
// other sizes by scaling it; a bitmap face is matched at each size (its
// sizes may be other files).
QRawFont FaceAtSize(const QFont& font, int pixelSize) {
  // Guards the map but not the matching below. Two threads may therefore match the same face at
  // once; emplace then keeps the first result and both matches are counted.
  static std::mutex mutex;
  static std::map<std::tuple<QString, bool, bool>, QRawFont> outlines;
  const auto key = std::make_tuple(font.family(), font.bold(), font.italic());
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = outlines.find(key); it != outlines.end()) {
      // The copy shares its data with the map entry until setPixelSize detaches it, so the stored
      // face keeps its own size.
      QRawFont raw = it->second;
      raw.setPixelSize(pixelSize);
      return raw;
    }
  }
  QFont sized = font;
  sized.setPixelSize(pixelSize);
  QRawFont raw = QRawFont::fromFont(sized);
  gFacesMatched.fetch_add(1, std::memory_order_relaxed);
  // TrueType outlines have a glyph location table, PostScript ones a CFF
  // table.
  if (raw.isValid() && (!raw.fontTable("loca").isEmpty() || !raw.fontTable("CFF ").isEmpty())) {
    std::lock_guard<std::mutex> lock(mutex);
    outlines.emplace(key, raw);
  }
  return raw;
}

QString RealFace(const std::string& name) {
  const std::string lower = Lower(name);
  // Aliases are tried before the database, so "arial" is drawn with Liberation Sans even where a
  // family called Arial is installed.
  for (const Alias& a : kAliases) {
    if (Lower(a.name) == lower) return QString::fromLatin1(a.face);
  }
  const QString family = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  if (!family.isEmpty() && HasFamily(family)) return family;
  return QString::fromLatin1(kFallbackFace);
}

bool IsSymbolFace(const std::string& name) {
  const std::string lower = Lower(name);
  return lower == "symbol" || lower == "wingdings" || lower == "webdings" || lower == "marlett";
}

// Font tables are big-endian: bytes 0x03 0x8F give 911. A field past the end, or any field of an
// absent table, gives -1, which no real unsigned value can equal.
int ReadU16(const QByteArray& table, int offset) {
  if (offset + 2 > table.size()) return -1;
  return (static_cast<unsigned char>(table[offset]) << 8) | static_cast<unsigned char>(table[offset + 1]);
}

// 0xFF38 reads as 65336 and becomes -200. The -1 for a missing field passes through and looks like
// a real -1, so callers test the table's size or require a positive value.
int ReadS16(const QByteArray& table, int offset) {
  const int v = ReadU16(table, offset);
  return v >= 0x8000 ? v - 0x10000 : v;
}

int RoundToInt(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

namespace {
void (*g_makeApplication)() = nullptr;
}  // namespace

// Has an effect only if called before an application exists, because EnsureGraphicsReady returns
// early once there is one.
void SetApplicationMaker(void (*makeApplication)()) { g_makeApplication = makeApplication; }

void EnsureGraphicsReady() {
  if (QGuiApplication::instance()) return;
  if (g_makeApplication) {
    g_makeApplication();
    return;
  }
  // QGuiApplication keeps references to argc and argv, so they must live as long as it does;
  // locals on the stack would dangle.
  static int argc = 1;
  static char arg0[] = "graphics";
  static char* argv[] = {arg0, nullptr};
  // The platform plugin is chosen in the constructor, so the variable must be set before it. A
  // value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

// A height of -16 gives 12 points. A positive cell height comes out as a negative size.
int Font::Size() const {
  return -platform::text::MulDiv(Height, 72, kPixelsPerInch);
}

// Stores an em height, hence the minus sign: 9 points become -12.
void Font::SetSize(int points) { Height = -platform::text::MulDiv(points, kPixelsPerInch, 72); }

namespace detail {

// Reads the tables in design units and scales them to pixels. With 2048 units per em at 16 pixels
// the scale is 1/128, so an ascent of 1854 becomes 14 and a descent of 434 becomes 3.
ResolvedFont::ResolvedFont(QRawFont raw, const Font& font)
    : raw_(std::move(raw)), bold_(font.Bold()), italic_(font.Italic()) {
  const double units = raw_.unitsPerEm() > 0 ? raw_.unitsPerEm() : 2048.0;
  const double ppem = raw_.pixelSize();
  const double scale = ppem / units;
  const QByteArray os2 = raw_.fontTable("OS/2");
  const QByteArray hhea = raw_.fontTable("hhea");
  int winAscent = ReadU16(os2, 74), winDescent = ReadU16(os2, 76);
  int avgWidth = ReadS16(os2, 2);
  int hheaAscent = ReadS16(hhea, 4), hheaDescent = ReadS16(hhea, 6), lineGap = ReadS16(hhea, 8);
  int maxAdvance = ReadU16(hhea, 10);
  // Qt reports these in pixels; dividing by the scale brings them back to design units, which the
  // code below expects.
  if (winAscent < 0 || winDescent < 0) {
    winAscent = RoundToInt(raw_.ascent() / scale);
    winDescent = RoundToInt(raw_.descent() / scale);
  }
  // Twelve bytes cover the last field read, at offset 10. Copying the window ascent and descent
  // makes the extra leading below come out as 0.
  if (hhea.size() < 12) {
    hheaAscent = winAscent;
    hheaDescent = -winDescent;
    lineGap = 0;
    maxAdvance = RoundToInt(raw_.maxCharWidth() / scale);
  }
  TextMetrics& m = metrics_;
  m.Ascent = RoundToInt(winAscent * scale);
  m.Descent = RoundToInt(winDescent * scale);
  // Adds the rounded parts so that Height equals Ascent + Descent exactly. Rounding the sum
  // instead could differ: 14.48 + 3.39 would give 18, not 14 + 3 = 17.
  m.Height = m.Ascent + m.Descent;
  m.InternalLeading = std::max(0, m.Height - RoundToInt(ppem));
  // The line gap less whatever the window cell already adds over the hhea cell. hheaDescent is
  // normally negative, so subtracting it adds its size. A negative result is clamped to 0 below.
  const int extra = lineGap - ((winAscent + winDescent) - (hheaAscent - hheaDescent));
  m.ExternalLeading = std::max(0, RoundToInt(extra * scale));
  m.MaxCharWidth = std::max(1, RoundToInt(maxAdvance * scale));
  m.AveCharWidth = avgWidth > 0 ? std::max(1, RoundToInt(avgWidth * scale)) : std::max(1, Lookup(U'x').width);
  m.Weight = font.Bold() ? 700 : 400;
  m.Italic = font.Italic();
  m.Underlined = (font.Style & font_style::kUnderline) != 0;
  m.StruckOut = (font.Style & font_style::kStrikeOut) != 0;
  m.Charset = FontCharset(font);
  underlineOffset_ = std::max(1, RoundToInt(std::abs(raw_.underlinePosition())));
  // Keeps the underline within the descent, but at least one pixel below the baseline even when
  // the descent is 0.
  if (underlineOffset_ > m.Descent) underlineOffset_ = std::max(1, m.Descent);
  lineThickness_ = std::max(1, RoundToInt(raw_.lineThickness()));
}

void ResolvedFont::MakeStandIns() const {
  if (standInsMade_) return;
  standInsMade_ = true;
  for (const char* face : kStandInFaces) {
    QFont q{QString::fromLatin1(face)};
    q.setBold(bold_);
    q.setItalic(italic_);
    q.setKerning(false);
    // A missing family is skipped, so positions in fallbacks_ count the loaded faces and need not
    // match kStandInFaces.
    if (!HasFamily(q.family())) continue;
    fallbacks_.push_back(FaceAtSize(q, std::max(1, static_cast<int>(raw_.pixelSize()))));
    gStandInFacesLoaded.fetch_add(1, std::memory_order_relaxed);
  }
}

bool ResolvedFont::GlyphOf(const QRawFont& raw, char32_t cp, Item& item) {
  QChar chars[2];
  int n = 1;
  if (cp > 0xFFFF) {
    chars[0] = QChar::highSurrogate(cp);
    chars[1] = QChar::lowSurrogate(cp);
    n = 2;
  } else {
    chars[0] = QChar(static_cast<char16_t>(cp));
  }
  quint32 glyphs[2] = {0, 0};
  // On input the capacity of the glyph array, on output the number of glyphs written.
  int glyphCount = 2;
  if (!raw.isValid() || !raw.glyphIndexesForChars(chars, n, glyphs, &glyphCount) || glyphCount < 1) return false;
  QPointF advance;
  raw.advancesForGlyphIndexes(glyphs, &advance, 1, QRawFont::UseDesignMetrics);
  item.glyph = glyphs[0];
  item.hasGlyph = true;
  item.width = std::max(0, RoundToInt(advance.x()));
  return glyphs[0] != 0;
}

// Face 0 and numbers out of range give the font itself. MakeStandIns fills the vector before an
// item with a higher number is handed out and does not run its loop again, so the reference lasts
// as long as the font.
const QRawFont& ResolvedFont::Face(int face) const {
  if (face <= 0 || static_cast<std::size_t>(face) > fallbacks_.size()) return raw_;
  return fallbacks_[static_cast<std::size_t>(face) - 1];
}

// Holds the mutex throughout, as MakeStandIns requires. Results are stored even when no face has
// the character, so a missing one is searched for once per font.
ResolvedFont::Item ResolvedFont::Lookup(char32_t cp) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = items_.find(cp);
  if (it != items_.end()) return it->second;
  gGlyphLookups.fetch_add(1, std::memory_order_relaxed);
  Item item;
  if (!GlyphOf(raw_, cp, item) && cp >= 0x80) {
    // Characters the face lacks come from the stand-in faces, as the
    // system's font linking did; without any the face's own blank glyph
    // stays.
    MakeStandIns();
    for (std::size_t k = 0; k < fallbacks_.size(); ++k) {
      // A fresh item per face: a failed try may fill it with a blank glyph, which must not replace
      // the font's own.
      Item other;
      if (GlyphOf(fallbacks_[k], cp, other)) {
        item = other;
        item.face = static_cast<std::uint8_t>(k + 1);
        break;
      }
    }
  }
  items_.emplace(cp, item);
  return item;
}

// A complete pair is looked up as one character at its high unit. A surrogate without its partner
// is looked up by itself.
ResolvedFont::Item ResolvedFont::ItemAtSlow(const char16_t* text, int count, int i) const {
  const char16_t c = text[i];
  if (QChar::isHighSurrogate(c) && i + 1 < count && QChar::isLowSurrogate(text[i + 1])) {
    return Lookup(QChar::surrogateToUcs4(c, text[i + 1]));
  }
  // The high unit already carried the width, so an empty item here keeps a sum over the units from
  // counting the pair twice.
  if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(text[i - 1])) return Item{};
  const Item item = Lookup(c);
  if (const int k = TableIndex(c); k >= 0) {
    // Lookup has released the mutex by now; it is not recursive, so taking it around that call
    // would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    const auto at = static_cast<std::size_t>(k);
    // Another thread may have filled the entry meanwhile. It must not be written again, because
    // ItemAt reads it without the lock once the flag is set.
    if (!known_[at].load(std::memory_order_relaxed)) {
      table_[at] = item;
      // Release pairs with the acquire load in ItemAt: a reader that sees true also sees the
      // finished entry.
      known_[at].store(true, std::memory_order_release);
    }
  }
  return item;
}

namespace {

std::shared_ptr<const ResolvedFont> ResolveShared(const Font& font);

// The fonts a thread resolved last, by the name as written: layout asks for
// the same few fonts again and again. Resolved fonts are never dropped, so
// these stay right.
struct RecentFont {
  std::string Name;
  int Height = 0;
  unsigned Style = 0;
  std::uint8_t Charset = 0;
  std::shared_ptr<const ResolvedFont> Resolved;
};

}  // namespace

std::shared_ptr<const ResolvedFont> Resolve(const Font& font) {
  constexpr std::size_t kRecent = 8;
  thread_local std::array<RecentFont, kRecent> recent;
  thread_local std::size_t next = 0;
  // Keeps the four style flags, so stray higher bits do not make a different font. Colour is not
  // compared, as it changes neither face nor metrics.
  const unsigned style = font.Style & 15u;
  for (const RecentFont& r : recent) {
    if (r.Resolved && r.Height == font.Height && r.Style == style && r.Charset == font.Charset && r.Name == font.Name)
      return r.Resolved;
  }
  // Slots are reused in turn: the ninth different font a thread resolves replaces its first.
  RecentFont& slot = recent[next];
  next = (next + 1) % kRecent;
  slot.Resolved = ResolveShared(font);
  slot.Name = font.Name;
  slot.Height = font.Height;
  slot.Style = style;
  slot.Charset = font.Charset;
  return slot.Resolved;
}

namespace {

std::shared_ptr<const ResolvedFont> ResolveShared(const Font& font) {
  EnsureGraphicsReady();
  static std::mutex mutex;
  static std::map<std::tuple<std::string, int, unsigned, std::uint8_t>, std::shared_ptr<const ResolvedFont>> cache;
  const int height = std::clamp(font.Height, -kMaxFontPixelHeight, kMaxFontPixelHeight);
  // Underline, strike-out and character set do not change the face but are recorded in the
  // metrics, so each combination needs its own entry.
  auto key = std::make_tuple(Lower(font.Name), height, font.Style & 15u, font.Charset);
  // Held until the font is stored, so threads wanting the same new font load it once. HasFamily
  // and FaceAtSize take their own mutexes inside this one; the reverse order could deadlock.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  QFont qfont(RealFace(font.Name));
  qfont.setBold(font.Bold());
  qfont.setItalic(font.Italic());
  qfont.setKerning(false);
  qfont.setStyleStrategy(QFont::PreferDefault);
  int ppem = 0;
  if (height < 0) {
    ppem = -height;
  } else {
    // A cell height: find the em size whose ascent + descent is that height.
    const QRawFont raw = FaceAtSize(qfont, 1000);
    const QByteArray os2 = raw.fontTable("OS/2");
    int cell = ReadU16(os2, 74) + ReadU16(os2, 76);
    const double units = raw.unitsPerEm() > 0 ? raw.unitsPerEm() : 2048.0;
    // Without a usable OS/2 table the cell counts as one em, so the em size equals the asked
    // height.
    if (cell <= 0) cell = static_cast<int>(units);
    // With 2048 units per em and a cell of 2288, a height of 16 gives 14.32, so 14 pixels. Height
    // 0 means 12.
    ppem = height == 0 ? 12 : std::max(1, RoundToInt(height * units / cell));
  }
  gFontsResolved.fetch_add(1, std::memory_order_relaxed);
  auto resolved = std::make_shared<ResolvedFont>(FaceAtSize(qfont, std::max(1, ppem)), font);
  cache[key] = resolved;
  return resolved;
}

}  // namespace

}  // namespace detail

TextMetrics GetFontMetrics(const Font& font) { return detail::Resolve(font)->Metrics(); }

FontWork FontWorkDone() {
  // The counters are read one by one, so while other threads load fonts the four numbers may come
  // from slightly different moments.
  return FontWork{gFontsResolved.load(std::memory_order_relaxed), gFacesMatched.load(std::memory_order_relaxed),
                  gGlyphLookups.load(std::memory_order_relaxed), gStandInFacesLoaded.load(std::memory_order_relaxed)};
}

std::uint8_t FontCharset(const Font& font) {
  // The name is tested first, so a symbol face keeps the symbol set whatever the font asks for.
  if (IsSymbolFace(font.Name)) return charset::kSymbol;
  if (font.Charset == charset::kDefault) return charset::kRussian;  // the system's code page is 1251
  return font.Charset;
}

int CharWidth(const Font& font, char16_t ch) {
  auto f = detail::Resolve(font);
  return f->ItemAt(&ch, 1, 0).width;
}

bool IsFontInstalled(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower.empty()) return false;
  // The aliases are answered from the table alone, without starting the graphics layer.
  for (const Alias& a : kAliases) {
    if (Lower(a.name) == lower) return true;
  }
  EnsureGraphicsReady();
  const QStringList families = QFontDatabase::families();
  for (const QString& f : families) {
    if (Lower(f.toStdString()) == lower) return true;
  }
  return false;
}

std::vector<std::string> InstalledFonts() {
  EnsureGraphicsReady();
  std::vector<std::string> result;
  for (const Alias& a : kAliases) result.emplace_back(a.name);
  for (const QString& f : QFontDatabase::families()) result.push_back(f.toStdString());
  // Sorting and removing duplicates must use the same lowercase key, since std::unique drops only
  // neighbours. Of two spellings that differ in case, either may be the one kept.
  std::sort(result.begin(), result.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  result.erase(std::unique(result.begin(), result.end(),
                           [](const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }),
               result.end());
  return result;
}

}  // namespace platform::gfx

// The font configuration library keeps caches for the life of the process;
// the leak checker of sanitizer builds is told not to report them.
extern "C" const char* __lsan_default_suppressions();
// The sanitizer runtime finds this function by name and nothing here calls it, so the attributes
// keep it in the binary and visible.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}
