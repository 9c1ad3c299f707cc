#pragma once
// litehtml as a peer of the page benchmarks: a document container that
// measures text with Qt's fonts of the faces and sizes our engine uses
// (Times New Roman 12 pt by default; Arial, Times New Roman and Courier New
// are drawn with the Liberation faces in both), gives plain defaults for
// everything else and paints into a QImage. Text is measured either as
// whole strings by Qt (kerning off), or the way our engine measures it: a
// sum of per-character widths of the same faces, kept per font between
// calls, so that a comparison can leave Qt's string shaping out.
//
// Built only with benchmarks when liblitehtml-dev is installed
// (HAVE_LITEHTML_PEER is then defined for whatever links it).

#include <QImage>
#include <memory>
#include <string>

namespace bench_support {

class LitehtmlContainer;

enum class TextMeasure { Strings, CharWidths };

class LitehtmlPeer {
 public:
  // A viewer of `width` x `height` pixels; the master style sheet is read
  // once, fonts are made once per face, size and style.
  LitehtmlPeer(int width, int height, TextMeasure measure = TextMeasure::Strings);
  ~LitehtmlPeer();
  LitehtmlPeer(const LitehtmlPeer&) = delete;
  LitehtmlPeer& operator=(const LitehtmlPeer&) = delete;

  // Reads a UTF-8 page and lays it out at the viewer's width; gives the
  // height of the laid-out document. The document stays for Paint.
  int LayOut(const std::string& utf8Page);
  // Paints the screen of the laid-out document scrolled to `scrollY`.
  void Paint(QImage& target, int scrollY);
  // Fonts made so far (each face, size and style once).
  int FontsMade() const;
  // The family Qt draws a face with, as the container resolves it.
  static std::string ResolvedFamily(const std::string& face);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace bench_support
