#include "core/entry.h"

namespace entry_detail {
NumberEntry number;
}
bool auto_repeat_enabled = true;
