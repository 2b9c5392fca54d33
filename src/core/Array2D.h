#pragma once

#include <cstddef>
#include <vector>

// A dense two-dimensional array indexed A[i][j]: a block of row pointers over one contiguous
// data block, so that the whole array can also be walked as one flat run (Data()). Row i
// begins at element i * rowLength. The array owns both blocks; moving keeps the row pointers
// valid because a moved std::vector keeps its buffer.
template <typename T>
class Array2D {
 public:
  Array2D() = default;
  Array2D(int rowLength, int rows, const T& value) {
    if (rowLength <= 0 || rows <= 0) return;
    rowLength_ = rowLength;
    data_.assign(static_cast<std::size_t>(rowLength) * static_cast<std::size_t>(rows), value);
    rowPointers_.resize(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) rowPointers_[i] = data_.data() + static_cast<std::size_t>(i) * rowLength;
  }
  Array2D(const Array2D& other) : Array2D() { CopyFrom(other); }
  Array2D& operator=(const Array2D& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  Array2D(Array2D&&) noexcept = default;
  Array2D& operator=(Array2D&&) noexcept = default;

  T* operator[](int i) { return rowPointers_[static_cast<std::size_t>(i)]; }
  const T* operator[](int i) const { return rowPointers_[static_cast<std::size_t>(i)]; }

  T* Data() { return data_.data(); }
  const T* Data() const { return data_.data(); }
  std::size_t Size() const { return data_.size(); }
  int Rows() const { return static_cast<int>(rowPointers_.size()); }
  int RowLength() const { return rowLength_; }
  bool Empty() const { return data_.empty(); }
  void Clear() {
    data_.clear();
    data_.shrink_to_fit();
    rowPointers_.clear();
    rowPointers_.shrink_to_fit();
    rowLength_ = 0;
  }

 private:
  void CopyFrom(const Array2D& other) {
    *this = Array2D(other.rowLength_, other.Rows(), T());
    data_ = other.data_;
    for (int i = 0; i < Rows(); ++i)
      rowPointers_[i] = data_.data() + static_cast<std::size_t>(i) * rowLength_;
  }

  std::vector<T> data_;
  std::vector<T*> rowPointers_;
  int rowLength_ = 0;
};
