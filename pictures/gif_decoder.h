#pragma once
// Decoder of GIF87a and GIF89a streams: every image with its extensions,
// decoded to one colour index per pixel, and all frames composed side by
// side into one 24-bit strip with a mask.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pictures/pixel_image.h"

// The error texts of the decoder; the message is "TGif: " and the text.
namespace gif_errors {
enum : int {
  kNoError = 0,
  kInvalidSignature = 1,
  kNoColorTable = 2,
  kUnknownExtensionType = 3,
  kUnknownOperation = 4,
  kInvalidExtensionSize = 5,
  kSpecialMessage = 6,
  kInvalidTerminator = 7,
  kInvalidIntegerSize = 8,
  kNoTerminator = 9,
  kExtensionOutOfOrder = 10,
  kInvalidDescriptorIndex = 11,
  kInvalidLzwCodeSize = 12,
  kInvalidLzwData = 13,
  kLzwOverflow = 14,
  kValueOutOfRange = 15,
  kNilPointer = 16,
  kInvalidColorTableSize = 17,
  kNoImageDescription = 18,
  kInvalidBitmapImage = 19,
  kInvalidColorTableIndex = 20,
  kInvalidInterlacePass = 21,
  kInvalidBitmap = 22,
  kTooManyColors = 23,
  kUnexpectedEnd = 24,
  kNextMessage = 25,
};
const char* Text(int index);
}  // namespace gif_errors

[[noreturn]] void RaiseGifError(int index);
[[noreturn]] void RaiseGifMessage(const std::string& text);

struct TGifSubBlock {
  std::vector<std::uint8_t> data;
};

// What becomes of a frame's place before the next frame is drawn: nothing
// said, kept, cleared to the background, or put back as it was before.
enum class TDisposal : std::uint8_t { Unspecified = 0, Keep = 1, Background = 2, Previous = 3 };

struct TGifExtension {
  std::uint8_t label = 0;
  // graphic control (0xF9)
  std::uint8_t blockSize = 0;
  int disposal = 0;  // the method as stored (3 bits)
  bool userInput = false;
  bool transparentFlag = false;
  int delay = 0;  // hundredths of a second
  int transparentIndex = 0;
  // plain text (0x01)
  int gridLeft = 0, gridTop = 0, gridWidth = 0, gridHeight = 0;
  int cellWidth = 0, cellHeight = 0, foreground = 0, background = 0;
  // application (0xFF)
  std::string identifier;
  std::string authentication;
  // comment, plain text and application data
  std::vector<TGifSubBlock> subBlocks;
};

struct TGifImageRecord {
  int index = 0;
  int left = 0, top = 0, width = 0, height = 0;
  bool localTable = false, interlaced = false, sorted = false;
  int localTableSize = 0;
  int colorTable = -1;  // index into the colour-table list
  int lzwMinCodeSize = 0;
  std::vector<TGifExtension> extensions;
  // The part of the frame on the logical screen, the only part ever
  // composed: visibleWidth x visibleHeight colour indexes, row by row.
  int visibleWidth = 0, visibleHeight = 0;
  std::vector<std::uint8_t> pixels;
  std::int64_t pixelCount = 0;
};

struct TGifScreen {
  int width = 0, height = 0;
  bool globalTable = false;
  int colorResolution = 0;
  bool sorted = false;
  int globalTableSize = 0;
  int background = 0;
  int aspect = 0;
  int globalTableIndex = -1;
};

// The work decoding took, over every frame read: LZW codes read, and the
// colours their strings put out (placed in a frame or passed over off the
// screen). Decoding stops once a frame is complete, so the colours stay
// within a string of the frames' pixels whatever the data claims.
struct TGifWork {
  std::int64_t codes = 0;
  std::int64_t colors = 0;
};

// What a pass over a GIF's blocks tells without decoding its images: the
// frames a decoding keeps and whether any of them is transparent, so that
// the strip they take is known before any of them is decoded.
struct TGifOutline {
  int screenWidth = 0, screenHeight = 0;
  int frames = 0;
  bool anyTransparency = false;
};

// The graphic control values of a frame (from its first graphic control
// extension; the defaults without one).
int FrameDelayOf(const TGifImageRecord& image);           // hundredths, at least 1
TDisposal FrameDisposalOf(const TGifImageRecord& image);  // the method's two low bits
int TransparentIndexOf(const TGifImageRecord& image);     // -1 when none

// Composes a strip frame by frame, in order: each cell starts from the cell
// before it (the previous frame's finished picture, its disposal applied to
// the mask) and gets its own frame's pixels; a transparent pixel is black in
// the first frame and leaves the picture as it was in the others.
class TGifStripComposer {
 public:
  // Room for `frames` cells of the screen, with a mask when `withMask`.
  TGifStripComposer(const TGifScreen& screen, int frames, bool withMask, pictures::PixelImage& strip,
                    pictures::PixelImage& mask);
  // The next frame, with the colour table it uses.
  void AddFrame(const TGifImageRecord& image, const std::vector<std::uint32_t>& colors);
  int Frames() const { return next_; }

 private:
  int width_, height_, frames_;
  pictures::PixelImage& strip_;
  pictures::PixelImage* mask_;
  int next_ = 0;
  // The previous frame's place on the screen and disposal.
  int lastLeft_ = 0, lastTop_ = 0, lastWidth_ = 0, lastHeight_ = 0;
  TDisposal lastDisposal_ = TDisposal::Unspecified;
};

class TGif {
 public:
  TGif();
  ~TGif();
  TGif(const TGif&) = delete;
  TGif& operator=(const TGif&) = delete;

  // Decodes the whole stream; throws pictures::EInvalidGraphicOperation.
  void ReadGif(std::span<const std::uint8_t> data);
  // Decodes the whole stream the same way but keeps no frame: each is handed
  // to `take` as soon as it is decoded, and only the count stays (Image() and
  // the frame accessors then have no frames).
  using FrameReceiver = std::function<void(const TGif&, const TGifImageRecord&)>;
  void ReadGif(std::span<const std::uint8_t> data, const FrameReceiver& take);
  // Reads the blocks without decoding the images: the frames ReadGif would
  // give (also when it stops early after them); throws as ReadGif does on a
  // broken block structure.
  TGifOutline ScanGif(std::span<const std::uint8_t> data);
  void ResetGif();

  // Strip (24 bits, all frames side by side) and mask (1 bit, white =
  // transparent; empty when no frame is transparent).
  void BuildFrameStrip(pictures::PixelImage& strip, pictures::PixelImage& mask) const;

  int FrameCount() const { return framesRead_; }
  int FrameLeft(int i) const { return Image(i).left; }
  int FrameTop(int i) const { return Image(i).top; }
  int FrameWidth(int i) const { return Image(i).width; }
  int FrameHeight(int i) const { return Image(i).height; }
  int FrameDelay(int i) const;           // hundredths, at least 1
  TDisposal FrameDisposal(int i) const;  // the method's two low bits
  int TransparentIndex(int i) const;     // -1 when none
  bool AnyTransparency() const;
  int LoopCount() const { return loopCount_; }
  const TGifWork& Work() const { return work_; }
  int ScreenWidth() const { return screen_.width; }
  int ScreenHeight() const { return screen_.height; }

  const TGifScreen& Screen() const { return screen_; }
  const TGifImageRecord& Image(int i) const;
  const std::vector<std::uint32_t>& ColorTable(int index) const { return colorTables_[static_cast<std::size_t>(index)]; }
  std::string Signature() const { return signature_; }

 struct Input;  // the stream being read

 private:
  enum class TMode { Keep, Hand, Scan };
  void Read(std::span<const std::uint8_t> data, TMode mode, const FrameReceiver* take);
  void ReadSignature(Input& in);
  void ReadScreenDescriptor(Input& in);
  int ReadColorTable(Input& in, int count);
  bool ReadImage(Input& in, std::vector<TGifExtension>& pending);
  bool ReadExtension(Input& in, std::vector<TGifExtension>& pending);
  void DecodeLzw(TGifImageRecord& image, const std::vector<std::uint8_t>& data);

  std::string signature_;
  TGifScreen screen_;
  std::vector<TGifImageRecord> images_;
  std::vector<std::vector<std::uint32_t>> colorTables_;
  int loopCount_ = -1;
  TMode mode_ = TMode::Keep;
  const FrameReceiver* take_ = nullptr;
  int framesRead_ = 0;
  bool anyTransparency_ = false;  // of the frames read so far
  // The joined image data of the frame being read, and the pixels of the
  // last frame handed on.
  std::vector<std::uint8_t> imageData_;
  std::vector<std::uint8_t> framePixels_;
  // Pixels the frames read so far take in the strip.
  std::int64_t stripPixels_ = 0;
  TGifWork work_;
  // The LZW string tables, made once and used by every frame in turn.
  struct LzwTables;
  std::unique_ptr<LzwTables> lzw_;
};
