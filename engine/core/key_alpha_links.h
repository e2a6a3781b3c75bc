// What the ALPHA-mode keys need from the display.
#pragma once

void alpha_show_register();                   // SHOW: ALPHA in full on the display
