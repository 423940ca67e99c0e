#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/Log.h"
#include "sdl/LetterStamp.h"
#include "sdl/SdlText.h"
#include "support/EnvironmentOverride.h"
#include "support/TestFiles.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;

// The built-in letters are what the page draws and what the desktop falls
// back to: a font file that cannot be opened must give the very same
// picture as no font file at all, so that a desktop picture made that way
// can be compared with the page's.
TEST(SdlTextTest, AFileThatIsNoFontGivesTheBuiltInLettersPixelForPixel) {
    fs::path junk = fs::temp_directory_path() / ("pillars-not-a-font-" + std::to_string(::getpid()) + ".ttf");
    test::writeBytes(junk, "these bytes are not a font\n");
    LogCapture capture;
    TextPainter broken(junk.string());
    TextPainter none("");
    struct Case {
        const char* text;
        int pixelSize;
        int maxWidth;
    };
    for (Case c :
         {Case{"Play", 24, 0}, Case{"Best 239", 40, 0}, Case{"5 free bones", 18, 60}, Case{"", 30, 0}}) {
        SCOPED_TRACE(c.text);
        PixelImage fromBroken = broken.paint(c.text, c.pixelSize, c.maxWidth);
        PixelImage fromNone = none.paint(c.text, c.pixelSize, c.maxWidth);
        PixelImage letters = paintBitmapLetters(c.text, c.pixelSize, c.maxWidth);
        EXPECT_EQ(fromBroken.width, letters.width);
        EXPECT_EQ(fromBroken.height, letters.height);
        EXPECT_TRUE(fromBroken.rgba == letters.rgba);
        EXPECT_TRUE(fromNone.rgba == letters.rgba);
    }
    EXPECT_FALSE(broken.usesFontFile());
    // Said once, as an error: the picture is not what was asked for.
    int said = 0;
    for (const LogLine& line : capture.lines()) {
        said += line.level == LogLevel::Error &&
                line.text.find("using the built-in letters") != std::string::npos;
    }
    EXPECT_EQ(said, 1);
    fs::remove(junk);
}

// The font is the file $PILLARS_FONT names, else the packaged file, else
// fontconfig's match: each taken only where it is a file.
TEST(SdlTextTest, TheFontIsTheChosenFileThenThePackagedOneThenFontconfigsMatch) {
    const fs::path dir = fs::temp_directory_path() / ("pillars-fonts-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string chosen = (dir / "chosen.ttf").string();
    const std::string packaged = (dir / "packaged.ttf").string();
    const std::string missing = (dir / "missing.ttf").string();
    const std::string folder = dir.string();
    test::writeBytes(chosen, "a font\n");
    test::writeBytes(packaged, "another font\n");
    std::string matched;
    {
        test::EnvironmentOverride none("PILLARS_FONT", nullptr);
        matched = findFontFile("", "DejaVu Sans:bold");
    }
    struct Case {
        const char* env;
        std::string packaged;
        std::string expected;
    };
    const Case cases[] = {
        {chosen.c_str(), packaged, chosen},
        {nullptr, packaged, packaged},
        {missing.c_str(), packaged, packaged},
        {folder.c_str(), packaged, packaged},
        {"", packaged, packaged},
        {nullptr, missing, matched},
        {nullptr, folder, matched},
        {missing.c_str(), missing, matched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.env != nullptr ? c.env : "(unset)") + " / " + c.packaged);
        LogCapture capture;
        test::EnvironmentOverride env("PILLARS_FONT", c.env);
        EXPECT_EQ(findFontFile(c.packaged, "DejaVu Sans:bold"), c.expected);
    }
    fs::remove_all(dir);
}

// The letters are white inside a dark edge, and a longer text is wider.
TEST(SdlTextTest, TheBuiltInLettersAreWhiteWithADarkEdge) {
    PixelImage word = paintBitmapLetters("Pillars", 27, 0);
    PixelImage longer = paintBitmapLetters("Pillars Pillars", 27, 0);
    ASSERT_GT(word.width, 0);
    EXPECT_GT(longer.width, word.width);
    int white = 0;
    int edge = 0;
    for (int y = 0; y < word.height; ++y) {
        for (int x = 0; x < word.width; ++x) {
            const std::uint8_t* p = word.pixel(x, y);
            if (p[3] == 255 && p[0] == 255 && p[1] == 255 && p[2] == 255) {
                ++white;
            } else if (p[3] > 0 && p[0] == kTextEdge[0] && p[1] == kTextEdge[1] && p[2] == kTextEdge[2]) {
                ++edge;
            }
        }
    }
    EXPECT_GT(white, 0);
    EXPECT_GT(edge, 0);
}

// A text broken into lines keeps its outline round its own letters: the
// outline's lines break where the letters' do, so that no line of outline
// stands below or beside the letters with none in it.
TEST(SdlTextTest, AWrappedTextsOutlineBreaksWhereItsLettersDo) {
    TextPainter painter(findFontFile());
    if (!painter.usesFontFile()) {
        GTEST_SKIP() << "no font file here";
    }
    const std::string text = "Hold anywhere until the stick stops growing, then let go";
    for (int width = 200; width <= 540; width += 3) {
        PixelImage p = painter.paint(text, 29, width);
        ASSERT_GT(p.height, 0);
        // The lowest row with a letter's white in it, and the lowest inked.
        int lowestWhite = -1;
        int lowestInk = -1;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const std::uint8_t* px = p.pixel(x, y);
                if (px[3] > 128) {
                    lowestInk = y;
                    if (px[0] > 240 && px[1] > 240 && px[2] > 240) {
                        lowestWhite = y;
                    }
                }
            }
        }
        EXPECT_LE(lowestInk - lowestWhite, 6) << "wrapped at " << width;
    }
}

}  // namespace
}  // namespace pillars
