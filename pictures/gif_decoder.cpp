#include "pictures/gif_decoder.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "pictures/picture_errors.h"
#include "pictures/picture_limits.h"
#include "platform/bytes/byte_reader.h"
#include "platform/diag/trace.h"

namespace gif_errors {
const char* Text(int index) {
  static const char* const kTexts[26] = {
      "no error",
      "Invalid GIF Signature Code",
      "No Local or Global Color Table for Image",
      "Unknown Graphics Extension Type",
      "Unknown Graphics Operation Code",
      "Invalid Extension Block Size",
      "[special message]",
      "Invalid Extension Block Terminator",
      "Invalid Integer Size",
      "No GIF Terminator Found",
      "Extension Block Out-Of-Order With Image Data",
      "Invalid Image Descriptor Index",
      "Invalid LZW Code Size",
      "Invalid LZW Data Format",
      "LZW Code Overflow",
      "Value Out Of Range",
      "NIL Pointer assigned",
      "Invalid Color Table Size",
      "No Image Description",
      "Invalid Bitmap Image",
      "Invalid Color Table Index",
      "Invalid Interlace Pass",
      "Invalid Bitmap",
      "Too Many Colors In Bitmap",
      "Unexpected end of file",
      "next message",
  };
  return index >= 0 && index < 26 ? kTexts[index] : kTexts[kSpecialMessage];
}
}  // namespace gif_errors

using namespace gif_errors;

void RaiseGifMessage(const std::string& text) { throw pictures::EInvalidGraphicOperation("TGif: " + text); }

void RaiseGifError(int index) { RaiseGifMessage(Text(index)); }

namespace {

// Data cut short, wherever it is read, is the decoder's "Unexpected end of file".
struct RaiseUnexpectedEnd {
  [[noreturn]] static void Raise(const platform::bytes::ShortRead&) { RaiseGifError(kUnexpectedEnd); }
};

using GifReader = platform::bytes::BoundedReader<RaiseUnexpectedEnd>;

}  // namespace

// The GIF data being read.
struct TGif::Input : GifReader {
  using GifReader::GifReader;

  // A one-byte or two-byte (little-endian) number.
  int ReadInt(int bytes, Location where = Location::current()) {
    if (bytes == 1) return ReadU8(where);
    if (bytes == 2) return ReadU16(where);
    RaiseGifError(kInvalidIntegerSize);
  }
};

namespace {

void ReadSubBlocks(TGif::Input& in, std::vector<TGifSubBlock>& blocks);

}  // namespace

// Each code's string: its prefix code and last colour, and also its first
// colour and length, so that a string falling off the screen is passed over
// without being spelled out. A frame defines every entry past its clear code
// before reading it, so the tables go from frame to frame as they are.
struct TGif::LzwTables {
  std::uint16_t prefix[4096];
  std::uint16_t length[4096];
  std::uint8_t suffix[4096];
  std::uint8_t first[4096];
  std::uint8_t stack[4097];
  std::uint32_t at[4096];  // where the string was last placed (whole rows)
};

TGif::TGif() = default;
TGif::~TGif() = default;

void TGif::ResetGif() {
  signature_.clear();
  screen_ = TGifScreen{};
  images_.clear();
  colorTables_.clear();
  loopCount_ = -1;
  framesRead_ = 0;
  anyTransparency_ = false;
  stripPixels_ = 0;
  work_ = TGifWork{};
}

void TGif::ReadGif(std::span<const std::uint8_t> data) { Read(data, TMode::Keep, nullptr); }

void TGif::ReadGif(std::span<const std::uint8_t> data, const FrameReceiver& take) { Read(data, TMode::Hand, &take); }

TGifOutline TGif::ScanGif(std::span<const std::uint8_t> data) {
  Read(data, TMode::Scan, nullptr);
  return TGifOutline{screen_.width, screen_.height, framesRead_, anyTransparency_};
}

void TGif::Read(std::span<const std::uint8_t> data, TMode mode, const FrameReceiver* take) {
  ResetGif();
  mode_ = mode;
  take_ = take;
  Input in(data);
  std::vector<TGifExtension> pending;
  ReadSignature(in);
  ReadScreenDescriptor(in);
  for (bool more = true; more;) {
    const std::uint8_t block = in.AtEnd() ? 0 : in.ReadU8();
    switch (block) {
      case 0x2C: more = ReadImage(in, pending); break;
      case 0x21: more = ReadExtension(in, pending); break;
      case 0x3B:
      case 0x00: more = false; break;
      default: RaiseGifError(kUnknownOperation);
    }
  }
  if (framesRead_ == 0) RaiseGifError(kNoImageDescription);
}

void TGif::ReadSignature(Input& in) {
  if (in.Remaining() < 6) RaiseGifError(kInvalidSignature);
  const std::span<const std::uint8_t> bytes = in.ReadSpan(6);
  signature_.assign(bytes.begin(), bytes.end());
  std::string upper = signature_;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (upper != "GIF87A" && upper != "GIF89A") RaiseGifError(kInvalidSignature);
}

void TGif::ReadScreenDescriptor(Input& in) {
  screen_.width = in.ReadInt(2);
  screen_.height = in.ReadInt(2);
  const int packed = in.ReadU8();
  screen_.globalTable = (packed & 0x80) != 0;
  screen_.colorResolution = ((packed >> 4) & 7) + 1;
  screen_.sorted = (packed & 0x08) != 0;
  screen_.globalTableSize = 1 << ((packed & 7) + 1);
  screen_.background = in.ReadU8();
  screen_.aspect = in.ReadU8();
  if (!pictures::PictureSizeAllowed(screen_.width, screen_.height)) RaiseGifError(kValueOutOfRange);
  if (screen_.globalTable) screen_.globalTableIndex = ReadColorTable(in, screen_.globalTableSize);
}

int TGif::ReadColorTable(Input& in, int count) {
  if (count <= 0) return -1;
  std::vector<std::uint32_t> table(static_cast<std::size_t>(count));
  const std::span<const std::uint8_t> rgb = in.ReadSpan(3 * table.size());
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = pictures::MakeRgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  colorTables_.push_back(std::move(table));
  return static_cast<int>(colorTables_.size()) - 1;
}

bool TGif::ReadImage(Input& in, std::vector<TGifExtension>& pending) {
  // Every frame takes a screen-sized cell of the strip, which holds all that
  // is kept of the frame: stop taking frames, at once, when the next cell
  // would bring the strip over the pixels a picture may have.
  const std::int64_t cell = static_cast<std::int64_t>(screen_.width) * screen_.height;
  if (stripPixels_ + cell > pictures::kMaxPicturePixels) return false;

  TGifImageRecord image;
  image.index = framesRead_;
  // A frame that is kept keeps its extensions; otherwise the list is only
  // lent to it, and its room serves the next frame.
  image.extensions.swap(pending);
  struct GiveBack {
    TMode mode;
    TGifImageRecord& image;
    std::vector<TGifExtension>& pending;
    ~GiveBack() {
      if (mode == TMode::Keep) return;
      image.extensions.clear();
      pending.swap(image.extensions);
    }
  } giveBack{mode_, image, pending};
  image.left = in.ReadInt(2);
  image.top = in.ReadInt(2);
  image.width = in.ReadInt(2);
  image.height = in.ReadInt(2);
  const int packed = in.ReadU8();
  image.localTable = (packed & 0x80) != 0;
  image.interlaced = (packed & 0x40) != 0;
  image.sorted = (packed & 0x20) != 0;
  image.localTableSize = 1 << ((packed & 7) + 1);
  image.colorTable = image.localTable ? ReadColorTable(in, image.localTableSize) : screen_.globalTableIndex;
  if (image.colorTable < 0) RaiseGifError(kNoColorTable);
  image.lzwMinCodeSize = in.ReadU8();

  std::vector<std::uint8_t>& data = imageData_;
  data.clear();
  for (;;) {
    const std::size_t size = in.ReadU8();
    if (size == 0) break;
    const std::span<const std::uint8_t> block = in.ReadSpan(size);
    if (mode_ != TMode::Scan) data.insert(data.end(), block.begin(), block.end());
  }

  if (!pictures::PictureSizeAllowed(image.width, image.height)) RaiseGifError(kValueOutOfRange);
  if (image.lzwMinCodeSize < 1 || image.lzwMinCodeSize > 11) RaiseGifError(kInvalidLzwCodeSize);
  // Only the part on the logical screen is allocated and stored.
  image.visibleWidth = std::max(0, std::min(image.width, screen_.width - image.left));
  image.visibleHeight = std::max(0, std::min(image.height, screen_.height - image.top));
  image.pixelCount = static_cast<std::int64_t>(image.visibleWidth) * image.visibleHeight;
  if (mode_ != TMode::Scan) {
    // A frame handed on decodes into the room of the frame before it.
    if (mode_ == TMode::Hand) image.pixels.swap(framePixels_);
    image.pixels.assign(static_cast<std::size_t>(image.pixelCount), 0);
    if (image.pixelCount > 0) DecodeLzw(image, data);
  }
  stripPixels_ += cell;
  ++framesRead_;
  if (TransparentIndexOf(image) >= 0) anyTransparency_ = true;
  if (mode_ == TMode::Keep) images_.push_back(std::move(image));
  if (mode_ == TMode::Hand) {
    (*take_)(*this, image);
    framePixels_.swap(image.pixels);
  }
  return true;
}

namespace {

void ReadSubBlocks(TGif::Input& in, std::vector<TGifSubBlock>& blocks) {
  for (;;) {
    const std::size_t size = in.ReadU8();
    if (size == 0) return;
    blocks.emplace_back();
    blocks.back().data.resize(size);
    in.ReadBytes(size, blocks.back().data.data());
  }
}

}  // namespace

bool TGif::ReadExtension(Input& in, std::vector<TGifExtension>& pending) {
  pending.emplace_back();
  TGifExtension& ext = pending.back();
  ext.label = in.ReadU8();
  switch (ext.label) {
    case 0xF9: {
      ext.blockSize = in.ReadU8();
      if (ext.blockSize != 4) RaiseGifError(kInvalidExtensionSize);
      const int packed = in.ReadU8();
      ext.disposal = (packed >> 2) & 7;
      ext.userInput = (packed & 2) != 0;
      ext.transparentFlag = (packed & 1) != 0;
      ext.delay = in.ReadInt(2);
      ext.transparentIndex = in.ReadU8();
      if (in.ReadU8() != 0) RaiseGifError(kInvalidTerminator);
      break;
    }
    case 0xFE:
      try {
        ReadSubBlocks(in, ext.subBlocks);
      } catch (const pictures::EInvalidGraphicOperation&) {
        if (images_.empty()) throw;
        platform::diag::TraceCaught("GIF comment cut short: the images before it are kept");
        return false;
      }
      break;
    case 0x01:
      ext.blockSize = in.ReadU8();
      if (ext.blockSize != 12) RaiseGifError(kInvalidExtensionSize);
      ext.gridLeft = in.ReadInt(2);
      ext.gridTop = in.ReadInt(2);
      ext.gridWidth = in.ReadInt(2);
      ext.gridHeight = in.ReadInt(2);
      ext.cellWidth = in.ReadU8();
      ext.cellHeight = in.ReadU8();
      ext.foreground = in.ReadU8();
      ext.background = in.ReadU8();
      ReadSubBlocks(in, ext.subBlocks);
      break;
    case 0xFF: {
      ext.blockSize = in.ReadU8();
      if (ext.blockSize != 11) RaiseGifError(kInvalidExtensionSize);
      const std::span<const std::uint8_t> id = in.ReadSpan(11);
      ext.identifier.assign(id.begin(), id.begin() + 8);
      ext.authentication.assign(id.begin() + 8, id.end());
      ReadSubBlocks(in, ext.subBlocks);
      if (ext.identifier == "NETSCAPE" && !ext.subBlocks.empty() && ext.subBlocks[0].data.size() == 3)
        loopCount_ = ext.subBlocks[0].data[1] | (ext.subBlocks[0].data[2] << 8);
      break;
    }
    default: {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(ext.label));
      RaiseGifMessage(std::string("unknown extension: ") + hex);
    }
  }
  return true;
}

void TGif::DecodeLzw(TGifImageRecord& image, const std::vector<std::uint8_t>& data) {
  const int minSize = image.lzwMinCodeSize;
  if (minSize < 1 || minSize > 11) RaiseGifError(kInvalidLzwCodeSize);

  if (!lzw_) lzw_ = std::make_unique<LzwTables>();
  LzwTables* const tables = lzw_.get();
  std::uint16_t* const prefix = tables->prefix;
  std::uint16_t* const length = tables->length;
  std::uint8_t* const suffix = tables->suffix;
  std::uint8_t* const first = tables->first;
  std::uint8_t* const stack = tables->stack;
  std::uint32_t* const at = tables->at;

  const int clear = 1 << minSize;
  const int end = clear + 1;
  for (int c = 0; c < clear; ++c) {
    prefix[c] = 0;
    length[c] = 1;
    at[c] = 0;
    suffix[c] = first[c] = static_cast<std::uint8_t>(c);
  }
  int codeSize = minSize + 1;
  int limit = 1 << codeSize;
  int nextFree = end + 1;

  // Past the end of the data the bits read as zeros.
  GifReader src(data);
  std::uint32_t bitBuffer = 0;
  int bitCount = 0;
  auto readCode = [&]() {
    ++work_.codes;
    while (bitCount < codeSize) {
      bitBuffer |= static_cast<std::uint32_t>(src.AtEnd() ? 0 : src.ReadU8()) << bitCount;
      bitCount += 8;
    }
    const int code = static_cast<int>(bitBuffer & ((1u << codeSize) - 1));
    bitBuffer >>= codeSize;
    bitCount -= codeSize;
    return code;
  };

  // Placement of the decoded colours: the position walks the frame as
  // declared, and only the part on the screen is stored.
  std::uint8_t* const pixels = image.pixels.data();
  const int width = image.width, height = image.height;
  const int visibleWidth = image.visibleWidth, visibleHeight = image.visibleHeight;
  static const int kPassStart[5] = {0, 0, 4, 2, 1};
  static const int kPassStep[5] = {0, 8, 8, 4, 2};
  // The last interlace pass with rows on the screen.
  int lastPass = 1;
  for (int p = 2; p <= 4; ++p)
    if (kPassStart[p] < visibleHeight) lastPass = p;
  int col = 0, row = 0, pass = 1;
  // Set once every row on the screen has its pixels: whatever data follows
  // could only fall outside the screen or paint over the frame, so decoding
  // stops there (a few bytes of data can expand to billions of pixels).
  bool complete = false;
  auto nextRow = [&]() {
    col = 0;
    if (!image.interlaced) {
      if (++row >= visibleHeight) complete = true;
      return;
    }
    row += kPassStep[pass];
    if (pass == lastPass && row >= visibleHeight) {
      complete = true;
      return;
    }
    while (row >= height) {
      if (pass >= lastPass) {
        complete = true;
        return;
      }
      ++pass;
      row = kPassStart[pass];
    }
  };
  // A frame stored whole is one run of pixels in the order of the data (an
  // interlaced one until its rows are put in place at the end): a string is
  // copied from where it was last placed (a new code's string is an older
  // one's and the colour after it).
  const bool linear = visibleWidth == width && (!image.interlaced || visibleHeight == height);
  const std::size_t total = static_cast<std::size_t>(visibleWidth) * static_cast<std::size_t>(visibleHeight);
  std::vector<std::uint8_t> dataOrder;
  std::uint8_t* const run = linear && image.interlaced ? (dataOrder.resize(total), dataOrder.data()) : pixels;
  std::size_t placed = 0;
  auto emitLinear = [&](int code) {
    const std::size_t from = at[code];
    at[code] = static_cast<std::uint32_t>(placed);
    if (code < clear) {
      run[placed++] = static_cast<std::uint8_t>(code);
    } else {
      const std::size_t n = std::min<std::size_t>(length[code], total - placed);
      // Byte by byte: the string just defined may end in its own first byte.
      for (std::size_t k = 0; k < n; ++k) run[placed + k] = run[from + k];
      placed += n;
    }
    if (placed >= total) complete = true;
  };
  // Places the string of a defined code.
  auto emit = [&](int code) {
    work_.colors += length[code];
    if (linear) {
      emitLinear(code);
      return;
    }
    // Most strings lie within the stored part of their row: spelled out
    // straight into place, last colour first.
    if (row < visibleHeight && col + length[code] <= visibleWidth) {
      std::uint8_t* p = pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(visibleWidth) +
                        static_cast<std::size_t>(col) + length[code];
      col += length[code];
      for (int c = code;; c = prefix[c]) {
        *--p = suffix[c];
        if (c < clear) break;
      }
      if (col == width) nextRow();
      return;
    }
    int left = length[code];
    int skipped = 0;
    // Pixels off the screen at the string's start are passed over.
    while (left > 0 && !complete && (row >= visibleHeight || col >= visibleWidth)) {
      const int run = std::min(left, width - col);
      col += run;
      left -= run;
      skipped += run;
      if (col == width) nextRow();
    }
    if (left == 0 || complete) return;
    int depth = 0;
    for (int c = code; depth < length[code]; c = prefix[c]) stack[depth++] = suffix[c];
    depth -= skipped;
    while (depth > 0 && !complete) {
      const std::uint8_t c = stack[--depth];
      if (row < visibleHeight && col < visibleWidth)
        pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(visibleWidth) + static_cast<std::size_t>(col)] =
            c;
      if (++col == width) nextRow();
    }
  };
  auto define = [&](int previous, std::uint8_t last) {
    if (nextFree >= 4096) return;
    prefix[nextFree] = static_cast<std::uint16_t>(previous);
    suffix[nextFree] = last;
    first[nextFree] = first[previous];
    length[nextFree] = static_cast<std::uint16_t>(length[previous] + 1);
    at[nextFree] = at[previous];
    ++nextFree;
    if (nextFree >= limit && codeSize < 12) {
      limit <<= 1;
      ++codeSize;
    }
  };

  int code = readCode();
  int old = 0;
  bool haveOld = false;  // false at the start and after a clear code
  while (code != end) {
    if (code == clear) {
      codeSize = minSize + 1;
      limit = 1 << codeSize;
      nextFree = end + 1;
      do {
        code = readCode();
      } while (code == clear);
      if (code == end) RaiseGifError(kInvalidLzwData);
      if (code >= nextFree) code = 0;
      emit(code);
      old = code;
      haveOld = true;
    } else if (!haveOld) {
      // Data that does not start with a clear code.
      if (code >= nextFree) code = 0;
      emit(code);
      old = code;
      haveOld = true;
    } else if (code < nextFree) {
      define(old, first[code]);
      emit(code);
      old = code;
    } else if (code == nextFree && nextFree < 4096) {
      define(old, first[old]);
      emit(code);
      old = code;
    } else {
      RaiseGifError(kInvalidLzwData);
    }
    if (complete) break;
    // Codes still in the bit buffer are decoded as well.
    if (src.AtEnd() && bitCount < codeSize) break;
    code = readCode();
  }
  if (run != pixels) {
    // The interlaced rows of the data into their places.
    const std::size_t rowBytes = static_cast<std::size_t>(width);
    std::size_t from = 0;
    for (int p = 1; p <= 4; ++p)
      for (int y = kPassStart[p]; y < height; y += kPassStep[p], from += rowBytes)
        std::memcpy(pixels + static_cast<std::size_t>(y) * rowBytes, run + from, rowBytes);
  }
}

const TGifImageRecord& TGif::Image(int i) const {
  if (i < 0 || i >= static_cast<int>(images_.size())) RaiseGifError(kValueOutOfRange);
  return images_[static_cast<std::size_t>(i)];
}

namespace {

const TGifExtension* GraphicControlOf(const TGifImageRecord& image) {
  for (const TGifExtension& ext : image.extensions)
    if (ext.label == 0xF9) return &ext;
  return nullptr;
}

}  // namespace

int FrameDelayOf(const TGifImageRecord& image) {
  const TGifExtension* gc = GraphicControlOf(image);
  return gc && gc->delay > 0 ? gc->delay : 1;
}

TDisposal FrameDisposalOf(const TGifImageRecord& image) {
  const TGifExtension* gc = GraphicControlOf(image);
  return gc ? static_cast<TDisposal>(gc->disposal & 3) : TDisposal::Unspecified;
}

int TransparentIndexOf(const TGifImageRecord& image) {
  const TGifExtension* gc = GraphicControlOf(image);
  return gc && gc->transparentFlag ? gc->transparentIndex : -1;
}

int TGif::FrameDelay(int i) const { return FrameDelayOf(Image(i)); }

TDisposal TGif::FrameDisposal(int i) const { return FrameDisposalOf(Image(i)); }

int TGif::TransparentIndex(int i) const { return TransparentIndexOf(Image(i)); }

bool TGif::AnyTransparency() const { return anyTransparency_; }

namespace {

bool BitAt(const std::uint8_t* row, std::size_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

void SetBitAt(std::uint8_t* row, std::size_t x, bool on) {
  const auto bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
  row[x >> 3] = static_cast<std::uint8_t>(on ? row[x >> 3] | bit : row[x >> 3] & ~bit);
}

// Bits [from, from + count) of a row to [to, to + count), to after from.
void CopyBits(std::uint8_t* row, std::size_t from, std::size_t to, std::size_t count) {
  if (from % 8 == 0 && to % 8 == 0) {
    std::memcpy(row + to / 8, row + from / 8, count / 8);
    for (std::size_t k = count / 8 * 8; k < count; ++k) SetBitAt(row, to + k, BitAt(row, from + k));
    return;
  }
  for (std::size_t k = 0; k < count; ++k) SetBitAt(row, to + k, BitAt(row, from + k));
}

}  // namespace

TGifStripComposer::TGifStripComposer(const TGifScreen& screen, int frames, bool withMask, pictures::PixelImage& strip,
                                     pictures::PixelImage& mask)
    : width_(screen.width), height_(screen.height), frames_(frames), strip_(strip), mask_(withMask ? &mask : nullptr) {
  strip.Clear();
  mask.Clear();
  const std::int64_t width = static_cast<std::int64_t>(width_) * frames_;
  if (width > INT_MAX) throw pictures::EPictureTooLarge();
  strip.Allocate(static_cast<int>(width), height_, 24);
  if (mask_) {
    mask.palette = {pictures::PaletteEntry{0, 0, 0, 0}, pictures::PaletteEntry{255, 255, 255, 0}};
    mask.Allocate(static_cast<int>(width), height_, 1);
    // White (transparent) until a frame's pixel says otherwise.
    for (int y = 0; y < height_; ++y) std::memset(mask.Row(y), 0xFF, mask.Stride());
  }
}

void TGifStripComposer::AddFrame(const TGifImageRecord& image, const std::vector<std::uint32_t>& colors) {
  if (next_ >= frames_) return;
  const int i = next_++;
  const std::size_t W = static_cast<std::size_t>(width_);
  const std::size_t cell = static_cast<std::size_t>(i) * W;
  if (i > 0) {
    // This frame starts from the previous frame's finished picture.
    const bool cleared = lastDisposal_ == TDisposal::Background || lastDisposal_ == TDisposal::Previous;
    for (int y = 0; y < height_; ++y) {
      std::uint8_t* row = strip_.Row(y);
      std::memcpy(row + cell * 3, row + (cell - W) * 3, W * 3);
      if (!mask_) continue;
      std::uint8_t* m = mask_->Row(y);
      CopyBits(m, cell - W, cell, W);
      const int inLast = y - lastTop_;
      if (cleared && inLast >= 0 && inLast < lastHeight_)
        for (int x = 0; x < lastWidth_; ++x) SetBitAt(m, cell + static_cast<std::size_t>(lastLeft_ + x), true);
    }
  }
  // Each colour as blue, green, red.
  std::uint8_t bgr[256][3];
  for (std::size_t k = 0; k < 256; ++k) {
    const std::uint32_t c = k < colors.size() ? colors[k] : 0;
    bgr[k][0] = pictures::BlueOf(c);
    bgr[k][1] = pictures::GreenOf(c);
    bgr[k][2] = pictures::RedOf(c);
  }
  const int transparent = TransparentIndexOf(image);
  // The frame's part on the logical screen.
  const int x1 = image.visibleWidth;
  for (int y = 0; y < image.visibleHeight; ++y) {
    const std::uint8_t* src = image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(x1);
    const std::size_t at = cell + static_cast<std::size_t>(image.left);
    std::uint8_t* d = strip_.Row(image.top + y) + at * 3;
    std::uint8_t* m = mask_ ? mask_->Row(image.top + y) : nullptr;
    for (int x = 0; x < x1; ++x, d += 3) {
      const int index = src[x];
      if (index == transparent) {
        // Black in the first frame (whose mask is white there already).
        if (i == 0) d[0] = d[1] = d[2] = 0;
        continue;
      }
      d[0] = bgr[index][0];
      d[1] = bgr[index][1];
      d[2] = bgr[index][2];
      if (m) SetBitAt(m, at + static_cast<std::size_t>(x), false);
    }
  }
  lastLeft_ = image.left;
  lastTop_ = image.top;
  lastWidth_ = image.visibleWidth;
  lastHeight_ = image.visibleHeight;
  lastDisposal_ = FrameDisposalOf(image);
}

void TGif::BuildFrameStrip(pictures::PixelImage& strip, pictures::PixelImage& mask) const {
  TGifStripComposer composer(screen_, FrameCount(), AnyTransparency(), strip, mask);
  for (const TGifImageRecord& image : images_)
    composer.AddFrame(image, colorTables_[static_cast<std::size_t>(image.colorTable)]);
}
