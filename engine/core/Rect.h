#pragma once

#include <cstdint>

namespace vyk {

// Upper-left corner (x1, y1) and lower-right corner (x2, y2). Integer rectangles of the video
// driver treat x2 and y2 as exclusive, so getWidth() is the pixel count.
template <typename T>
struct rect {
    T x1{};
    T y1{};
    T x2{};
    T y2{};

    constexpr rect() = default;
    constexpr rect(T left, T top, T right, T bottom) : x1(left), y1(top), x2(right), y2(bottom) {}

    // {x, y, x + width, y + height}. Both arguments only need members x and y of type T;
    // list-initialisation rejects silent float-to-int narrowing.
    template <typename Position, typename Size>
    static constexpr rect fromPositionAndSize(const Position& position, const Size& size) {
        return rect{position.x, position.y, position.x + size.x, position.y + size.y};
    }

    constexpr T getWidth() const { return x2 - x1; }
    constexpr T getHeight() const { return y2 - y1; }

    constexpr bool operator==(const rect& other) const = default;
};

using recti = rect<int32_t>;
using rectf = rect<float>;

}  // namespace vyk
