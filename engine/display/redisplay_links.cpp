// Held here until the key handling and the run loop own these; see
// redisplay_links.h.
#include "display/redisplay_links.h"

char prgm_alpha_text[15];
int prgm_alpha_length = 0;
char input_prompt_text[22];
int input_prompt_len = 0;
