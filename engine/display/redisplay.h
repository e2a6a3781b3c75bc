// The full redisplay: the message rows kept, everything else drawn again
// from engine state, then flushed.
#pragma once

void disp_redisplay();
