// Equipment held per face of the strand (small radius, large radius, narrow
// side): three owning lists whose common capacity grows in steps of 10.
// Positions are 0-based; any face or position outside the lists is ignored on
// write and gives nullptr / 0 on read.
#pragma once

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/UoInit.h"
#include "core/UoTypes.h"
#include "platform/OwnedCopy.h"

namespace sm {

template <class T>
class TFaceLists {
 public:
  using List = std::vector<std::unique_ptr<T>>;

  explicit TFaceLists(TInitData* owner) : owner_(owner) { Reserve(0); }
  TFaceLists(const TFaceLists&) = delete;
  // Copies the items of o into this one's (a private copy of the model brought
  // up to date): as many items per face as o has, new ones created with this
  // list's owner; the owner stays.
  TFaceLists& operator=(const TFaceLists& o) {
    if (this == &o) return *this;
    Reserve(o.lenOfRow_);
    lenOfRow_ = o.lenOfRow_;
    for (std::size_t f = 0; f < faces_.size(); ++f)
      TOwnedList<T>::CopyOwned(faces_[f], o.faces_[f], [this] { return std::make_unique<T>(owner_); });
    return *this;
  }

  static bool ValidSide(TSideType side) {
    const int s = static_cast<int>(side);
    return s >= 0 && s <= 2;
  }

  int LenOfRow() const { return lenOfRow_; }

  // Appends a new item to the face and returns it.
  T* Add(TSideType side) {
    if (!ValidSide(side)) return nullptr;
    auto& face = Face(side);
    Reserve(static_cast<int>(face.size()) + 1);
    face.push_back(std::make_unique<T>(owner_));
    return face.back().get();
  }

  void Clear(TSideType side) {
    if (ValidSide(side)) Face(side).clear();
  }

  // Removes item nc and moves the following ones down.
  void Delete(int nc, TSideType side) {
    if (!ValidSide(side)) return;
    auto& face = Face(side);
    if (nc < 0 || nc >= static_cast<int>(face.size())) return;
    face.erase(face.begin() + nc);
  }

  int Count(TSideType side) const {
    return ValidSide(side) ? static_cast<int>(faces_[static_cast<size_t>(side)].size()) : 0;
  }

  // Keeps items 0 .. n-1 (creating new ones where there were none) and
  // removes the rest.
  // More than limits::RowsPerFace items are refused (std::length_error):
  // readers check the count first and say so.
  void SetCount(TSideType side, int n) {
    if (!ValidSide(side)) return;
    if (n < 0) n = 0;
    if (n > limits::RowsPerFace) throw std::length_error("more items on one face than the model allows");
    auto& face = Face(side);
    Reserve(n);
    if (n < static_cast<int>(face.size())) face.resize(static_cast<size_t>(n));
    while (static_cast<int>(face.size()) < n) face.push_back(std::make_unique<T>(owner_));
  }

  T* Get(int index, TSideType side) const {
    if (!ValidSide(side)) return nullptr;
    const auto& face = faces_[static_cast<size_t>(side)];
    if (index < 0 || index >= static_cast<int>(face.size())) return nullptr;
    return face[static_cast<size_t>(index)].get();
  }

  // The list of a valid face.
  List& Face(TSideType side) { return faces_[static_cast<size_t>(side)]; }

 private:
  void Reserve(int count) {
    while (count > lenOfRow_) lenOfRow_ += 10;
    for (auto& face : faces_) face.reserve(static_cast<size_t>(lenOfRow_) + 1);
  }

  TInitData* owner_;
  int lenOfRow_ = 10;
  std::array<List, 3> faces_;
};

}  // namespace sm
