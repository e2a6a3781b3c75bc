// The skin loader's picture decoder: the GIF decoder reading the open skin
// file and delivering its rows to the skin image callbacks.
#pragma once

// Matches SkinPictureDecoder (skin_layout.h); the loader uses it unless a
// test installs another with skin_set_picture_decoder.
int skin_decode_gif_picture(int extra_rows, int zone_top, int zone_bottom);
