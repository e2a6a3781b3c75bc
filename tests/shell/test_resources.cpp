// The shipped resources: the built-in skins load through the real loader
// (layout and GIF picture) and agree with each other; the sounds are the
// WAV files the front end plays for their fixed durations.
#include <cstring>
#include <set>

#include "shell_test_support.h"
#include "skin_image.h"
#include "skin_layout.h"
#include "skin_paths.h"
#include "skin_picture.h"

namespace {

bool inside(const SkinRect &r, int64_t width, int64_t height) {
    return r.width > 0 && r.height > 0 && r.x >= 0 && r.y >= 0 && r.x + r.width <= width &&
           r.y + r.height <= height;
}

bool source_inside(const SkinPoint &p, int w, int h, const SkinImage &image) {
    return p.x >= 0 && p.y >= 0 && p.x + w <= image.width && p.y + h <= image.height;
}

// The picture's colour at (x, y), top-down.
uint32_t picture_colour(const SkinImage &image, int x, int y) {
    const uint8_t *p = image.pixels.data() + static_cast<size_t>(y) * image.bytes_per_row + 3 * x;
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

struct ShippedSkins : ::testing::Test {
    ScratchFolder user;
    void SetUp() override {
        skin_set_folders(user.path, shell_resource(""));
        skin_set_picture_decoder(skin_decode_gif_picture);
    }
    void TearDown() override {
        skin_set_folders("", "");
        skin_image_free_pixels();
    }
};

} // namespace

TEST_F(ShippedSkins, EachLoadsWholeAndItsPictureMatchesItsLayout) {
    std::vector<BuiltinSkin> skins = skin_builtin_list();
    ASSERT_GE(skins.size(), 2u);
    EXPECT_EQ(skin_default_name(), skins[0].name);
    for (const BuiltinSkin &skin : skins) {
        SCOPED_TRACE(skin.name);
        CapturedLog log;
        SkinLayoutFile file;
        std::string text = read_file(shell_resource((skin.resource + ".layout").c_str()));
        ASSERT_FALSE(text.empty());
        skin_parse_layout_text(text.data(), text.size(), &file);
        EXPECT_TRUE(file.ignored_lines.empty());

        for (int asked_rows : {2, 4, 8}) {
            SCOPED_TRACE(asked_rows);
            std::string name = skin.name;
            int64_t width = 0, height = 0;
            int rows = asked_rows, columns = 22, flags = -1;
            ASSERT_TRUE(skin_read_layout(&name, &width, &height, &rows, &columns, &flags));
            EXPECT_EQ(name, skin.name);  // no fallback
            EXPECT_EQ(rows, asked_rows);
            EXPECT_EQ(columns, 22);
            const SkinLayout &l = skin_layout;
            const SkinImage &image = skin_image;
            ASSERT_EQ(image.type, SKIN_IMAGE_INDEXED);
            EXPECT_EQ(l.skin.x, 0);
            EXPECT_EQ(l.skin.y, 0);
            EXPECT_LE(height, image.height);
            EXPECT_EQ(width, image.width);

            // Every calculator key once, on the picture, with its pressed image.
            std::set<int> codes;
            for (const KeyArea &key : l.keys) {
                SCOPED_TRACE(key.code);
                EXPECT_TRUE(codes.insert(key.code).second);
                EXPECT_GE(key.code, 1);
                EXPECT_LE(key.code, 37);
                EXPECT_EQ(key.shifted_code, key.code);
                EXPECT_TRUE(inside(key.sensitive, width, height));
                EXPECT_TRUE(inside(key.display, width, height));
                EXPECT_TRUE(source_inside(key.source, key.display.width, key.display.height, image));
                // The pressed image lies below the skin, in the picture's strip.
                EXPECT_GE(key.source.y, height);
            }
            EXPECT_EQ(codes.size(), 37u);
            for (int n = 1; n <= SKIN_ANNUNCIATORS; n++) {
                SCOPED_TRACE(n);
                const AnnunciatorArea &a = l.annunciators[n];
                EXPECT_TRUE(inside(a.display, width, height));
                EXPECT_TRUE(source_inside(a.source, a.display.width, a.display.height, image));
            }

            // The display fits the skin, and the picture shows the display's
            // own background under it (its rectangle is bottom-up).
            int display_w = static_cast<int>(l.pixel_width * l.display_xscale);
            int display_h = static_cast<int>(l.pixel_height * l.display_yscale);
            SkinRect display{l.display_x, l.display_y, display_w, display_h};
            EXPECT_TRUE(inside(display, width, height));
            int top = static_cast<int>(height) - (l.display_y + display_h);
            for (int y : {top, top + display_h / 2, top + display_h - 1})
                for (int x : {l.display_x, l.display_x + display_w - 1})
                    EXPECT_EQ(picture_colour(image, x, y), l.display_bg) << x << "," << y;
        }
        EXPECT_TRUE(log.messages.empty());
    }
}

TEST_F(ShippedSkins, TheCompactSkinGrowsForMoreRowsAndTheStandardOneDoesNot) {
    auto height_for = [](const char *name, int rows) {
        std::string skin = name;
        int64_t width, height;
        int columns = 22, flags;
        EXPECT_TRUE(skin_read_layout(&skin, &width, &height, &rows, &columns, &flags));
        return height;
    };
    int64_t compact2 = height_for("Compact", 2), compact8 = height_for("Compact", 8);
    // 8 rows of 2-pixel dots where 2 rows were drawn: 6 × 8 × 2 more picture rows.
    EXPECT_EQ(compact8 - compact2, 96);
    EXPECT_EQ(height_for("Standard", 2), height_for("Standard", 8));

    // The band repeated for growth is rows alike, so the grown glass has no seam.
    std::string text = read_file(shell_resource("compact.layout"));
    SkinLayoutFile file;
    skin_parse_layout_text(text.data(), text.size(), &file);
    ASSERT_LT(file.zone.top, file.zone.bottom);
    height_for("Compact", 2);
    const SkinImage &image = skin_image;
    ASSERT_LE(file.zone.bottom, image.height);
    size_t row = static_cast<size_t>(image.bytes_per_row);
    for (int y = file.zone.top + 1; y < file.zone.bottom; y++)
        EXPECT_EQ(std::memcmp(&image.pixels[y * row], &image.pixels[file.zone.top * row], row), 0) << y;
}

namespace {

uint32_t u32(const std::string &b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t u16(const std::string &b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

} // namespace

// The tones play while the front end blocks 250 ms, the squeak 125 ms: each
// file lasts that long, so a sound neither stops early nor overlaps the next.
TEST(ShippedSounds, HeadersAndLengths) {
    for (int n = 0; n <= 10; n++) {
        std::string name = n < 10 ? "tone" + std::to_string(n) + ".wav" : "squeak.wav";
        SCOPED_TRACE(name);
        std::string b = read_file(shell_resource(name.c_str()));
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(b.compare(0, 4, "RIFF"), 0);
        EXPECT_EQ(u32(b, 4), b.size() - 8);
        EXPECT_EQ(b.compare(8, 8, "WAVEfmt "), 0);
        EXPECT_EQ(u32(b, 16), 16u);
        EXPECT_EQ(u16(b, 20), 1);  // PCM
        EXPECT_EQ(u16(b, 22), 1);  // mono
        uint32_t rate = u32(b, 24);
        EXPECT_EQ(rate, 44100u);
        EXPECT_EQ(u32(b, 28), rate * 2);
        EXPECT_EQ(u16(b, 32), 2);
        EXPECT_EQ(u16(b, 34), 16);
        EXPECT_EQ(b.compare(36, 4, "data"), 0);
        uint32_t bytes = u32(b, 40);
        ASSERT_EQ(bytes, b.size() - 44);
        uint32_t ms = n < 10 ? 250 : 125;
        EXPECT_EQ(bytes / 2, rate * ms / 1000);
        // Audible, and starting and ending at silence (no click).
        int peak = 0;
        for (size_t i = 44; i + 1 < b.size(); i += 2) peak = std::max(peak, std::abs(static_cast<int16_t>(u16(b, i))));
        EXPECT_GT(peak, 8000);
        EXPECT_EQ(static_cast<int16_t>(u16(b, 44)), 0);
        EXPECT_LT(std::abs(static_cast<int16_t>(u16(b, b.size() - 2))), 200);
    }
}

// A program finds the shipped files wherever it runs from: a build tree
// (resources beside it), an install (bin/ next to share/), or, failing
// both, the source tree it was built from.
TEST(ResourceLookup, EnvironmentThenBesideThenInstalledThenFallback) {
    ScratchFolder root;
    const std::string bin = root.file("bin"), installed = root.file("share/vornak/resources");
    ASSERT_EQ(std::system(("mkdir -p '" + bin + "' '" + installed + "' '" + root.file("env") + "'").c_str()), 0);
    const std::string env = root.file("env");

    EXPECT_EQ(app_resource_folder_from(env.c_str(), bin, "/fallback"), env);
    // A variable that names no folder is passed over.
    EXPECT_EQ(app_resource_folder_from(root.file("nothing").c_str(), bin, "/fallback"), bin + "/" + APP_INSTALLED_RESOURCES);
    EXPECT_EQ(app_resource_folder_from("", bin, "/fallback"), bin + "/" + APP_INSTALLED_RESOURCES);
    EXPECT_EQ(app_resource_folder_from(nullptr, bin, "/fallback"), bin + "/" + APP_INSTALLED_RESOURCES);
    EXPECT_EQ(app_resource_folder_from(nullptr, root.file("elsewhere"), "/fallback"), "/fallback");
    EXPECT_EQ(app_resource_folder_from(nullptr, "", "/fallback"), "/fallback");

    ASSERT_EQ(std::system(("mkdir '" + bin + "/resources'").c_str()), 0);
    EXPECT_EQ(app_resource_folder_from(nullptr, bin, "/fallback"), bin + "/resources");
}

TEST(ResourceLookup, DocumentationInstalledThenFallbackElseNone) {
    ScratchFolder root;
    const std::string bin = root.file("bin");
    ASSERT_EQ(std::system(("mkdir -p '" + bin + "' '" + root.file("share/doc/vornak") + "'").c_str()), 0);
    root.write("source-README.md", "x");
    const std::string fallback = root.file("source-README.md");

    EXPECT_EQ(app_documentation_file_from(bin, fallback), fallback);
    EXPECT_EQ(app_documentation_file_from(bin, root.file("none.md")), "");
    // A folder of that name is no document.
    EXPECT_EQ(app_documentation_file_from(bin, root.path), "");
    root.write("share/doc/vornak/README.md", "y");
    EXPECT_EQ(app_documentation_file_from(bin, fallback), bin + "/" + APP_INSTALLED_DOCUMENTATION);
}
