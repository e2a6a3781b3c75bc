#pragma once

#define VORNAK_VERSION_TEXT "0.1.0"

const char *shell_version_text();
