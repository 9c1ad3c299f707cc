// Frame-set documents read through the shared tokenizer.

#include "htmlview/frames/frameset_reader.h"

#include "htmlview/style/properties.h"
#include "platform/files/files.h"
#include "platform/diag/trace.h"
#include "platform/text/codepage.h"

namespace {

// Symbols that begin body content: a page holding one of them before
// FRAMESET is no frame-set document, and reading a frame-set document ends
// at one.
bool IsBodySymbol(THtmlSymbol sy) {
  switch (sy) {
    case BodySy: case PSy: case HeadingSy: case HRSy: case OLSy: case ULSy: case DirSy: case MenuSy: case DLSy:
    case AddressSy: case BlockQuoteSy: case PreSy: case ImageSy: case TableSy: case FormSy:
      return true;
    default:
      return false;
  }
}

// The state a frame-set entry point starts from: nothing of an earlier parse
// carries over.
void ResetShared(TParserContext& p, void* caller) {
  p.ResetForParse();
  p.SourceKind = TSourceKind::Document;
  p.CallingObject = caller;
  p.IncludeHandler = nullptr;
  p.Properties = nullptr;
  p.Document = nullptr;
  p.PreScan = false;
  p.InScript = false;
  p.InComment = false;
}

// Leaves the shared state without handlers or text, however the read ended.
struct TSharedCleanUp {
  TParserContext& P;
  ~TSharedCleanUp() {
    P.Attributes.Clear();
    P.ClearSource();
    P.IncludeHandler = nullptr;
    P.CallingObject = nullptr;
    P.Properties = nullptr;
  }
};

// The encoding a frame-set document's own text (its TITLE) is read in, found
// as a page's is: a UTF-8 signature, ISO-2022-JP escapes, or the charset its
// head names; the ANSI code page without any of them.
class THeadEncoding final : public TParserProperties {
 public:
  THeadEncoding() { root_.CodePage = static_cast<std::int32_t>(platform::text::kCodePageAnsi); }
  unsigned CurrentCodePage() const override { return static_cast<unsigned>(root_.CodePage); }
  void SwitchRootToUtf8() override { root_.AssignUTF8(); }
  void SetRootCharset(int charset) override { root_.SetCharset(static_cast<std::uint8_t>(charset)); }
  // After the page is loaded.
  void ReadHead(TParserContext& p) { ApplyHeadCharset(p, root_); }

 private:
  TProperties root_;
};

// Passes over symbols up to the end NOFRAMES (left current) or the end.
void SkipNoFrames(TParserContext& p) {
  while (p.Sy != NoFramesEndSy && p.Sy != EofSy) p.NextSymbol();
}

// Passes over a FRAMESET nested too deep, with everything inside it; its end
// FRAMESET (or the end of the text) is left current.
void SkipFrameSet(TParserContext& p) {
  int open = 1;
  p.NextSymbol();
  while (p.Sy != EofSy) {
    if (p.Sy == FrameSetSy) ++open;
    else if (p.Sy == FrameSetEndSy && --open == 0) return;
    p.NextSymbol();
  }
}

void ReadFrameSet(TFrameViewerBase& viewer, TSubFrameSet* set, const std::string& base, int depth) {
  TParserContext& p = SharedParserContext();
  viewer.FrameSetAttributes(set, p.Attributes);
  p.NextSymbol();
  while (p.Sy != FrameSetEndSy && p.Sy != EofSy) {
    switch (p.Sy) {
      case FrameSetSy: {
        TSubFrameSet* sub = depth < kMaxFrameSetNesting ? viewer.NewSubFrameSet(set) : nullptr;
        if (sub) ReadFrameSet(viewer, sub, base, depth + 1);
        else SkipFrameSet(p);
        break;
      }
      case FrameSy: viewer.NewFrame(set, p.Attributes, base); break;
      case NoFramesSy: SkipNoFrames(p); break;
      case ScriptSy: p.ParseScript(viewer.FOnScriptHandler); break;
      default: break;
    }
    p.NextSymbol();
  }
  viewer.FrameSetDone(set);
}

std::string AttributeText(const TAttributeList& attributes, THtmlSymbol which) {
  const TAttribute* a = attributes.FindAttribute(which);
  return a ? a->Text : std::string();
}

}  // namespace

std::string ReadFrameSetSource(TFrameSourceKind kind, const std::string& fileName, const std::string& text) {
  if (kind == TFrameSourceKind::Text) return text;
  auto content = platform::files::ReadDocumentFile(fileName, platform::files::TNameKind::Page);
  if (!content) throw EfvLoadError("Cannot open file \"" + fileName + "\"");
  // Lines end at CR, LF or CR LF; the text ends at a byte 0.
  std::string out;
  out.reserve(content->size() + content->size() / 32 + 2);
  const std::string& s = *content;
  std::size_t i = 0;
  while (i < s.size() && s[i] != '\0') {
    std::size_t j = i;
    while (j < s.size() && s[j] != '\r' && s[j] != '\n' && s[j] != '\0') ++j;
    out.append(s, i, j - i);
    out += "\r\n";
    if (j < s.size() && s[j] == '\r') ++j;
    if (j < s.size() && s[j] == '\n') ++j;
    if (j < s.size() && s[j] == '\0') break;
    i = j;
  }
  return out;
}

bool IsFrameSetDocument(TFrameSourceKind kind, const std::string& fileName, const std::string& text,
                        TFrameViewerBase& viewer) {
  if (kind == TFrameSourceKind::Text && text.empty()) return false;
  TParserContext& p = SharedParserContext();
  TParseSession session(p);
  TSharedCleanUp cleanUp{p};
  ResetShared(p, &viewer);
  viewer.FDocumentResults = {};
  p.LoadDocument(ReadFrameSetSource(kind, fileName, text));
  try {
    p.NextChar();
    p.NextSymbol();
    while (p.Sy != EofSy) {
      if (p.Sy == FrameSetSy) return true;
      if (IsBodySymbol(p.Sy)) return false;
      if (p.Sy == ScriptSy) p.ParseScript(TScriptEvent());
      p.NextSymbol();
    }
  } catch (...) {
    platform::diag::TraceCaught("taken as no frame set");
  }
  return false;
}

TParseResults ParseFrameSetDocument(TFrameViewerBase& viewer, TSubFrameSet* set, TFrameSourceKind kind,
                                    const TMetaType& metaHandler, const std::string& text,
                                    const std::string& fileName) {
  if (kind == TFrameSourceKind::Text && text.empty()) return {};
  TParserContext& p = SharedParserContext();
  TParseSession session(p);
  THeadEncoding encoding;
  TSharedCleanUp cleanUp{p};
  ResetShared(p, &viewer);
  p.IncludeHandler = viewer.FOnInclude;
  p.Properties = &encoding;
  TParseResults& results = viewer.FDocumentResults;
  results = {};
  // LoadDocument converts an ISO-2022-JP page to Shift-JIS and sets the flag.
  p.LoadDocument(ReadFrameSetSource(kind, fileName, text));
  encoding.ReadHead(p);
  try {
    p.NextChar();
    p.NextSymbol();
    while (p.Sy != EofSy && !IsBodySymbol(p.Sy)) {
      switch (p.Sy) {
        case TitleSy:
          results.Title.clear();
          p.NextSymbol();
          while (p.Sy == TextSy) {
            results.Title +=
                platform::text::WideToMultiByte(platform::text::kCodePageAnsi, p.Token.WideText());
            p.NextSymbol();
          }
          break;
        case BaseSy:
          for (const auto& a : p.Attributes) {
            if (a->Which == HrefSy) results.Base = a->Text;
            else if (a->Which == TargetSy) results.BaseTarget = a->Text;
          }
          p.NextSymbol();
          break;
        case BgSoundSy:
          if (const TAttribute* src = p.Attributes.FindAttribute(SrcSy); src && viewer.FOnSoundHandler) {
            const TAttribute* loop = p.Attributes.FindAttribute(LoopSy);
            viewer.FOnSoundHandler(&viewer, src->Text, loop ? loop->Value : 1, false);
          }
          p.NextSymbol();
          break;
        case MetaSy:
          // The set is the Sender; the head's charset was read before the page.
          if (metaHandler)
            metaHandler(set, AttributeText(p.Attributes, HttpEqSy), AttributeText(p.Attributes, NameSy),
                        AttributeText(p.Attributes, ContentSy));
          p.NextSymbol();
          break;
        case FrameSetSy: ParseFrameSet(viewer, set, fileName); break;
        case NoFramesSy:
          SkipNoFrames(p);
          p.NextSymbol();
          break;
        case ScriptSy:
          p.ParseScript(viewer.FOnScriptHandler);
          p.NextSymbol();
          break;
        default: p.NextSymbol(); break;
      }
    }
  } catch (const EParseRefused&) {
    throw;
  } catch (const std::exception&) {
    // The frames built so far stay; sets left open get no FrameSetDone.
    platform::diag::TraceCaught("frame set cut short");
  }
  return results;
}

void ParseFrameSet(TFrameViewerBase& viewer, TSubFrameSet* set, const std::string& base) {
  ReadFrameSet(viewer, set, base, 1);
}

