/*
 * Keeps one process-wide list of picture formats, newest first, which registration, removal and
 * lookup share. A lookup scans from the front, so the latest registration of an extension hides
 * earlier ones until its loader is unregistered.
 */
#include "platform/gfx/picture_formats.h"

#include <algorithm>

#include "platform/text/case.h"

namespace platform::gfx {

namespace {

std::vector<PictureFormat>& Formats() {
  // Built on the first call, so a module can register during static initialisation in whatever
  // order modules start.
  static std::vector<PictureFormat> formats;
  return formats;
}

std::string_view WithoutDot(std::string_view extension) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  return extension;
}

}  // namespace

void RegisterFileFormat(std::string_view extension, std::string_view description, PictureLoader loader) {
  // Inserting moves the stored formats, so a pointer from FindFileFormat must not be kept across a
  // registration.
  Formats().insert(Formats().begin(), PictureFormat{std::string(WithoutDot(extension)), std::string(description), loader});
}

void UnregisterGraphicClass(PictureLoader loader) {
  std::erase_if(Formats(), [loader](const PictureFormat& f) { return f.Load == loader; });
}

const PictureFormat* FindFileFormat(std::string_view extension) {
  for (const PictureFormat& f : Formats())
    if (platform::text::AsciiSameText(f.Extension, WithoutDot(extension))) return &f;
  return nullptr;
}

const std::vector<PictureFormat>& FileFormats() { return Formats(); }

}  // namespace platform::gfx
