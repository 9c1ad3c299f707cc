#pragma once
// Real test inputs that nobody here wrote, read where Debian's Go source
// packages install them (scripts/setup.sh installs both):
//   golang-1.19-src          image/png/testdata (the PNG suite in pngsuite/,
//                            the invalid-*.png files), image/testdata (the
//                            video-001 GIF, JPEG and PNG set),
//                            compress/bzip2/testdata (bzip2 streams)
//   golang-golang-x-net-dev  html/testdata/webkit/*.dat (tree-construction
//                            inputs) and html/testdata/go1.html
// The build passes the two package roots as GO_SRC_DIR and GO_X_NET_DIR.
//
// A missing folder is an error that names the package to install: asking for
// it throws std::runtime_error, which fails the test (or stops the benchmark)
// with that text. Nothing here is checked before it is asked for, so a test
// program still lists its tests without the packages.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace corpora {

struct Corpus {
  const char* folder;
  const char* package;
};

inline constexpr const char kGoSource[] = "golang-1.19-src";
inline constexpr const char kGoNet[] = "golang-golang-x-net-dev";

inline constexpr Corpus kPng{GO_SRC_DIR "/image/png/testdata", kGoSource};
inline constexpr Corpus kPngSuite{GO_SRC_DIR "/image/png/testdata/pngsuite", kGoSource};
inline constexpr Corpus kImages{GO_SRC_DIR "/image/testdata", kGoSource};
inline constexpr Corpus kBzip2{GO_SRC_DIR "/compress/bzip2/testdata", kGoSource};
inline constexpr Corpus kHtmlTrees{GO_X_NET_DIR "/html/testdata/webkit", kGoNet};
inline constexpr Corpus kHtmlPage{GO_X_NET_DIR "/html/testdata", kGoNet};  // go1.html

// The corpus folder, ending in '/'.
inline std::string Folder(const Corpus& corpus) {
  std::error_code error;
  if (!std::filesystem::is_directory(corpus.folder, error))
    throw std::runtime_error(std::string("test corpus missing: ") + corpus.folder + " (install the Debian package " +
                             corpus.package + ", as scripts/setup.sh does)");
  return std::string(corpus.folder) + "/";
}

// A file of the corpus.
inline std::string File(const Corpus& corpus, const std::string& name) { return Folder(corpus) + name; }

}  // namespace corpora
