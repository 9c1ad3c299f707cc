/*
 * Describes an exception, writes it to the log and asks the user whether to end the program. Each
 * throw first passes through the wrapper, which notes the object and the return address for its
 * thread. ReportException later hands the current exception to DescribeException, which compares
 * it with that note, and ReportError appends the text before it shows the box. A failed log write
 * throws, so the box is reached only after the entry was written.
 */
#include "browser/error_reports.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <typeinfo>

#include "platform/files/files.h"
#include "platform/text/codepage.h"

namespace fs = std::filesystem;

// The code address every exception of this program is thrown from, kept by
// a wrapper around the runtime's throw (the link wraps __cxa_throw). The
// guard finds it again by the exception object's address.
namespace {
// Kept per thread, so a throw elsewhere cannot replace the pair before this thread reads it. Only
// the latest throw is remembered.
thread_local void* lastThrownObject = nullptr;
thread_local void* lastThrowAddress = nullptr;
}  // namespace

extern "C" {
[[noreturn]] void __real___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*));
[[noreturn]] void __wrap___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
  lastThrownObject = object;
  lastThrowAddress = __builtin_return_address(0);
  __real___cxa_throw(object, type, destroy);
}
}

namespace {

std::mutex boxLock;
std::function<bool(const std::string&)> fatalBox;

std::string Format8Hex(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", value);
  return buffer;
}

std::string ClassName(const std::type_info& type) {
  int status = 0;
  // The demangler returns memory from malloc, hence std::free. When it fails, the mangled name is
  // used.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

void SetFatalErrorBox(std::function<bool(const std::string&)> box) {
  std::lock_guard<std::mutex> guard(boxLock);
  fatalBox = std::move(box);
}

fs::path ErrorLogPath() { return ErrorLogPathFor(platform::files::ProgramFile()); }

fs::path ErrorLogPathFor(const fs::path& programFile) {
  fs::path name = programFile.filename();
  // Replaces the last extension or adds one: both "browser.exe" and "browser" give
  // "browser.errlog".
  name.replace_extension(".errlog");
  return platform::files::TempFolder() / name;
}

std::string DescribeException(std::exception_ptr error) {
  using platform::text::Utf8ToAnsi;
  // These values also stand when error is null.
  std::string className = "unknown", address = "FFFFFFFF", message = "unknown";
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    className = ClassName(typeid(e));
    // The note counts only if it is about this very object. After a later throw on this thread, or
    // when the std::exception part does not start the object, the origin is null and the address
    // reads 00000000.
    const void* origin = lastThrownObject == static_cast<const void*>(&e) ? lastThrowAddress : nullptr;
    // Keeps the low 32 bits: 0x000055551234ABCD reads 1234ABCD.
    address = Format8Hex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(origin)));
    message = e.what();
  } catch (...) {
  }
  return Utf8ToAnsi("Исключение ") + className + Utf8ToAnsi(" по адресу 0x") + address + "\r\n\"" +
         message + "\"";
}

void ReportError(const std::string& text, const char* site) {
  std::string entry = text + "\r\n\r\n" + site;
  std::string bytes = entry + "\r\n\r\n";
  fs::path log = ErrorLogPath();
  int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "I/O error: " + log.string());
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal may interrupt the write before anything went out; the same rest is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, because close may change errno.
      int saved = errno;
      ::close(fd);
      throw std::system_error(saved, std::generic_category(), "I/O error: " + log.string());
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "I/O error: " + log.string());

  using platform::text::Utf8ToAnsi;
  std::string boxText = Utf8ToAnsi("Обнаружена фатальная ошибка.") + "\r\n\r\n" + entry + "\r\n\r\n" +
                        Utf8ToAnsi("Закрыть программу?");
  std::function<bool(const std::string&)> box;
  {
    // The box is copied under the lock and called outside it, so a box that reports another error
    // does not block on boxLock.
    std::lock_guard<std::mutex> guard(boxLock);
    box = fatalBox;
  }
  // Yes ends the process at once, without tidying up and without closing
  // the window first.
  if (box && box(boxText)) ::_exit(1);
}

void ReportException(const char* site) {
  ReportError(DescribeException(std::current_exception()), site);
}
