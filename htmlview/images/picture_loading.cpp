/*
 * Turns the bytes of a picture into a bitmap fit for the display, with a mask where one is wanted
 * or supplied. LoadImageFile reads the file and lets the caller refuse it, then DecodeImageStream
 * picks a decoder by the first bytes, settles the mask and ends with ToDisplayFormat. The
 * transparency kind travels both ways: it carries the caller's request in and may be changed by
 * what the data holds. GIF data is recognised but not decoded here.
 */
#include "htmlview/images/picture_loading.h"

#include <cstring>
#include <exception>

#include "htmlview/images/dib.h"
#include "htmlview/images/jpeg_reader.h"
#include "pictures/bitmap_convert.h"
#include "pictures/color_reduction.h"
#include "pictures/display_palette.h"
#include "pictures/png_reader.h"
#include "platform/diag/trace.h"
#include "platform/files/files.h"

namespace gfx = platform::gfx;

TImageKind ImageKind(std::span<const std::uint8_t> b) {
  // Each test checks the length before reading, so short or empty data falls through to Unknown.
  // Anything that begins with GIF8 and has no 9 as its fifth byte counts as Gif87a.
  if (b.size() >= 4 && std::memcmp(b.data(), "GIF8", 4) == 0)
    return b.size() >= 5 && b[4] == '9' ? TImageKind::Gif89a : TImageKind::Gif87a;
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return TImageKind::Bmp;
  if (b.size() >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return TImageKind::Png;
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) return TImageKind::Jpeg;
  return TImageKind::Unknown;
}

std::unique_ptr<gfx::Bitmap> MakeMask(const gfx::Bitmap& bitmap, bool useGivenColor, gfx::Color color) {
  try {
    if (bitmap.Empty()) return nullptr;
    // Rows count from the top, so the lower-left pixel is in row Height - 1. The colour argument
    // is ignored unless useGivenColor is set.
    const gfx::Color transparent = useGivenColor ? color : bitmap.Pixel(0, bitmap.Height() - 1);
    return std::make_unique<gfx::Bitmap>(bitmap.MakeMask(transparent));
  } catch (const std::exception&) {
    platform::diag::TraceCaught("picture mask not made");
    return nullptr;
  }
}

namespace {

// A device bitmap of the picture with the pixels under the mask's white made
// black, so that drawing through the mask may combine the two with AND and OR.
std::unique_ptr<gfx::Bitmap> BlackUnderMask(const gfx::Bitmap& picture, const gfx::Bitmap& mask) {
  auto out = std::make_unique<gfx::Bitmap>(picture.Width(), picture.Height(), gfx::PixelFormat::Bit24);
  if (auto shared = DuplicatePalette(SharedPalette())) out->SetPalette(*shared);
  // The mask is read at every picture coordinate, so it must be at least as large as the picture.
  // The write pointer is fetched anew for each row, which steps over any padding at the row's end.
  for (int y = 0; y < picture.Height(); ++y) {
    std::uint8_t* dst = out->ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x, dst += 3) {
      const gfx::Color c = mask.Pixel(x, y) == gfx::kWhite ? gfx::kBlack : picture.Pixel(x, y);
      dst[0] = static_cast<std::uint8_t>(gfx::BlueOf(c));
      dst[1] = static_cast<std::uint8_t>(gfx::GreenOf(c));
      dst[2] = static_cast<std::uint8_t>(gfx::RedOf(c));
    }
  }
  return out;
}

std::unique_ptr<gfx::Bitmap> DecodeJpegBitmap(std::span<const std::uint8_t> data) {
  JpegDecodeOptions options;
  // Displays of 8 bits or fewer get an eight-bit decode, but the shared palette is passed on only
  // at exactly 8.
  options.eightBit = DisplayColorDepth() <= 8;
  const gfx::Palette* shared = DisplayColorDepth() == 8 ? SharedPalette() : nullptr;
  std::vector<pictures::PaletteEntry> entries;
  if (options.eightBit && shared) {
    for (const gfx::PaletteEntry& e : shared->Entries()) entries.push_back({e.Red, e.Green, e.Blue, 0});
    options.palette = entries;
  }
  pictures::PixelImage image;
  if (!DecodeJpeg(data, image, options)) return nullptr;
  return std::make_unique<gfx::Bitmap>(pictures::ToBitmap(std::move(image)));
}

}  // namespace

std::unique_ptr<gfx::Bitmap> DecodeImageStream(std::span<const std::uint8_t> data, TTranspKind& transpKind,
                                               std::unique_ptr<gfx::Bitmap>& mask) {
  // Cleared before any return, so a caller that reuses the pointer cannot pair an old mask with a
  // failed or opaque picture.
  mask.reset();
  // This check also guarantees the eight bytes taken for the kind below.
  if (data.size() <= 19) return nullptr;
  const TImageKind kind = ImageKind(data.first(8));
  if (kind != TImageKind::Bmp && kind != TImageKind::Png && kind != TImageKind::Jpeg) return nullptr;
  try {
    std::unique_ptr<gfx::Bitmap> bitmap;
    if (kind == TImageKind::Jpeg) {
      // A corner request is dropped for JPEG, so no mask is made further down.
      transpKind = TTranspKind::None;
      bitmap = DecodeJpegBitmap(data);
    } else if (kind == TImageKind::Png) {
      TPNGImage png;
      png.LoadFromStream(data);
      // A picture with alpha (an alpha channel, or palette entries given
      // alpha by tRNS) brings the mask of its pixels below half alpha, as a
      // GIF brings its transparent colour's.
      if (!png.AlphaMask().Empty()) {
        mask = std::make_unique<gfx::Bitmap>(pictures::ToBitmap(std::move(png.AlphaMask())));
        transpKind = TTranspKind::Png;
      }
      bitmap = std::make_unique<gfx::Bitmap>(pictures::ToBitmap(std::move(png.Pixels())));
    } else {
      bitmap = std::make_unique<gfx::Bitmap>();
      if (!bitmap->LoadFromBmp(data.data(), data.size())) bitmap.reset();
    }
    // Only JPEG and BMP can arrive here without a bitmap; the PNG branch either sets one or
    // throws, hence just two messages.
    if (!bitmap) {
      platform::diag::Trace(kind == TImageKind::Jpeg ? "JPEG picture not decoded" : "BMP picture not read");
      return nullptr;
    }
    // The corner mask is taken from the decoded pixels, before the display conversion can change
    // their colours.
    if (transpKind == TTranspKind::Corner) mask = MakeMask(*bitmap, false);
    // The kind may have been Png on entry although this picture has no alpha, so the mask itself
    // is tested too.
    if (transpKind == TTranspKind::Png && mask) bitmap = BlackUnderMask(*bitmap, *mask);
    return ToDisplayFormat(std::move(bitmap));
  } catch (const std::exception&) {
    platform::diag::TraceCaught("picture not decoded");
    // A mask may already exist when a later step throws; it must not outlive its picture.
    mask.reset();
    return nullptr;
  }
}

std::unique_ptr<gfx::Bitmap> LoadImageFile(std::string_view name, TTranspKind& transpKind, std::unique_ptr<gfx::Bitmap>& mask,
                                           const std::function<bool(std::span<const std::uint8_t>)>& admit) {
  // Needed here as well, since a missing or refused file returns before DecodeImageStream can
  // clear the mask.
  mask.reset();
  const std::optional<std::string> content = platform::files::ReadWholeFile(name, platform::files::TNameKind::Page);
  if (!content) return nullptr;
  // The span only views the string's bytes, so content has to stay alive until decoding has
  // finished.
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(content->data()), content->size());
  if (admit && !admit(data)) return nullptr;
  return DecodeImageStream(data, transpKind, mask);
}

std::unique_ptr<gfx::Bitmap> ToDisplayFormat(std::unique_ptr<gfx::Bitmap> bitmap) {
  if (!bitmap) return nullptr;
  const int depth = DisplayColorDepth();
  // Displays of up to 8 bits convert device-independent bitmaps to the palette. On deeper ones a
  // bitmap of 15 bits or more passes unchanged: 24 bits on a 32-bit display is returned as it is,
  // while 8 bits goes on to the copy below.
  if (depth <= 8 && !bitmap->IsDeviceDependent()) return ConvertForPalette(*bitmap);
  if (depth > 8 && bitmap->BitsPerPixel() >= 15) return bitmap;
  // Through a device-independent copy into a bitmap of the screen's format.
  bitmap = std::make_unique<gfx::Bitmap>(TDib(*bitmap).MakeScreenBitmap());
  if (depth == 8 && !bitmap->GetPalette()) {
    if (auto shared = DuplicatePalette(SharedPalette())) bitmap->SetPalette(*shared);
  }
  return bitmap;
}
