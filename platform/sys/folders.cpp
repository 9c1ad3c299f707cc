/*
 * Answers Windows-style folder queries with fixed Unix paths, the file layer's temporary folder
 * and Qt's documents location.
 */
#include "platform/sys/folders.h"

#include <QStandardPaths>
#include <QString>

#include "platform/files/files.h"

namespace fs = std::filesystem;

namespace platform::sys {

fs::path WindowsFolder() { return "/usr"; }

fs::path SystemFolder() { return "/usr/bin"; }

fs::path TemporaryFolder() { return files::TempFolder(); }

fs::path DocumentsFolder() {
  // Qt gives an empty string when it cannot determine the location.
  QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return fs::path(path.toStdString());
}

}  // namespace platform::sys
