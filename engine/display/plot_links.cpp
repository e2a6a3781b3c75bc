/*
 * Answers the plot menus' hooks with one fixed error, ignoring their arguments.
 */
#include "display/plot_links.h"

ErrorCode plot_show_function(int) { return E_NOT_YET_IMPLEMENTED; }
ErrorCode plot_open_varmenu(int, int) { return E_NOT_YET_IMPLEMENTED; }
ErrorCode plot_show_limit(int) { return E_NOT_YET_IMPLEMENTED; }
