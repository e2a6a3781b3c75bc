#include "window_size.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

int clamp_side(int64_t v) {
    return static_cast<int>(v < WINDOW_SIZE_MIN ? WINDOW_SIZE_MIN : v > WINDOW_SIZE_MAX ? WINDOW_SIZE_MAX : v);
}

int64_t scaled(int64_t v, int numerator, int denominator) {
    return static_cast<int64_t>(std::llround(static_cast<double>(v) * numerator / denominator));
}

// The size of the given width, or of the given height, in the proportions
// sw:sh, brought into bounds: a side pushed past a bound pulls the other one
// with it, and the upper bound wins when both cannot hold.
WindowSize fit(int64_t width, int64_t height, bool width_leads, int sw, int sh) {
    if (width_leads) height = scaled(width, sh, sw);
    else width = scaled(height, sw, sh);
    auto by_width = [&](int64_t w) {
        width = w;
        height = scaled(w, sh, sw);
    };
    auto by_height = [&](int64_t h) {
        height = h;
        width = scaled(h, sw, sh);
    };
    if (width < WINDOW_SIZE_MIN) by_width(WINDOW_SIZE_MIN);
    if (height < WINDOW_SIZE_MIN) by_height(WINDOW_SIZE_MIN);
    if (width > WINDOW_SIZE_MAX) by_width(WINDOW_SIZE_MAX);
    if (height > WINDOW_SIZE_MAX) by_height(WINDOW_SIZE_MAX);
    return {clamp_side(width), clamp_side(height)};
}

}  // namespace

WindowSize window_size_from_record(int width, int height, int skin_width, int skin_height) {
    if (skin_width < 1 || skin_height < 1) return {clamp_side(width), clamp_side(height)};
    if (width <= 0 || height <= 0) return fit(skin_width, skin_height, true, skin_width, skin_height);
    return fit(width, height, true, skin_width, skin_height);
}

WindowSize window_size_keep_proportions(WindowSize before, WindowSize after, int skin_width, int skin_height) {
    if (skin_width < 1 || skin_height < 1) return {clamp_side(after.width), clamp_side(after.height)};
    // Compare the two moves in proportion to the skin's sides.
    const int64_t dw = std::llabs(static_cast<int64_t>(after.width) - before.width) * skin_height;
    const int64_t dh = std::llabs(static_cast<int64_t>(after.height) - before.height) * skin_width;
    return fit(after.width, after.height, dw >= dh, skin_width, skin_height);
}
