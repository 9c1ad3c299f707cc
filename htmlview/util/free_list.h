#pragma once
// An owning list: destroying it, or FreeAll, frees every item first to last.
// Taking one item out (Extract) hands its ownership to the caller.
// `Storage` holds the owning pointers: a vector, or a list that keeps its
// first item inside itself for lists that mostly hold one (a cell's sections).

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

template <class T, class Storage = std::vector<std::unique_ptr<T>>>
class TFreeList {
 public:
  TFreeList() = default;
  TFreeList(const TFreeList&) = delete;
  TFreeList& operator=(const TFreeList&) = delete;
  virtual ~TFreeList() { FreeAll(); }

  T* Add(std::unique_ptr<T> item) {
    items_.push_back(std::move(item));
    return items_.back().get();
  }
  T* Insert(std::size_t index, std::unique_ptr<T> item) {
    auto it = items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    return it->get();
  }
  // Removes one item and gives it to the caller.
  std::unique_ptr<T> Extract(std::size_t index) {
    std::unique_ptr<T> item = std::move(items_[index]);
    if constexpr (requires(Storage& s) { s.erase(index); })
      items_.erase(index);
    else
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return item;
  }
  // Gives back the room that no item uses (a list that is complete).
  void ShrinkToFit() { items_.shrink_to_fit(); }
  // Frees every item, first to last, and empties the list.
  void FreeAll() {
    for (auto& item : items_) item.reset();
    items_.clear();
  }

  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  T* operator[](std::size_t index) const { return items_[index].get(); }
  T* Items(std::size_t index) const { return items_[index].get(); }
  T* Last() const { return items_.empty() ? nullptr : items_.back().get(); }
  int IndexOf(const T* item) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  // The items as plain pointers, first to last, for range-for loops.
  class PointerRange {
   public:
    using Base = decltype(std::declval<const Storage&>().begin());
    class iterator {
     public:
      explicit iterator(Base at) : at_(at) {}
      T* operator*() const { return at_->get(); }
      iterator& operator++() {
        ++at_;
        return *this;
      }
      bool operator==(const iterator& other) const { return at_ == other.at_; }

     private:
      Base at_;
    };
    PointerRange(Base first, Base last) : first_(first), last_(last) {}
    iterator begin() const { return iterator(first_); }
    iterator end() const { return iterator(last_); }

   private:
    Base first_, last_;
  };
  PointerRange Pointers() const { return PointerRange(items_.begin(), items_.end()); }

 private:
  Storage items_;
};
