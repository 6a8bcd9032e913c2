#pragma once

#include "OrmivaleCore/FileTree/PageSharing.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace ormivale {

// A growable array of plain values, used like a vector, for the columns of a file tree. A large
// column keeps its values in shared pages (see PageSharing): copying it costs no byte copies,
// and the first write into a chunk still shared copies that chunk alone. A small column lives
// in one heap block and is copied whole.
//
// Reads through a non-const column (operator[], begin, data) prepare for writing: operator[]
// makes its element's chunk writable, begin and data the whole column. Code that only reads
// should read through a const column; `writable(first, count)` prepares one range. A non-const
// `end()` prepares nothing, so that `insert(end(), …)` appends without copying shared chunks:
// write through begin(), never through end() alone.
template <typename T>
class Column {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;

    // Columns this large or larger share their pages.
    static constexpr size_t sharedBytes = 4 * PageSharing::chunkBytes;

    Column() = default;
    Column(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    explicit Column(size_t count, const T& value = T()) { assign(count, value); }
    template <std::input_iterator Iterator>
    Column(Iterator first, Iterator last) {
        assign(first, last);
    }
    Column(const std::vector<T>& values) { assign(values.begin(), values.end()); } // NOLINT: a vector converts
    Column(const Column& other) : size_(other.size_) {
        if (other.pages_) {
            pages_.emplace(*other.pages_);
            data_ = reinterpret_cast<T*>(pages_->data());
            capacity_ = pages_->capacity() / sizeof(T);
        } else if (other.capacity_ > 0) {
            // The same room, so that appends after an edit's copy rarely reallocate.
            allocateHeap(other.capacity_);
            std::memcpy(data_, other.data_, other.size_ * sizeof(T));
        }
    }
    Column(Column&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)), pages_(std::exchange(other.pages_, std::nullopt)) {}
    Column& operator=(const Column& other) {
        if (this != &other) *this = Column(other);
        return *this;
    }
    Column& operator=(Column&& other) noexcept {
        if (this != &other) {
            freeStorage();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
            pages_ = std::exchange(other.pages_, std::nullopt);
        }
        return *this;
    }
    Column& operator=(std::initializer_list<T> values) {
        assign(values.begin(), values.end());
        return *this;
    }
    Column& operator=(const std::vector<T>& values) {
        assign(values.begin(), values.end());
        return *this;
    }
    ~Column() { freeStorage(); }

    // --- Reading ---

    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    const T* data() const { return data_; }
    const T& operator[](size_t index) const { return data_[index]; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    const T* cbegin() const { return data_; }
    const T* cend() const { return data_ + size_; }
    const T& front() const { return data_[0]; }
    const T& back() const { return data_[size_ - 1]; }
    // Whether the values sit in shared pages, not in a heap block.
    bool sharesPages() const { return pages_.has_value(); }

    // --- Writing ---

    T* data() {
        makeWritable(0, size_);
        return data_;
    }
    T& operator[](size_t index) {
        if (pages_ && !pages_->isWritable(index * sizeof(T))) makeWritable(index, index + 1);
        return data_[index];
    }
    T* begin() { return data(); }
    T* end() { return data_ + size_; }
    T& front() { return (*this)[0]; }
    T& back() { return (*this)[size_ - 1]; }
    // Elements [first, first + count), ready to be written.
    std::span<T> writable(size_t first, size_t count) {
        makeWritable(first, first + count);
        return std::span<T>(data_ + first, count);
    }

    // `count` new elements at the end, not initialized, ready to be written.
    std::span<T> extend(size_t count) {
        const size_t first = size_;
        reserve(size_ + count);
        makeWritable(first, first + count);
        size_ += count;
        return std::span<T>(data_ + first, count);
    }
    // Makes the pages of elements [first, first + count) in one call, ahead of writing them
    // all, instead of one fault per page.
    void populate(size_t first, size_t count) {
        if (pages_) pages_->populate(first * sizeof(T), (first + count) * sizeof(T));
    }
    void reserve(size_t count) {
        if (count > capacity_) reallocate(count);
    }
    void resize(size_t count, const T& value = T()) {
        if (count > size_) {
            reserve(count);
            makeWritable(size_, count);
            std::fill(data_ + size_, data_ + count, value);
        }
        size_ = count;
    }
    void clear() { size_ = 0; }
    void push_back(const T& value) {
        if (size_ == capacity_) grow(size_ + 1);
        if (pages_ && !pages_->isWritable(size_ * sizeof(T))) makeWritable(size_, size_ + 1);
        data_[size_++] = value;
    }
    template <typename... Arguments>
    T& emplace_back(Arguments&&... arguments) {
        push_back(T(std::forward<Arguments>(arguments)...));
        return data_[size_ - 1];
    }
    void pop_back() { --size_; }
    template <std::input_iterator Iterator>
    T* insert(const T* position, Iterator first, Iterator last) {
        const size_t at = static_cast<size_t>(position - data_);
        if constexpr (std::forward_iterator<Iterator>) {
            const auto count = static_cast<size_t>(std::distance(first, last));
            openGap(at, count);
            std::copy(first, last, data_ + at);
        } else {
            const std::vector<T> values(first, last);
            return insert(position, values.begin(), values.end());
        }
        return data_ + at;
    }
    T* insert(const T* position, size_t count, const T& value) {
        const size_t at = static_cast<size_t>(position - data_);
        openGap(at, count);
        std::fill(data_ + at, data_ + at + count, value);
        return data_ + at;
    }
    T* insert(const T* position, const T& value) { return insert(position, size_t{1}, value); }
    template <std::input_iterator Iterator>
    void append(Iterator first, Iterator last) {
        insert(data_ + size_, first, last);
    }
    template <std::input_iterator Iterator>
    void assign(Iterator first, Iterator last) {
        clear();
        insert(data_, first, last);
    }
    void assign(size_t count, const T& value) {
        clear();
        resize(count, value);
    }
    void shrink_to_fit() {
        if (size_ == capacity_) return;
        if (size_ == 0) {
            freeStorage();
            return;
        }
        if (pages_ && size_ * sizeof(T) >= sharedBytes) {
            pages_->shrink(size_ * sizeof(T));
            capacity_ = pages_->capacity() / sizeof(T);
            return;
        }
        reallocate(size_);
    }
    void swap(Column& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(pages_, other.pages_);
    }

    friend bool operator==(const Column& a, const Column& b) {
        return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const Column& a, const std::vector<T>& b) {
        return a.size_ == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    void makeWritable(size_t first, size_t end) {
        if (pages_ && first < end) pages_->makeWritable(first * sizeof(T), end * sizeof(T));
    }
    void openGap(size_t at, size_t count) {
        if (count == 0) return;
        if (size_ + count > capacity_) grow(size_ + count);
        makeWritable(at, size_ + count);
        std::memmove(data_ + at + count, data_ + at, (size_ - at) * sizeof(T));
        size_ += count;
    }
    void grow(size_t needed) { reallocate(std::max(needed, capacity_ + capacity_ / 2 + 1)); }
    void allocateHeap(size_t count) {
        data_ = static_cast<T*>(std::malloc(std::max<size_t>(count, 1) * sizeof(T)));
        if (!data_) throw std::bad_alloc();
        capacity_ = count;
    }
    void reallocate(size_t count) {
        const size_t bytes = count * sizeof(T);
        if (pages_) {
            if (bytes >= sharedBytes) {
                pages_->grow(bytes);
                data_ = reinterpret_cast<T*>(pages_->data());
                capacity_ = pages_->capacity() / sizeof(T);
                return;
            }
        } else if (bytes < sharedBytes) {
            T* old = data_;
            allocateHeap(count);
            if (old) {
                std::memcpy(data_, old, size_ * sizeof(T));
                std::free(old);
            }
            return;
        }
        // Between a heap block and shared pages: the values move once.
        Column moved;
        if (bytes >= sharedBytes) {
            moved.pages_.emplace(bytes);
            moved.data_ = reinterpret_cast<T*>(moved.pages_->data());
            moved.capacity_ = moved.pages_->capacity() / sizeof(T);
        } else {
            moved.allocateHeap(count);
        }
        if (size_ > 0) std::memcpy(moved.data_, data_, size_ * sizeof(T));
        moved.size_ = size_;
        swap(moved);
    }
    void freeStorage() {
        if (!pages_ && data_) std::free(data_);
        pages_.reset();
        data_ = nullptr;
        size_ = 0;
        capacity_ = 0;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    std::optional<PageSharing> pages_;
};

} // namespace ormivale
