// Fuzz harness: a document told apart and read as a frame-set document, and
// every ROWS and COLS value in it read as a size list and distributed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "htmlview/frames/frame_sizes.h"
#include "htmlview/frames/frameset_reader.h"
#include "platform/ui/application.h"

namespace {

// The reader never looks into a set: one token stands for every set, so that
// nested FRAMESETs are read too.
TSubFrameSet* const kAnySet = reinterpret_cast<TSubFrameSet*>(std::uintptr_t{1});

class TSizingViewer : public TFrameViewerBase {
 public:
  TSizingViewer() : TFrameViewerBase(nullptr) {}
  void NewFrame(TSubFrameSet*, const TAttributeList&, const std::string&) override { ++Frames; }
  TSubFrameSet* NewSubFrameSet(TSubFrameSet*) override { return kAnySet; }
  void FrameSetAttributes(TSubFrameSet*, const TAttributeList& attributes) override {
    for (THtmlSymbol which : {RowsSy, ColsSy}) {
      if (const TAttribute* a = attributes.FindAttribute(which)) {
        TFrameSizes sizes;
        try {
          ParseSizeList(sizes, a->Text);
        } catch (const EConvertError&) {
          continue;
        }
        PadSizeEntries(sizes, Frames);
        DistributeSizes(sizes, 1000);
        for (int i = 0; i < sizes.FNum; ++i) (void)ScaledChildSize(sizes, i, 777);
      }
    }
  }
  void FrameSetDone(TSubFrameSet*) override {}
  int Frames = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool started = (platform::ui::Application(), true);
  (void)started;
  static TSizingViewer viewer;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (IsFrameSetDocument(TFrameSourceKind::Text, "", text, viewer) || size % 2 == 0)
    ParseFrameSetDocument(viewer, kAnySet, TFrameSourceKind::Text, nullptr, text, "c:\\page.htm");
  return 0;
}
