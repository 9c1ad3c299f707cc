#pragma once
// Frame-set documents: whether a page is one (FRAMESET before any body
// content) and reading one, which hands every FRAMESET and FRAME to the frame
// viewer through four callbacks in document order. Both entry points use the
// shared parser state of the tokenizer and run on the user-interface thread.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "htmlview/builder/builder.h"
#include "htmlview/parse/parser_context.h"
#include "platform/ui/control.h"

// The frame viewer's load error; it carries only a message.
class EfvLoadError : public std::runtime_error {
 public:
  explicit EfvLoadError(const std::string& message) : std::runtime_error(message) {}
};

// A frame set as the reader sees it: opaque, whatever the frame viewer
// passes in or makes for a nested FRAMESET.
class TSubFrameSet;

// Where a document comes from: a file (read as lines joined with CR LF) or
// the text itself.
enum class TFrameSourceKind : std::uint8_t { FileName = 0, Text = 1 };

// FRAMESET elements nested in one document beyond this depth are passed
// over with everything inside them.
constexpr int kMaxFrameSetNesting = 16;

class TFrameViewerBase : public platform::ui::TWinControl {
 public:
  explicit TFrameViewerBase(platform::ui::TComponent* AOwner) : platform::ui::TWinControl(AOwner) {}

  // A FRAME of the set (which may take no more children and pass it
  // over): its attributes (valid during the call) and the name
  // of the document it came from (for relative SRC values).
  virtual void NewFrame(TSubFrameSet* set, const TAttributeList& attributes, const std::string& base) = 0;
  // A FRAMESET nested in the set: the object that stands for it, or none
  // when the set takes no more children (the FRAMESET is then passed over
  // with everything inside it).
  virtual TSubFrameSet* NewSubFrameSet(TSubFrameSet* set) = 0;
  // The set's own FRAMESET attributes; first, once per set.
  virtual void FrameSetAttributes(TSubFrameSet* set, const TAttributeList& attributes) = 0;
  // The set's content is complete; last, once per set.
  virtual void FrameSetDone(TSubFrameSet* set) = 0;

  // Handlers the reader raises; the frame viewer keeps them filled.
  TIncludeType FOnInclude;
  TSoundType FOnSoundHandler;
  TScriptEvent FOnScriptHandler;
  TLinkType FOnLinkHandler;

  // Title, BASE HREF and BASE TARGET of the frame-set document being read,
  // as far as it was read, so that the callbacks can use them while the
  // reading goes on; they stay until the next document is looked at or read.
  TParseResults FDocumentResults;
};

// The document text of a source: the text itself, or the file's lines each
// ended with CR LF. A file that cannot be read raises EfvLoadError.
std::string ReadFrameSetSource(TFrameSourceKind kind, const std::string& fileName, const std::string& text);

// FRAMESET comes before any body content. Include comments are not
// expanded; every failure of the scan gives false (an unreadable file
// raises). The viewer's FDocumentResults are cleared.
bool IsFrameSetDocument(TFrameSourceKind kind, const std::string& fileName, const std::string& text,
                        TFrameViewerBase& viewer);

// Reads a frame-set document into `set`, raising the callbacks, and gives
// its title, base and base target (the viewer's FDocumentResults, which the
// callbacks see as they are read). An empty text is no document: nothing is
// read and the results are empty.
TParseResults ParseFrameSetDocument(TFrameViewerBase& viewer, TSubFrameSet* set, TFrameSourceKind kind,
                                    const TMetaType& metaHandler, const std::string& text,
                                    const std::string& fileName);

// Reads one FRAMESET whose start tag is the current symbol; its end tag is
// left current.
void ParseFrameSet(TFrameViewerBase& viewer, TSubFrameSet* set, const std::string& base);
