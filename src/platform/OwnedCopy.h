// Owning pointers and lists whose copy assignment copies the values of the
// owned objects into the ones already there, so that a class holding them
// stays copy-assignable: a private copy of a whole object tree can be brought
// up to date by plain assignment, reusing every object and buffer it already
// has (no allocation once the shapes agree).
//
// The owned type T needs a copy assignment and a constructor callable with no
// arguments (used when the target has fewer objects than the source). Objects
// created that way know nothing of their surroundings (a model object then
// has no owner); whoever copies a tree sets that afterwards.
//
// Otherwise both behave exactly like std::unique_ptr<T> and
// std::vector<std::unique_ptr<T>>.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace sm {

template <class T>
class TOwnedPtr : public std::unique_ptr<T> {
  using Base = std::unique_ptr<T>;

 public:
  TOwnedPtr() = default;
  TOwnedPtr(Base&& p) noexcept : Base(std::move(p)) {}  // NOLINT: like unique_ptr
  TOwnedPtr(TOwnedPtr&&) noexcept = default;
  TOwnedPtr& operator=(TOwnedPtr&&) noexcept = default;
  TOwnedPtr& operator=(Base&& p) noexcept {
    Base::operator=(std::move(p));
    return *this;
  }
  TOwnedPtr& operator=(std::nullptr_t) noexcept {
    Base::reset();
    return *this;
  }
  TOwnedPtr(const TOwnedPtr&) = delete;
  // Copies the values of o's object into this one's; null when o is null.
  TOwnedPtr& operator=(const TOwnedPtr& o) {
    if (this == &o) return *this;
    if (!o) {
      Base::reset();
    } else {
      if (!*this) Base::operator=(std::make_unique<T>());
      **this = *o;
    }
    return *this;
  }
};

template <class T>
class TOwnedList : public std::vector<std::unique_ptr<T>> {
  using Base = std::vector<std::unique_ptr<T>>;

 public:
  TOwnedList() = default;
  TOwnedList(TOwnedList&&) noexcept = default;
  TOwnedList& operator=(TOwnedList&&) noexcept = default;
  TOwnedList(const TOwnedList&) = delete;
  // As many objects as o, each with the values of o's object at its place
  // (null where o has null).
  TOwnedList& operator=(const TOwnedList& o) {
    if (this == &o) return *this;
    CopyOwned(static_cast<Base&>(*this), static_cast<const Base&>(o), [] { return std::make_unique<T>(); });
    return *this;
  }

  // The copy of TOwnedList for any list of owned objects; `make` creates a
  // missing object.
  template <class Make>
  static void CopyOwned(Base& to, const Base& from, Make&& make) {
    if (to.size() > from.size()) to.resize(from.size());
    while (to.size() < from.size()) to.push_back(nullptr);
    for (std::size_t n = 0; n < from.size(); ++n) {
      if (!from[n]) {
        to[n].reset();
        continue;
      }
      if (!to[n]) to[n] = make();
      *to[n] = *from[n];
    }
  }
};

}  // namespace sm
