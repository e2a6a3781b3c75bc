/*
 * Turns the address of a skin's picture or layout into the addresses of both files, keeps the
 * fetched bodies under fixed temporary names, and installs them as a pair. skin_url_pair gives the
 * addresses and the still encoded name. A SkinTempFile is opened for each index (0 the picture, 1
 * the layout), appended to and finished, which leaves the file in place. skin_download_finish
 * finds those files again through the same temp_path, so it needs both to be finished first; it
 * then renames them to the decoded name or removes them.
 */
#include "skin_download.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "gif_decoder.h"
#include "skin_paths.h"

namespace {

struct UrlParts {
    std::string head;   // scheme, "://", authority
    std::string path;
    std::string tail;   // "?query" and "#fragment"
};

std::optional<UrlParts> split_url(const std::string &url) {
    size_t colon = url.find("://");
    if (colon == std::string::npos) return std::nullopt;
    std::string scheme = url.substr(0, colon);
    // Only the web: another scheme would "download" local files or hand the
    // address to some other program.
    if (strcasecmp(scheme.c_str(), "http") != 0 && strcasecmp(scheme.c_str(), "https") != 0) return std::nullopt;
    // The search starts after "://", so the slashes of the scheme are not taken for the start of
    // the path.
    size_t path_start = url.find_first_of("/?#", colon + 3);
    if (path_start == std::string::npos || url[path_start] != '/') return std::nullopt;
    if (path_start == colon + 3) return std::nullopt;   // no host
    size_t path_end = url.find_first_of("?#", path_start);
    if (path_end == std::string::npos) path_end = url.size();
    return UrlParts{url.substr(0, path_start), url.substr(path_start, path_end - path_start), url.substr(path_end)};
}

bool ends_with(const std::string &text, const char *end) {
    size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string temp_path(const std::string &folder, int index) {
    return app_support_file(folder, index == 0 ? SKIN_TEMP_GIF : SKIN_TEMP_LAYOUT);
}

}  // namespace

std::optional<SkinUrlPair> skin_url_pair(const std::string &url) {
    std::optional<UrlParts> parts = split_url(url);
    if (!parts) return std::nullopt;
    SkinUrlPair pair;
    std::string gif_path;
    if (ends_with(parts->path, ".gif")) {
        gif_path = parts->path;
        pair.gif = url;
        pair.layout = parts->head + parts->path.substr(0, parts->path.size() - 3) + "layout" + parts->tail;
    } else if (ends_with(parts->path, ".layout")) {
        gif_path = parts->path.substr(0, parts->path.size() - 6) + "gif";
        pair.gif = parts->head + gif_path + parts->tail;
        pair.layout = url;
    } else {
        return std::nullopt;
    }
    // The path begins with "/", so rfind always finds one. In both branches gif_path ends in
    // ".gif", the 4 characters cut off here.
    std::string last = gif_path.substr(gif_path.rfind('/') + 1);
    pair.name = last.substr(0, last.size() - 4);
    return pair;
}

std::optional<std::string> skin_download_file_name(const std::string &encoded) {
    std::string name;
    for (size_t i = 0; i < encoded.size(); i++) {
        if (encoded[i] != '%') {
            name.push_back(encoded[i]);
            continue;
        }
        // Two digits must follow the percent sign: in "a%4" i is 1 and the size 3, so 3 >= 3
        // refuses it.
        if (i + 2 >= encoded.size()) return std::nullopt;
        int high = hex_value(encoded[i + 1]), low = hex_value(encoded[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the letter A. The name is checked only after decoding, so
        // that a "/" written as "%2F" is seen for what it is.
        name.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // A NUL would cut the name short when it becomes a path.
    if (name.find('\0') != std::string::npos || !skin_name_is_safe(name.c_str())) return std::nullopt;
    return name;
}

bool SkinTempFile::open(const std::string &folder, int index) {
    // An object used again first drops the file it still has open, which also sets the byte count
    // back to 0.
    discard();
    if (folder.empty()) return false;
    path = temp_path(folder, index);
    // A link planted at the temporary name is not written through.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) path.clear();
    return fd >= 0;
}

SkinFetchStatus SkinTempFile::append(const char *data, size_t size, int64_t max_bytes) {
    if (fd < 0) return SKIN_FETCH_WRITE;
    // Subtracting from the limit avoids the overflow that written + size could meet when the limit
    // is INT64_MAX. With a limit of 10 and 8 bytes written, 3 more are refused (3 > 2) before any
    // of them reaches the file.
    if (static_cast<int64_t>(size) > max_bytes - written) return SKIN_FETCH_TOO_LARGE;
    // write may take fewer bytes than asked, so the rest is offered again; a result of 0 counts as
    // failure, or the loop might not end.
    for (size_t done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) return SKIN_FETCH_WRITE;
        done += static_cast<size_t>(n);
    }
    written += static_cast<int64_t>(size);
    return SKIN_FETCH_DONE;
}

bool SkinTempFile::finish() {
    if (fd < 0) return false;
    // A disk that filled up must not leave half a skin to install.
    bool ok = fsync(fd) == 0;
    // close comes first in the condition so that it runs even when fsync has failed.
    ok = close(fd) == 0 && ok;
    fd = -1;
    if (!ok) unlink(path.c_str());
    // With fd at -1 and the path empty, a later discard() does nothing and the finished file stays
    // for skin_download_finish.
    path.clear();
    return ok;
}

void SkinTempFile::discard() {
    if (fd < 0) return;
    close(fd);
    fd = -1;
    unlink(path.c_str());
    path.clear();
    written = 0;
}

bool skin_download_write_temp(const std::string &folder, int index, const char *data, size_t size) {
    SkinTempFile file;
    return file.open(folder, index) && file.append(data, size, INT64_MAX) == SKIN_FETCH_DONE && file.finish();
}

void skin_download_remove_leftovers(const std::string &folder) {
    if (folder.empty()) return;
    // A name with no file just makes unlink fail, which needs no handling here.
    for (int index : {0, 1}) unlink(temp_path(folder, index).c_str());
}

bool skin_download_picture_decodes(const std::string &path) {
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    // The callbacks accept the decoded data and drop it; only whether decoding succeeds matters.
    SkinGifIo io = {
        file,
        [](void *context) { return std::getc(static_cast<FILE *>(context)); },
        [](void *, int, int, const uint8_t *, int, int) { return true; },
        [](void *, const uint8_t *) {},
        [](void *) {},
    };
    // The loader's own decoder, so that what is installed is what loads.
    bool ok = skin_gif_decode(io, 0, 0, 0);
    std::fclose(file);
    return ok;
}

namespace {

const char *const FILE_WORDS[2] = {"the picture", "the layout"};

// Why one download failed, or empty when it did not.
std::string fetch_failure(const SkinFetchResult &result, int index) {
    const std::string what = FILE_WORDS[index];
    switch (result.status) {
    case SKIN_FETCH_DONE: return std::string();
    case SKIN_FETCH_CANCELLED: return "the download of " + what + " was cancelled.";
    case SKIN_FETCH_TOO_LARGE:
        // Shifting by 20 divides by 1048576, turning bytes into whole megabytes.
        return what + " is larger than " + std::to_string(SKIN_DOWNLOAD_MAX_BYTES >> 20) + " MB.";
    case SKIN_FETCH_STALLED:
        return "the server stopped sending " + what + ".";
    case SKIN_FETCH_REFUSED:
        return "the server answered " + std::to_string(result.http_status) + " for " + what + ".";
    case SKIN_FETCH_NETWORK:
        return what + " could not be fetched" + (result.detail.empty() ? "" : " (" + result.detail + ")") + ".";
    case SKIN_FETCH_WRITE: return what + " could not be written into the support folder.";
    }
    return what + " could not be fetched.";
}

}  // namespace

// The first reason found is the one reported, and each later step runs only while why is empty. So
// the picture is decoded only when both fetches succeeded, and *name is read only when there is a
// name.
SkinInstallOutcome skin_download_finish(const std::string &folder, const std::string &encoded_name,
                                        const SkinFetchResult &picture, const SkinFetchResult &layout) {
    const std::string gif_temp = temp_path(folder, 0), layout_temp = temp_path(folder, 1);
    // What was known before the download first, then how it went.
    std::optional<std::string> name = skin_download_file_name(encoded_name);
    std::string why;
    if (folder.empty()) why = "there is no support folder to keep it in.";
    else if (!name) why = "\"" + encoded_name + "\" cannot be the name of a skin's files.";
    if (why.empty()) why = fetch_failure(picture, 0);
    if (why.empty()) why = fetch_failure(layout, 1);
    if (why.empty() && !skin_download_picture_decodes(gif_temp)) why = "the picture is not a GIF picture that can be read.";
    if (why.empty()) {
        // The new names lie in the same folder as the temporary ones, and rename replaces a file
        // already there, so loading a skin again under the same name takes the place of the old
        // one.
        std::string gif = app_support_file(folder, (*name + ".gif").c_str());
        std::string layout_file = app_support_file(folder, (*name + ".layout").c_str());
        // The layout last: the skin is listed by its layout, so it never
        // appears with the picture missing.
        if (std::rename(gif_temp.c_str(), gif.c_str()) == 0 && std::rename(layout_temp.c_str(), layout_file.c_str()) == 0)
            return {true, "Skin Loaded"};
        why = "the skin's files could not be put into the support folder.";
    }
    std::remove(gif_temp.c_str());
    std::remove(layout_temp.c_str());
    // The sentence starts after the colon: its first word keeps its case.
    return {false, "Loading Skin Failed: " + why};
}

void skin_delete_user_skins(const std::vector<std::string> &names) {
    for (const std::string &name : names) {
        for (const char *suffix : {".gif", ".layout"}) {
            // An empty path means there is nothing to remove for this name; a file that does not
            // exist is passed over without a message.
            std::string path = skin_user_file(name.c_str(), suffix);
            if (!path.empty()) std::remove(path.c_str());
        }
    }
}
