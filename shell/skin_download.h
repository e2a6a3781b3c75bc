// Fetching a skin from a web page of skins, and deleting user skins,
// without a toolkit: which addresses name a skin, what its files are called
// once decoded, and installing the two downloaded files.
#pragma once

#include <cstdint>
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
// Each downloaded file's bound: a skin is a few hundred KB, and a server
// must not be able to fill the memory or the disk.
constexpr int64_t SKIN_DOWNLOAD_MAX_BYTES = int64_t(16) << 20;
// A transfer that brings no byte for this long is given up.
constexpr int SKIN_DOWNLOAD_STALL_MS = 20000;

// How one of the two downloads ended.
enum SkinFetchStatus {
    SKIN_FETCH_DONE,        // the whole body is in its temporary file
    SKIN_FETCH_CANCELLED,   // the window was closed
    SKIN_FETCH_TOO_LARGE,   // the body is longer than the bound
    SKIN_FETCH_STALLED,     // nothing arrived for the stall time
    SKIN_FETCH_REFUSED,     // the server answered with a status other than 2xx
    SKIN_FETCH_NETWORK,     // the connection failed
    SKIN_FETCH_WRITE,       // the temporary file could not be written
};
struct SkinFetchResult {
    SkinFetchStatus status = SKIN_FETCH_CANCELLED;
    int http_status = 0;   // SKIN_FETCH_REFUSED: the server's status code
    std::string detail;    // SKIN_FETCH_NETWORK: the toolkit's words for it
};

// One temporary file (index 0 the picture, 1 the layout), written from the
// stream as the data arrives.  Removed unless finish() succeeded.
class SkinTempFile {
public:
    SkinTempFile() = default;
    ~SkinTempFile() { discard(); }
    SkinTempFile(const SkinTempFile &) = delete;
    SkinTempFile &operator=(const SkinTempFile &) = delete;
    // Creates (or empties) the file; false when it cannot be made.
    bool open(const std::string &folder, int index);
    // SKIN_FETCH_DONE when the bytes were written; SKIN_FETCH_TOO_LARGE
    // when they would take the file past max_bytes, SKIN_FETCH_WRITE when
    // the disk refused them (nothing more should be appended either way).
    SkinFetchStatus append(const char *data, size_t size, int64_t max_bytes = SKIN_DOWNLOAD_MAX_BYTES);
    // Everything on the disk and the file closed; false (and the file
    // removed) when that failed.
    bool finish();
    void discard();   // closes and removes an unfinished file
    int64_t size() const { return written; }

private:
    int fd = -1;
    std::string path;
    int64_t written = 0;
};

// Writes one downloaded file whole as its temporary file; false when any
// of it could not be written.
bool skin_download_write_temp(const std::string &folder, int index, const char *data, size_t size);

// Temporary files left by a run that ended during a download.
void skin_download_remove_leftovers(const std::string &folder);

// Whether the file holds a picture the skin loader can decode.
bool skin_download_picture_decodes(const std::string &path);

struct SkinInstallOutcome {
    bool installed;
    std::string message;   // "Skin Loaded", or "Loading Skin Failed: " and why
};
// Both downloads have ended: with both done, a picture that decodes and a
// usable name, the temporary files become "<name>.gif" and "<name>.layout",
// replacing older ones; otherwise both are removed.
SkinInstallOutcome skin_download_finish(const std::string &folder, const std::string &encoded_name,
                                        const SkinFetchResult &picture, const SkinFetchResult &layout);

// Removes the user skins' two files (the support folder's only; built-in
// skins are never touched).
void skin_delete_user_skins(const std::vector<std::string> &names);
