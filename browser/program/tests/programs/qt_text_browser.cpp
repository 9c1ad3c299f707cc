// The peer of the whole-program benchmark (tests/bench_browser_process.cpp):
// a minimal browser on Qt's own rich text, one QTextBrowser window of
// 1024 x 768 pixels showing the page file named by the first argument.
// QTextBrowser reads the file, decodes it in the charset its META names and
// loads its pictures and style sheets from the files beside it, as our
// browser does. Esc quits (exit code 0).
//
// With a second argument, the end of the first paint of the page writes a
// line to that file: "cpu_ns=<the process's CPU time> monotonic_ns=<the
// monotonic clock>", the program's own account of its first paint, which
// the benchmark prints beside what it reads from the screen.

#include <time.h>

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <fstream>
#include <string>

namespace {

long long Nanoseconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

class PageView : public QTextBrowser {
 public:
  explicit PageView(std::string report) : m_report(std::move(report)) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QTextBrowser::paintEvent(event);
    if (m_report.empty()) return;
    std::ofstream(m_report) << "cpu_ns=" << Nanoseconds(CLOCK_PROCESS_CPUTIME_ID)
                            << " monotonic_ns=" << Nanoseconds(CLOCK_MONOTONIC) << "\n";
    m_report.clear();
  }

 private:
  std::string m_report;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  PageView view(argc > 2 ? argv[2] : "");
  view.resize(1024, 768);
  view.setWindowTitle(QStringLiteral("QTextBrowser"));
  QShortcut quit(QKeySequence(Qt::Key_Escape), &view);
  QObject::connect(&quit, &QShortcut::activated, &app, &QApplication::quit);
  view.setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
  view.show();
  return app.exec();
}
