#pragma once
// The picture file formats the class library's picture class knows, as its
// picture decoders register them: a file extension, a description and the
// loader that makes a bitmap of a file's bytes; and the progress event a
// picture raises while it loads.
//
// Formats are registered and unregistered on the user-interface thread (at
// module initialisation and finalisation); no locking.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/types.h"

namespace platform::gfx {

// Makes a bitmap of a whole file's bytes; throws on failure. The loader also
// stands for the picture class that registered it.
using PictureLoader = Bitmap (*)(std::span<const std::uint8_t> data);

struct PictureFormat {
  std::string Extension;  // without the dot
  std::string Description;
  PictureLoader Load = nullptr;
};

// Adds a format; a later registration of the same extension comes first.
void RegisterFileFormat(std::string_view extension, std::string_view description, PictureLoader loader);
// Removes every format of the loader's class.
void UnregisterGraphicClass(PictureLoader loader);
// The format of an extension (compared without regard to ASCII case, with or
// without a leading dot), or nullptr.
const PictureFormat* FindFileFormat(std::string_view extension);
// Every format, latest first.
const std::vector<PictureFormat>& FileFormats();

// Where a loading picture is: at its start, under way, or done.
enum class ProgressStage { Starting, Running, Ending };

}  // namespace platform::gfx
