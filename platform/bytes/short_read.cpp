/*
 * Words a short read and passes it to the trace or into the default exception.
 */
#include "platform/bytes/byte_reader.h"

#include <string>

#include "platform/diag/trace.h"

namespace platform::bytes {

std::string ShortRead::What() const {
  return std::to_string(wanted) + " bytes wanted at offset " + std::to_string(offset) + ", " + std::to_string(left) +
         " left";
}

std::string ShortRead::Describe() const {
  return What() + " at " + where.file_name() + ":" + std::to_string(where.line()) + " (" + where.function_name() + ")";
}

void TraceShortRead(const ShortRead& shortRead) {
  // Asking first spares building the text when tracing is off. The location travels separately, so
  // What() is enough.
  if (platform::diag::TraceEnabled()) platform::diag::Trace("short read: " + shortRead.What(), shortRead.where);
}

// The exception keeps a copy because the ShortRead is a local variable of BoundedReader::Fail.
EShortRead::EShortRead(const ShortRead& shortRead)
    : std::runtime_error("short read: " + shortRead.Describe()), detail_(shortRead) {}

void ThrowShortRead::Raise(const ShortRead& shortRead) { throw EShortRead(shortRead); }

}  // namespace platform::bytes
