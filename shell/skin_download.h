// Fetching a skin from a web page of skins, and deleting user skins,
// without a toolkit: which addresses name a skin, what its files are called
// once decoded, and installing the two downloaded files.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A skin's two addresses and its name, from the address of either file.
struct SkinUrlPair {
    std::string gif;      // the picture: the path ends in ".gif"
    std::string layout;   // the layout: the path ends in ".layout"
    std::string name;     // the picture's last path component without ".gif", still percent-encoded
};
// None unless the address is http or https and its path (not its query)
// ends in ".gif" or ".layout" (in that case).
std::optional<SkinUrlPair> skin_url_pair(const std::string &url);

// The file name a percent-encoded skin name stands for; none when it does
// not decode, or decodes to something that cannot be a file of its own in
// the support folder (empty, ".", "..", with "/", "\" or NUL, too long).
std::optional<std::string> skin_download_file_name(const std::string &encoded);

// The two temporary files a download writes into the support folder.
constexpr const char *SKIN_TEMP_GIF = "_temp_gif_";
constexpr const char *SKIN_TEMP_LAYOUT = "_temp_layout_";
// Writes one downloaded file (index 0 the picture, 1 the layout) as its
// temporary file; false when any of it could not be written.
bool skin_download_write_temp(const std::string &folder, int index, const char *data, size_t size);

enum SkinInstallResult { SKIN_INSTALLED, SKIN_INSTALL_FAILED };
// Both downloads have ended: with both succeeded, a picture that is a GIF
// and a usable name, the temporary files become "<name>.gif" and
// "<name>.layout", replacing older ones; otherwise both are removed.
SkinInstallResult skin_download_finish(const std::string &folder, const std::string &encoded_name, bool picture_ok,
                                       bool layout_ok);

// Removes the user skins' two files (the support folder's only; built-in
// skins are never touched).
void skin_delete_user_skins(const std::vector<std::string> &names);
