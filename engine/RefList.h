#pragma once
// Lists of references that keep their first few inside themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>

#include "engine/Ref.h"

namespace keyhole {

/// A list of references to T: the type of a component's reference-list fields. Up to
/// kInline references live in the list object itself, which with its pointer and counts is
/// one cache line; a tick reading a short list (a fuse box's three slots) reads them from
/// beside the component's other fields instead of following a pointer to an allocation of
/// their own. Longer lists move to the heap, as a std::vector does. The interface is the part
/// of std::vector's that the engine and its components use.
template <class T>
class RefList {
public:
    using value_type = Ref<T>;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = Ref<T>&;
    using const_reference = const Ref<T>&;
    using iterator = Ref<T>*;
    using const_iterator = const Ref<T>*;
    static constexpr size_t kInline = 3;

    RefList() = default;
    RefList(std::initializer_list<Ref<T>> refs) { assign(refs.begin(), refs.end()); }
    template <std::forward_iterator It>
    RefList(It first, It last) {
        assign(first, last);
    }
    RefList(const RefList& other) { assign(other.begin(), other.end()); }
    RefList(RefList&& other) noexcept { TakeFrom(other); }
    RefList& operator=(const RefList& other) {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    RefList& operator=(RefList&& other) noexcept {
        if (this != &other) {
            Release();
            TakeFrom(other);
        }
        return *this;
    }
    RefList& operator=(std::initializer_list<Ref<T>> refs) {
        assign(refs.begin(), refs.end());
        return *this;
    }
    ~RefList() { Release(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return capacity_; }
    Ref<T>* data() { return data_; }
    const Ref<T>* data() const { return data_; }
    iterator begin() { return data_; }
    iterator end() { return data_ + size_; }
    const_iterator begin() const { return data_; }
    const_iterator end() const { return data_ + size_; }
    const_iterator cbegin() const { return data_; }
    const_iterator cend() const { return data_ + size_; }
    Ref<T>& operator[](size_t i) { return data_[i]; }
    const Ref<T>& operator[](size_t i) const { return data_[i]; }
    Ref<T>& at(size_t i) {
        if (i >= size_)
            throw std::out_of_range("reference list index out of range");
        return data_[i];
    }
    const Ref<T>& at(size_t i) const { return const_cast<RefList*>(this)->at(i); }
    Ref<T>& front() { return data_[0]; }
    const Ref<T>& front() const { return data_[0]; }
    Ref<T>& back() { return data_[size_ - 1]; }
    const Ref<T>& back() const { return data_[size_ - 1]; }

    void reserve(size_t n) {
        if (n > capacity_)
            Reallocate(n);
    }
    /// New entries are empty references.
    void resize(size_t n) {
        reserve(n);
        std::fill(data_ + std::min<size_t>(n, size_), data_ + n, Ref<T>());
        size_ = static_cast<uint32_t>(n);
    }
    void clear() { size_ = 0; }
    void push_back(const Ref<T>& ref) {
        const Ref<T> copy = ref;  // `ref` may be one of ours, moved by the growth
        if (size_ == capacity_)
            Reallocate(Grown(size_ + 1));
        data_[size_++] = copy;
    }
    template <class... A>
    Ref<T>& emplace_back(A&&... args) {
        push_back(Ref<T>(std::forward<A>(args)...));
        return back();
    }
    void pop_back() { --size_; }
    iterator insert(const_iterator pos, const Ref<T>& ref) {
        const size_t at = static_cast<size_t>(pos - data_);
        push_back(ref);
        std::rotate(data_ + at, data_ + size_ - 1, data_ + size_);
        return data_ + at;
    }
    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        Ref<T>* from = data_ + (first - data_);
        Ref<T>* to = data_ + (last - data_);
        std::copy(to, end(), from);
        size_ -= static_cast<uint32_t>(to - from);
        return from;
    }
    template <std::forward_iterator It>
    void assign(It first, It last) {
        const auto n = static_cast<size_t>(std::distance(first, last));
        if (n > capacity_) {
            // A heap block of its own, filled before the old storage goes: the range may lie in it.
            if (n > kMax)
                throw std::length_error("reference list too long");
            Ref<T>* heap = new Ref<T>[n];
            for (size_t i = 0; first != last; ++first, ++i)
                heap[i] = Ref<T>(*first);
            Release();
            data_ = heap;
            capacity_ = static_cast<uint32_t>(n);
            size_ = static_cast<uint32_t>(n);
            return;
        }
        size_t i = 0;
        for (; first != last; ++first, ++i)
            data_[i] = Ref<T>(*first);
        size_ = static_cast<uint32_t>(n);
    }

    friend bool operator==(const RefList& a, const RefList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr size_t kMax = std::numeric_limits<uint32_t>::max();

    size_t Grown(size_t needed) const {
        if (needed > kMax)
            throw std::length_error("reference list too long");
        return std::max(needed, std::min<size_t>(kMax, size_t{capacity_} * 2));
    }
    void Reallocate(size_t n) {
        if (n > kMax)
            throw std::length_error("reference list too long");
        Ref<T>* heap = new Ref<T>[n];
        std::copy(data_, data_ + size_, heap);
        if (data_ != inline_)
            delete[] data_;
        data_ = heap;
        capacity_ = static_cast<uint32_t>(n);
    }
    void Release() {
        if (data_ != inline_)
            delete[] data_;
        data_ = inline_;
        capacity_ = kInline;
        size_ = 0;
    }
    void TakeFrom(RefList& other) {
        if (other.data_ == other.inline_) {
            // The whole inline array: a list there holds at most kInline references.
            std::copy(std::begin(other.inline_), std::end(other.inline_), inline_);
            data_ = inline_;
            capacity_ = kInline;
        } else {
            data_ = other.data_;
            capacity_ = other.capacity_;
            other.data_ = other.inline_;
            other.capacity_ = kInline;
        }
        size_ = other.size_;
        other.size_ = 0;
    }

    Ref<T>* data_ = inline_;
    uint32_t size_ = 0;
    uint32_t capacity_ = kInline;
    Ref<T> inline_[kInline];
};

}  // namespace keyhole
