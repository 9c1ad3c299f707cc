#pragma once
// One pointer that holds either a plain pointer to a `Plain` the holder does
// not own, or a `Record` it owns: most objects need only the plain pointer,
// and the few that need more keep it in the record. The low bit of the
// address tells which (both are at least 2-byte aligned).

#include <cstdint>
#include <memory>
#include <utility>

template <class Plain, class Record>
class TPointerOrRecord {
 public:
  TPointerOrRecord() = default;
  TPointerOrRecord(const TPointerOrRecord&) = delete;
  TPointerOrRecord& operator=(const TPointerOrRecord&) = delete;
  ~TPointerOrRecord() { delete GetRecord(); }

  // None when it holds the other kind.
  Plain* GetPlain() const { return bits_ & kRecordBit ? nullptr : reinterpret_cast<Plain*>(bits_); }
  Record* GetRecord() const { return bits_ & kRecordBit ? reinterpret_cast<Record*>(bits_ & ~kRecordBit) : nullptr; }

  // Each frees the record held before.
  void SetPlain(Plain* plain) {
    delete GetRecord();
    bits_ = reinterpret_cast<std::uintptr_t>(plain);
  }
  void SetRecord(std::unique_ptr<Record> record) {
    delete GetRecord();
    bits_ = record ? reinterpret_cast<std::uintptr_t>(record.release()) | kRecordBit : 0;
  }

 private:
  static constexpr std::uintptr_t kRecordBit = 1;
  std::uintptr_t bits_ = 0;
};
