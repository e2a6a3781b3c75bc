// The command-argument record and its resolution live with calculator
// memory (memory/command_arg.h), since storing and recalling through an
// argument is memory's work; the command layers keep including this name.
#pragma once

#include "memory/command_arg.h"
