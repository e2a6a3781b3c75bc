// What the ALPHA-mode keys need from the display.  key_alpha_links.cpp
// holds a stand-in until the display provides it.
#pragma once

void alpha_show_register();                   // SHOW: ALPHA in full on the display
