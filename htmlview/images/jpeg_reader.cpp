#include "htmlview/images/jpeg_reader.h"

#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "pictures/picture_limits.h"

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

extern "C" void FailJpeg(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings about the picture data (corrupt data, premature end of the data)
// fail the picture too. Warnings that leave the pixels intact (stray bytes
// between markers, odd metadata) and trace messages are ignored.
extern "C" void JpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  switch (cinfo->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC:
      return;
    default:
      FailJpeg(cinfo);
  }
}

// Frees the decompressor on every way out, longjmp included (it is made
// before the jump point).
struct DecompressorGuard {
  jpeg_decompress_struct* cinfo;
  volatile bool created = false;
  ~DecompressorGuard() {
    if (created) jpeg_destroy_decompress(cinfo);
  }
};

void CmykRowToBgr(const std::uint8_t* src, std::uint8_t* dst, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, src += 4, dst += 3) {
    int c = src[0], m = src[1], y = src[2], k = src[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    dst[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
    dst[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    dst[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
  }
}

// Runs `step` with libjpeg's failures coming back here: false when it failed.
// Only this frame is live at the jump, so no object of the caller is left
// in an undefined state by it.
template <class Step>
bool Guarded(ErrorManager& err, Step&& step) {
  if (setjmp(err.jump)) return false;
  step();
  return true;
}

}  // namespace

bool DecodeJpeg(std::span<const std::uint8_t> data, pictures::PixelImage& out, const JpegDecodeOptions& options,
                std::string* error) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  DecompressorGuard guard{&cinfo};
  pictures::PixelImage image;
  std::vector<std::uint8_t> cmykRows;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = FailJpeg;
  err.pub.emit_message = JpegMessage;
  err.message[0] = 0;
  auto fail = [&](const char* message) {
    if (error) *error = message;
    return false;
  };

  if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) return fail("Not a JPEG file");
  const bool headerRead = Guarded(err, [&] {
    jpeg_create_decompress(&cinfo);
    guard.created = true;
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
  });
  if (!headerRead) return fail(err.message);
  if (!pictures::PictureSizeAllowed(cinfo.image_width, cinfo.image_height)) return fail("Picture too large");
  // With Huffman coding every block's DC value takes at least one bit, in
  // sequential and progressive files alike: data shorter than that cannot
  // be the picture, and fails before anything is allocated for it.
  if (!cinfo.arith_code) {
    std::uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
      blocks += static_cast<std::uint64_t>(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
    if (blocks / 8 > data.size()) return fail("Not enough picture data");
  }

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  const bool eightBit = options.eightBit && !cmyk;
  const bool started = Guarded(err, [&] {
    if (cmyk) {
      cinfo.out_color_space = JCS_CMYK;
    } else if (grey) {
      // libjpeg spreads grey over blue, green and red itself.
      cinfo.out_color_space = eightBit ? JCS_GRAYSCALE : JCS_EXT_BGR;
    } else if (eightBit) {
      cinfo.out_color_space = JCS_RGB;
      cinfo.quantize_colors = TRUE;
      cinfo.dither_mode = JDITHER_FS;
      cinfo.two_pass_quantize = FALSE;
      if (!options.palette.empty()) {
        const int count = static_cast<int>(options.palette.size() > 256 ? 256 : options.palette.size());
        JSAMPARRAY map = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                    static_cast<JDIMENSION>(count), 3);
        for (int i = 0; i < count; ++i) {
          map[0][i] = options.palette[static_cast<std::size_t>(i)].red;
          map[1][i] = options.palette[static_cast<std::size_t>(i)].green;
          map[2][i] = options.palette[static_cast<std::size_t>(i)].blue;
        }
        cinfo.colormap = map;
        cinfo.actual_number_of_colors = count;
      } else {
        cinfo.desired_number_of_colors = 256;
      }
    } else {
      cinfo.out_color_space = JCS_EXT_BGR;
    }
    jpeg_start_decompress(&cinfo);
  });
  if (!started) return fail(err.message);

  const JDIMENSION width = cinfo.output_width;
  // Rows are taken as they are decoded: a file whose data ends early fails
  // having allocated only the rows it held.
  image.Start(static_cast<int>(width), static_cast<int>(cinfo.output_height), eightBit ? 8 : 24);
  if (eightBit) {
    image.palette.clear();
    if (grey) {
      for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        image.palette.push_back(pictures::PaletteEntry{v, v, v, 0});
      }
    } else {
      for (int i = 0; i < cinfo.actual_number_of_colors; ++i)
        image.palette.push_back(pictures::PaletteEntry{cinfo.colormap[0][i], cinfo.colormap[1][i],
                                                      cinfo.colormap[2][i], 0});
    }
  }
  // As many rows at a time as the decoder makes at once. CMYK rows go
  // through a buffer of their own and are converted.
  const int batch = cinfo.rec_outbuf_height > 0 && cinfo.rec_outbuf_height <= 16 ? cinfo.rec_outbuf_height : 1;
  const std::size_t cmykStride = static_cast<std::size_t>(width) * 4;
  if (cmyk) cmykRows.resize(cmykStride * static_cast<std::size_t>(batch));
  const bool inverted = cinfo.saw_Adobe_marker;
  JSAMPROW targets[16];
  while (cinfo.output_scanline < cinfo.output_height) {
    const int first = static_cast<int>(cinfo.output_scanline);
    const int rows = std::min(batch, static_cast<int>(cinfo.output_height) - first);
    if (!cmyk) image.RowToWrite(first + rows - 1, true);
    for (int k = 0; k < rows; ++k)
      targets[k] = cmyk ? cmykRows.data() + cmykStride * static_cast<std::size_t>(k) : image.Row(first + k);
    JDIMENSION got = 0;
    if (!Guarded(err, [&] { got = jpeg_read_scanlines(&cinfo, targets, static_cast<JDIMENSION>(rows)); }))
      return fail(err.message);
    if (cmyk) {
      for (JDIMENSION k = 0; k < got; ++k)
        CmykRowToBgr(cmykRows.data() + cmykStride * k, image.RowToWrite(first + static_cast<int>(k), true), width,
                     inverted);
    }
  }
  if (!Guarded(err, [&] { jpeg_finish_decompress(&cinfo); })) return fail(err.message);
  image.FinishRows();
  out = std::move(image);
  return true;
}
