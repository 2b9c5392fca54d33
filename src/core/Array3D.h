#pragma once

#include <cstddef>
#include <vector>

// A dense three-dimensional array indexed A[outer][middle][inner], the innermost index running
// fastest: a top block of `outer` pointers, one middle block of outer * middle row pointers
// and one data block of outer * middle * inner elements. A[i] points to entry i * middle of
// the middle block and A[i][j] to element (i * middle + j) * inner of the data block, so
// A[0] is the middle block and A[0][0] the data block. The array owns all three blocks.
template <typename T>
class Array3D {
 public:
  Array3D() = default;
  Array3D(int inner, int middle, int outer, const T& value) {
    if (inner <= 0 || middle <= 0 || outer <= 0) return;
    inner_ = inner;
    middle_ = middle;
    data_.assign(static_cast<std::size_t>(inner) * middle * outer, value);
    Link(outer);
  }
  Array3D(const Array3D& other) : data_(other.data_), inner_(other.inner_), middle_(other.middle_) {
    Link(other.Outer());
  }
  Array3D& operator=(const Array3D& other) {
    if (this != &other) *this = Array3D(other);
    return *this;
  }
  Array3D(Array3D&&) noexcept = default;
  Array3D& operator=(Array3D&&) noexcept = default;

  T** operator[](int i) { return top_[static_cast<std::size_t>(i)]; }
  T* const* operator[](int i) const { return top_[static_cast<std::size_t>(i)]; }

  T* Data() { return data_.data(); }
  const T* Data() const { return data_.data(); }
  std::size_t Size() const { return data_.size(); }
  int Inner() const { return inner_; }
  int Middle() const { return middle_; }
  int Outer() const { return static_cast<int>(top_.size()); }
  bool Empty() const { return data_.empty(); }
  void Clear() { *this = Array3D(); }

 private:
  void Link(int outer) {
    if (data_.empty()) return;
    rows_.resize(static_cast<std::size_t>(outer) * middle_);
    top_.resize(static_cast<std::size_t>(outer));
    for (std::size_t r = 0; r < rows_.size(); ++r) rows_[r] = data_.data() + r * inner_;
    for (std::size_t i = 0; i < top_.size(); ++i) top_[i] = rows_.data() + i * middle_;
  }

  std::vector<T> data_;
  std::vector<T*> rows_;
  std::vector<T**> top_;
  int inner_ = 0;
  int middle_ = 0;
};
