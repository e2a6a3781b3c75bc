// Which addresses name a skin, what a downloaded skin's files are called,
// and installing or discarding the two downloaded files.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "shell_test_support.h"
#include "skin_download.h"
#include "skin_paths.h"

namespace {

using Names = std::vector<std::string>;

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
    EXPECT_TRUE(skin_download_file_name(std::string(248, 'n')).has_value());
    EXPECT_FALSE(skin_download_file_name(std::string(249, 'n')).has_value()) << "no room for .layout";
}

struct SkinInstall : ::testing::Test {
    ScratchFolder folder;
    const std::string gif = "GIF89a picture";
    const std::string layout = "Skin: 0,0,10,10\n";
    void write_both(const std::string &picture) {
        ASSERT_TRUE(skin_download_write_temp(folder.path, 0, picture.data(), picture.size()));
        ASSERT_TRUE(skin_download_write_temp(folder.path, 1, layout.data(), layout.size()));
    }
};

TEST_F(SkinInstall, BothFilesBecomeTheSkinUnderItsDecodedName) {
    folder.write("My Skin.gif", "older");
    write_both(gif);
    EXPECT_EQ(folder_files(folder.path), (Names{"My Skin.gif", SKIN_TEMP_GIF, SKIN_TEMP_LAYOUT}));
    EXPECT_EQ(skin_download_finish(folder.path, "My%20Skin", true, true), SKIN_INSTALLED);
    EXPECT_EQ(folder_files(folder.path), (Names{"My Skin.gif", "My Skin.layout"}));
    EXPECT_EQ(read_file(folder.file("My Skin.gif")), gif);
    EXPECT_EQ(read_file(folder.file("My Skin.layout")), layout);
}

TEST_F(SkinInstall, FailuresLeaveNoFiles) {
    struct Case {
        const char *why, *name;
        bool picture_ok, layout_ok;
        std::string picture;
    } cases[] = {
        {"picture failed", "A", false, true, gif},
        {"layout failed", "A", true, false, gif},
        {"both failed", "A", false, false, gif},
        {"not a GIF", "A", true, true, "<html>404 Not Found</html>"},
        {"short picture", "A", true, true, "GIF"},
        {"traversal", "..%2Fescape", true, true, gif},
        {"NUL", "a%00b", true, true, gif},
        {"empty name", "", true, true, gif},
        {"dot name", ".", true, true, gif},
    };
    for (const Case &c : cases) {
        ScratchFolder f;
        ASSERT_TRUE(skin_download_write_temp(f.path, 0, c.picture.data(), c.picture.size()));
        ASSERT_TRUE(skin_download_write_temp(f.path, 1, layout.data(), layout.size()));
        EXPECT_EQ(skin_download_finish(f.path, c.name, c.picture_ok, c.layout_ok), SKIN_INSTALL_FAILED) << c.why;
        EXPECT_EQ(folder_files(f.path), Names{}) << c.why;
    }
}

TEST_F(SkinInstall, UnwritableTemporaryFileIsAFailure) {
    EXPECT_FALSE(skin_download_write_temp(folder.file("none"), 0, gif.data(), gif.size()));
    EXPECT_FALSE(skin_download_write_temp("", 0, gif.data(), gif.size()));
    // A link planted at the temporary name is not written through.
    ScratchFolder f;
    f.write("target", "kept");
    ASSERT_EQ(symlink(f.file("target").c_str(), f.file(SKIN_TEMP_GIF).c_str()), 0);
    EXPECT_FALSE(skin_download_write_temp(f.path, 0, gif.data(), gif.size()));
    EXPECT_EQ(read_file(f.file("target")), "kept");
}

TEST_F(SkinInstall, DeletingRemovesOnlyTheUsersFiles) {
    const std::string resources = folder.file("res");
    mkdir(resources.c_str(), 0755);
    folder.write("res/builtin_skins.txt", "Standard standard\n");
    folder.write("res/standard.gif", "GIF8");
    folder.write("res/standard.layout", "x");
    for (const char *file : {"One.gif", "One.layout", "Two.GIF", "Two.LAYOUT", "Three.gif", "Three.layout"})
        folder.write(file, "x");
    skin_set_folders(folder.path, resources);
    EXPECT_EQ(skin_user_names(), (Names{"One", "Three", "Two"}));
    skin_delete_user_skins({"One", "Two", "Standard", "../res/standard"});
    EXPECT_EQ(skin_user_names(), Names{"Three"});
    EXPECT_EQ(folder_files(folder.path), (Names{"Three.gif", "Three.layout", "res"}));
    EXPECT_EQ(folder_files(resources), (Names{"builtin_skins.txt", "standard.gif", "standard.layout"}));
    skin_set_folders("", "");
}

}  // namespace
