// Stand-in for the editor's view (see disp_editor_view.h).
#include "display/disp_editor_view.h"

bool disp_draw_editor_view(int, int, bool) { return false; }
