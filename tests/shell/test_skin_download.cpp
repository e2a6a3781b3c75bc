// Which addresses name a skin, what a downloaded skin's files are called,
// writing a download as it arrives within its bound, and installing or
// discarding the two downloaded files.
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "shell_test_support.h"
#include "skin_download.h"
#include "skin_paths.h"

namespace {

using Names = std::vector<std::string>;

// Gives -1 when stat fails, so a missing file differs from an empty one, which gives 0.
int64_t file_size(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Either address yields both: only the suffix at the end of the path is swapped, and the query and
// fragment are carried over to each. The name is the last path segment without its suffix, still
// percent-encoded; decoding is left to skin_download_file_name. A bare ".gif" still makes a pair,
// with an empty name that the later step refuses.
TEST(SkinDownload, AddressesOfEitherFileGiveBoth) {
    struct Case {
        const char *url, *gif, *layout, *name;
    } cases[] = {
        {"http://h/skins/Big.gif", "http://h/skins/Big.gif", "http://h/skins/Big.layout", "Big"},
        {"https://h:8080/a/Big.layout", "https://h:8080/a/Big.gif", "https://h:8080/a/Big.layout", "Big"},
        {"http://h/My%20Skin.gif?v=2#top", "http://h/My%20Skin.gif?v=2#top", "http://h/My%20Skin.layout?v=2#top",
         "My%20Skin"},
        // The query is not the path: its ".gif" does not count.
        {"http://h/x.layout?f=a.gif", "http://h/x.gif?f=a.gif", "http://h/x.layout?f=a.gif", "x"},
        {"HTTP://h/.gif", "HTTP://h/.gif", "HTTP://h/.layout", ""},
    };
    for (const Case &c : cases) {
        std::optional<SkinUrlPair> pair = skin_url_pair(c.url);
        // Stops the test here, because the lines below dereference the optional.
        ASSERT_TRUE(pair.has_value()) << c.url;
        EXPECT_EQ(pair->gif, c.gif) << c.url;
        EXPECT_EQ(pair->layout, c.layout) << c.url;
        EXPECT_EQ(pair->name, c.name) << c.url;
    }
}

TEST(SkinDownload, OtherAddressesAreNotSkins) {
    for (const char *url : {"http://h/skins/", "http://h/a.GIF", "http://h/a.gif.html", "http://h/a.png",
                            "http://h/index.html?x=a.gif", "file:///home/u/a.gif", "ftp://h/a.gif",
                            "javascript:alert(1)//a.gif", "data:image/gif;base64,R0lG.gif", "about:blank", "",
                            "http:///a.gif", "h/a.gif"})
        EXPECT_FALSE(skin_url_pair(url).has_value()) << url;
}

// The rules apply to the decoded text, not to the encoded one: "%2E%2E" turns into ".." and is
// refused just as the plain form is. Separators of either kind, zero bytes, line breaks, a leading
// dot and broken escapes are refused too, while UTF-8 bytes and spaces pass.
TEST(SkinDownload, NamesDecodeIntoTheSupportFolderOnly) {
    struct Case {
        const char *encoded, *expected;   // null: refused
    } cases[] = {
        {"Big", "Big"},
        {"My%20Skin", "My Skin"},
        {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
        {"a%2Bb", "a+b"},
        {"..%2F..%2F.config%2Fautostart%2Fx", nullptr},
        {"..%2Fx", nullptr},
        {"a%2Fb", nullptr},
        {"a%5Cb", nullptr},
        {"x%00y", nullptr},
        {"", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"%2E%2E", nullptr},
        {"%2Ehidden", nullptr},
        {"bad%zz", nullptr},
        {"cut%4", nullptr},
        {"cut%", nullptr},
        {"line%0Abreak", nullptr},
    };
    for (const Case &c : cases) {
        std::optional<std::string> name = skin_download_file_name(c.encoded);
        if (c.expected == nullptr) EXPECT_FALSE(name.has_value()) << c.encoded;
        else EXPECT_EQ(name.value_or("<refused>"), c.expected) << c.encoded;
    }
    // The longer suffix sets the limit: 248 characters plus the 7 of ".layout" make 255, the usual
    // longest file name, and 249 would make 256.
    EXPECT_TRUE(skin_download_file_name(std::string(248, 'n')).has_value());
    EXPECT_FALSE(skin_download_file_name(std::string(249, 'n')).has_value()) << "no room for .layout";
}

// The smallest whole GIF: one black pixel.
const std::string ONE_PIXEL_GIF("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                                ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                                36);

// The defaults describe a successful fetch, so a case spells out only what went wrong. The detail
// ends up in parentheses in the message for a network failure.
SkinFetchResult fetched(SkinFetchStatus status = SKIN_FETCH_DONE, int http_status = 0, const char *detail = "") {
    SkinFetchResult r;
    r.status = status;
    r.http_status = http_status;
    r.detail = detail;
    return r;
}

// Slot 0 is the picture and slot 1 the layout, here and in SkinTempFile::open. Each test gets a
// fresh fixture and so its own folder.
struct SkinInstall : ::testing::Test {
    ScratchFolder folder;
    const std::string gif = ONE_PIXEL_GIF;
    const std::string layout = "Skin: 0,0,10,10\n";
    // A failed ASSERT returns from this helper only, and the calling test runs on. The size is
    // passed along with the data because the picture contains zero bytes.
    void write_both(const std::string &picture) {
        ASSERT_TRUE(skin_download_write_temp(folder.path, 0, picture.data(), picture.size()));
        ASSERT_TRUE(skin_download_write_temp(folder.path, 1, layout.data(), layout.size()));
    }
};

TEST_F(SkinInstall, BothFilesBecomeTheSkinUnderItsDecodedName) {
    folder.write("My Skin.gif", "older");
    write_both(gif);
    // The downloads wait under their temporary names beside the old picture; "My Skin.layout"
    // appears only once skin_download_finish has run.
    EXPECT_EQ(folder_files(folder.path), (Names{"My Skin.gif", SKIN_TEMP_GIF, SKIN_TEMP_LAYOUT}));
    // The name goes in encoded, as skin_url_pair gives it, and comes out as "My Skin" in the file
    // names.
    SkinInstallOutcome outcome = skin_download_finish(folder.path, "My%20Skin", fetched(), fetched());
    EXPECT_TRUE(outcome.installed);
    EXPECT_EQ(outcome.message, "Skin Loaded");
    EXPECT_EQ(folder_files(folder.path), (Names{"My Skin.gif", "My Skin.layout"}));
    // The new picture has replaced the older one of the same name.
    EXPECT_EQ(read_file(folder.file("My Skin.gif")), gif);
    EXPECT_EQ(read_file(folder.file("My Skin.layout")), layout);
}

// Each failure leaves the folder empty and says why.
TEST_F(SkinInstall, FailuresLeaveNoFilesAndSayWhy) {
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(55);
    // The noise begins with a valid signature, so a check of the first six bytes alone would
    // accept it; the refusal has to come from decoding.
    std::string noise = "GIF89a";
    for (int i = 0; i < 4000; i++) noise.push_back(static_cast<char>(random() & 0xff));
    const std::string failed = "Loading Skin Failed: ";
    struct Case {
        const char *name;
        SkinFetchResult picture, layout;
        std::string bytes, message;
    } cases[] = {
        {"A", fetched(SKIN_FETCH_REFUSED, 404), fetched(), gif, "the server answered 404 for the picture."},
        {"A", fetched(), fetched(SKIN_FETCH_REFUSED, 500), gif, "the server answered 500 for the layout."},
        {"A", fetched(SKIN_FETCH_TOO_LARGE), fetched(), gif, "the picture is larger than 16 MB."},
        {"A", fetched(), fetched(SKIN_FETCH_TOO_LARGE), gif, "the layout is larger than 16 MB."},
        {"A", fetched(SKIN_FETCH_STALLED), fetched(), gif, "the server stopped sending the picture."},
        {"A", fetched(SKIN_FETCH_NETWORK, 0, "Connection refused"), fetched(SKIN_FETCH_NETWORK), gif,
         "the picture could not be fetched (Connection refused)."},
        {"A", fetched(), fetched(SKIN_FETCH_NETWORK), gif, "the layout could not be fetched."},
        {"A", fetched(SKIN_FETCH_WRITE), fetched(), gif, "the picture could not be written into the support folder."},
        {"A", fetched(SKIN_FETCH_CANCELLED), fetched(SKIN_FETCH_CANCELLED), gif,
         "the download of the picture was cancelled."},
        {"A", fetched(), fetched(), "<html>404 Not Found</html>", "the picture is not a GIF picture that can be read."},
        {"A", fetched(), fetched(), "GIF", "the picture is not a GIF picture that can be read."},
        {"A", fetched(), fetched(), "GIF89a", "the picture is not a GIF picture that can be read."},
        {"A", fetched(), fetched(), noise, "the picture is not a GIF picture that can be read."},
        {"A", fetched(), fetched(), "", "the picture is not a GIF picture that can be read."},
        {"..%2Fescape", fetched(), fetched(), gif, "\"..%2Fescape\" cannot be the name of a skin's files."},
        {"a%00b", fetched(), fetched(), gif, "\"a%00b\" cannot be the name of a skin's files."},
        {"", fetched(), fetched(), gif, "\"\" cannot be the name of a skin's files."},
        {".", fetched(), fetched(), gif, "\".\" cannot be the name of a skin's files."},
    };
    for (const Case &c : cases) {
        // A folder for each case keeps one case's leftovers from showing up in the next.
        ScratchFolder f;
        // Both files are written even where a fetch is said to have failed, so
        // skin_download_finish has something to remove on each path. The case with no bytes also
        // needs an empty write to succeed.
        ASSERT_TRUE(skin_download_write_temp(f.path, 0, c.bytes.data(), c.bytes.size()));
        ASSERT_TRUE(skin_download_write_temp(f.path, 1, layout.data(), layout.size()));
        SkinInstallOutcome outcome = skin_download_finish(f.path, c.name, c.picture, c.layout);
        EXPECT_FALSE(outcome.installed) << c.message;
        // One reason is given even if both fetches failed, and the picture's comes first: with two
        // network failures the message names the picture and its "Connection refused".
        EXPECT_EQ(outcome.message, failed + c.message);
        EXPECT_EQ(folder_files(f.path), Names{}) << c.message;
    }
    EXPECT_EQ(skin_download_finish("", "A", fetched(), fetched()).message,
              failed + "there is no support folder to keep it in.");
}

// The installed picture is one the skin loader decodes: the shipped skins'
// pictures are, the same bytes cut before their first image are not.
TEST(SkinDownload, PictureCheckUsesTheLoadersDecoder) {
    ScratchFolder f;
    const std::string shipped = read_file(std::string(VORNAK_TEST_DATA) + "/../../shell/resources/compact.gif");
    // Guards against a resource that was not read, and makes the 13-byte cut below a real one.
    ASSERT_GT(shipped.size(), 100u);
    f.write("whole.gif", shipped);
    EXPECT_TRUE(skin_download_picture_decodes(f.file("whole.gif")));
    f.write("one.gif", ONE_PIXEL_GIF);
    EXPECT_TRUE(skin_download_picture_decodes(f.file("one.gif")));
    // 13 bytes hold the 6-byte signature and the 7-byte screen descriptor, so the header is whole
    // but no image follows.
    f.write("header.gif", shipped.substr(0, 13));
    EXPECT_FALSE(skin_download_picture_decodes(f.file("header.gif")));
    EXPECT_FALSE(skin_download_picture_decodes(f.file("missing.gif")));
}

// The body goes to the file as it comes, and not a byte past the bound.
TEST(SkinDownload, TemporaryFileStopsAtTheBound) {
    ScratchFolder f;
    const std::string chunk(64 * 1024, 'x');
    struct Case {
        int64_t bytes;
        bool fits;
    } cases[] = {{0, true}, {SKIN_DOWNLOAD_MAX_BYTES, true}, {SKIN_DOWNLOAD_MAX_BYTES + 1, false}};
    for (const Case &c : cases) {
        SkinTempFile file;
        ASSERT_TRUE(file.open(f.path, 1));
        SkinFetchStatus status = SKIN_FETCH_DONE;
        // Stops at the first append that is refused. For 0 bytes the body never runs and the
        // status stays done, so an empty download can still be finished.
        for (int64_t left = c.bytes; left > 0 && status == SKIN_FETCH_DONE;) {
            // The last piece may be shorter: with 65537 bytes left, 65536 go first and then 1.
            const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(chunk.size())));
            status = file.append(chunk.data(), n);
            left -= static_cast<int64_t>(n);
            // Written as it arrives: the file holds what was appended.
            if (status == SKIN_FETCH_DONE) {
                // The size is read from the disk before finish is called, so bytes held back in a
                // buffer would show up here as a difference.
                ASSERT_EQ(file_size(f.file(SKIN_TEMP_LAYOUT)), file.size());
            }
        }
        // Checked before finish or discard, so the append that goes over the bound must not have
        // put its excess on the disk, even for a moment afterwards.
        EXPECT_LE(file_size(f.file(SKIN_TEMP_LAYOUT)), SKIN_DOWNLOAD_MAX_BYTES) << c.bytes;
        if (c.fits) {
            EXPECT_EQ(status, SKIN_FETCH_DONE) << c.bytes;
            EXPECT_TRUE(file.finish());
            EXPECT_EQ(file_size(f.file(SKIN_TEMP_LAYOUT)), c.bytes);
        } else {
            EXPECT_EQ(status, SKIN_FETCH_TOO_LARGE) << c.bytes;
            file.discard();
            EXPECT_FALSE(path_exists(f.file(SKIN_TEMP_LAYOUT)));
        }
        // A finished file stays in the folder, so it is removed before the next case. After
        // discard there is nothing to remove, and the result is ignored.
        std::remove(f.file(SKIN_TEMP_LAYOUT).c_str());
    }
    // One that is dropped unfinished (the window closed) leaves nothing.
    {
        // Neither finish nor discard is called; the destructor at the end of this block has to
        // remove the file.
        SkinTempFile file;
        ASSERT_TRUE(file.open(f.path, 0));
        ASSERT_EQ(file.append("GIF8", 4), SKIN_FETCH_DONE);
        // Shows that the file did exist, so the empty folder below is the destructor's work.
        EXPECT_TRUE(path_exists(f.file(SKIN_TEMP_GIF)));
    }
    EXPECT_EQ(folder_files(f.path), Names{});
}

TEST(SkinDownload, LeftoverTemporaryFilesAreRemoved) {
    ScratchFolder f;
    for (const char *name : {SKIN_TEMP_GIF, SKIN_TEMP_LAYOUT, "Kept.gif", "Kept.layout", "state"}) f.write(name, "x");
    skin_download_remove_leftovers(f.path);
    // Only the two temporary names go; installed skins and other files in the same folder stay.
    EXPECT_EQ(folder_files(f.path), (Names{"Kept.gif", "Kept.layout", "state"}));
    skin_download_remove_leftovers("");   // no support folder: nothing to do
}

TEST_F(SkinInstall, UnwritableTemporaryFileIsAFailure) {
    // A missing folder is reported as a failure, not created.
    EXPECT_FALSE(skin_download_write_temp(folder.file("none"), 0, gif.data(), gif.size()));
    EXPECT_FALSE(skin_download_write_temp("", 0, gif.data(), gif.size()));
    // A link planted at the temporary name is not written through.
    ScratchFolder f;
    f.write("target", "kept");
    // Opening the temporary name in the ordinary way would follow this link and overwrite the
    // target.
    ASSERT_EQ(symlink(f.file("target").c_str(), f.file(SKIN_TEMP_GIF).c_str()), 0);
    EXPECT_FALSE(skin_download_write_temp(f.path, 0, gif.data(), gif.size()));
    EXPECT_EQ(read_file(f.file("target")), "kept");
}

TEST_F(SkinInstall, DeletingRemovesOnlyTheUsersFiles) {
    // The resource folder sits inside the user's folder, which is why "res" appears in the listing
    // at the end.
    const std::string resources = folder.file("res");
    mkdir(resources.c_str(), 0755);
    folder.write("res/builtin_skins.txt", "Standard standard\n");
    folder.write("res/standard.gif", "GIF8");
    folder.write("res/standard.layout", "x");
    for (const char *file : {"One.gif", "One.layout", "Two.GIF", "Two.LAYOUT", "Three.gif", "Three.layout"})
        folder.write(file, "x");
    skin_set_folders(folder.path, resources);
    // Upper-case extensions count for files on disk, unlike in addresses, and the built-in
    // Standard is not among the user's names.
    EXPECT_EQ(skin_user_names(), (Names{"One", "Three", "Two"}));
    // "Standard" names a built-in skin and the last entry is a path; neither may remove a file.
    // "Two" must go although its extensions are in upper case.
    skin_delete_user_skins({"One", "Two", "Standard", "../res/standard"});
    EXPECT_EQ(skin_user_names(), Names{"Three"});
    EXPECT_EQ(folder_files(folder.path), (Names{"Three.gif", "Three.layout", "res"}));
    EXPECT_EQ(folder_files(resources), (Names{"builtin_skins.txt", "standard.gif", "standard.layout"}));
    // The folders are set for the whole process, so they are cleared for the tests that follow.
    skin_set_folders("", "");
}

}  // namespace
