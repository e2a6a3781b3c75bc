// The calculator window's content size: always in the skin's proportions
// and within bounds, whether it comes from the settings record or from the
// user dragging the window's edge.
#pragma once

constexpr int WINDOW_SIZE_MIN = 160;    // either side
constexpr int WINDOW_SIZE_MAX = 8192;   // either side: a bigger window cannot be painted

struct WindowSize {
    int width;
    int height;
};

// The size for a stored width and height (0 or less: none stored, the
// skin's own size), brought into the bounds and the skin's proportions; the
// width leads.
WindowSize window_size_from_record(int width, int height, int skin_width, int skin_height);

// After a resize from `before` to `after`: the size with the skin's
// proportions, following the side that moved more, within the bounds.
WindowSize window_size_keep_proportions(WindowSize before, WindowSize after, int skin_width, int skin_height);
