#pragma once
// An iterator over a container that gives its entries by position: it holds the container
// and an index, and each step asks the container for the entry at that index.

#include <cstddef>
#include <iterator>

namespace norvique {

template <class Container, class Reference, class Category = std::forward_iterator_tag>
class PositionIterator {
public:
    using iterator_category = Category;
    using value_type = Reference;
    using difference_type = std::ptrdiff_t;
    using reference = Reference;
    using pointer = void;

    PositionIterator() = default;
    PositionIterator(const Container* container, std::size_t i) : container_(container), i_(i) {}
    Reference operator*() const { return (*container_)[i_]; }
    PositionIterator& operator++() {
        ++i_;
        return *this;
    }
    PositionIterator operator++(int) {
        PositionIterator before = *this;
        ++i_;
        return before;
    }
    bool operator==(const PositionIterator& other) const { return i_ == other.i_; }

private:
    const Container* container_ = nullptr;
    std::size_t i_ = 0;
};

} // namespace norvique
