// The front end's version text, shared by both programs.
#include "shell_version.h"

const char *shell_version_text() { return VORNAK_VERSION_TEXT; }
