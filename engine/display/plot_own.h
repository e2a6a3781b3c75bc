// The plot's own write access to its record; included only by the plot
// files (plot_*.cpp) and by the state file's loader.
#pragma once

#include "display/plot.h"

inline PlotScreenState &plot_screen_own() { return plot_detail::screen; }
