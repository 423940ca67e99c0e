#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/App.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PrefsCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pillars-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        store_ = dir_ / "prefs.sqlite3";
    }
    void TearDown() override { fs::remove_all(dir_); }

    static Outcome run(const std::vector<std::string>& args) {
        std::ostringstream out;
        std::ostringstream err;
        App app(out, err);
        Outcome result;
        result.code = app.run(args);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    // `pillars prefs <args...> --prefs <store>`
    Outcome prefs(std::vector<std::string> args) const {
        args.insert(args.begin(), "prefs");
        args.emplace_back("--prefs");
        args.push_back(store_.string());
        return run(args);
    }

    fs::path dir_;
    fs::path store_;
};

TEST_F(PrefsCommandTest, SetEntriesAreListedSortedOneALine) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"set", "zeta", "text", "a\tb\\c"},
             {"set", "best", "int", "12"},
             {"set", "APPID", "text", "app-1"},
             {"set", "Coins", "int", "-5"},
         }) {
        Outcome set = prefs(args);
        ASSERT_EQ(set.code, 0) << set.err;
        EXPECT_EQ(set.out, "");
    }
    Outcome list = prefs({"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out,
              "APPID\ttext\tapp-1\n"
              "Coins\tint\t-5\n"
              "best\tint\t12\n"
              "zeta\ttext\ta\\tb\\\\c\n");
}

TEST_F(PrefsCommandTest, GetPrintsTheValueOrFailsWithOne) {
    ASSERT_EQ(prefs({"set", "Removeads", "int", "-2147483648"}).code, 0);
    ASSERT_EQ(prefs({"set", "Diamond", "int", "2147483647"}).code, 0);
    ASSERT_EQ(prefs({"set", "Store", "text", ""}).code, 0);

    EXPECT_EQ(prefs({"get", "Removeads"}).out, "-2147483648\n");
    EXPECT_EQ(prefs({"get", "Diamond"}).out, "2147483647\n");
    Outcome blank = prefs({"get", "Store"});
    EXPECT_EQ(blank.code, 0);
    EXPECT_EQ(blank.out, "\n");

    Outcome absent = prefs({"get", "cherry"});
    EXPECT_EQ(absent.code, 1);
    EXPECT_EQ(absent.out, "");
    EXPECT_NE(absent.err.find("\"cherry\""), std::string::npos) << absent.err;
}

TEST_F(PrefsCommandTest, LookingAtAMissingStoreCreatesNothing) {
    EXPECT_EQ(prefs({"list"}).code, 0);
    EXPECT_EQ(prefs({"get", "best"}).code, 1);
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(PrefsCommandTest, StorePathIsTakenBeforeOrAfterTheSubcommandOrFromTheEnvironment) {
    const std::string path = store_.string();
    ASSERT_EQ(run({"--prefs", path, "prefs", "set", "sound", "int", "1"}).code, 0);
    EXPECT_EQ(run({"prefs", "--prefs", path, "get", "sound"}).out, "1\n");
    EXPECT_EQ(run({"prefs", "get", "sound", "--prefs", path}).out, "1\n");

    const char* saved = std::getenv("PILLARS_PREFS");
    std::string previous = saved != nullptr ? saved : "";
    ::setenv("PILLARS_PREFS", path.c_str(), 1);
    Outcome fromEnv = run({"prefs", "get", "sound"});
    if (saved != nullptr) {
        ::setenv("PILLARS_PREFS", previous.c_str(), 1);
    } else {
        ::unsetenv("PILLARS_PREFS");
    }
    EXPECT_EQ(fromEnv.out, "1\n") << fromEnv.err;
}

TEST_F(PrefsCommandTest, BadArgumentsExitWithTwoAndTouchNothing) {
    const std::vector<std::vector<std::string>> cases{
        {"bogus"},
        {"prefs", "bogus"},
        {"prefs"},
        {"prefs", "list", "extra"},
        {"prefs", "get"},
        {"prefs", "set", "Coins", "int"},
        {"prefs", "set", "Coins", "float", "1"},
        {"prefs", "set", "Coins", "int", "12x"},
        {"prefs", "set", "Coins", "int", ""},
        {"prefs", "set", "Coins", "int", " 12"},
        {"prefs", "set", "Coins", "int", "1.5"},
        {"prefs", "set", "Coins", "int", "2147483648"},
        {"prefs", "set", "Coins", "int", "-2147483649"},
        {"prefs", "set", "best", "text", "12"},
        {"prefs", "set", "Store", "int", "1"},
        {"prefs", "set", "APPID", "int", "1"},
        {"prefs", "set", "Coins", "int", "1", "2"},
    };
    for (std::vector<std::string> args : cases) {
        std::string shown;
        for (const auto& a : args) {
            shown += "[" + a + "]";
        }
        args.emplace_back("--prefs");
        args.push_back(store_.string());
        Outcome result = run(args);
        EXPECT_EQ(result.code, 2) << shown;
        EXPECT_FALSE(result.err.empty()) << shown;
        EXPECT_TRUE(fs::is_empty(dir_)) << shown;
    }
}

TEST_F(PrefsCommandTest, UnopenableStoreExitsWithOneNamingThePathAndIsLeftAlone) {
    const std::string text = "this is not a store\n";
    std::ofstream(store_) << text;
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"list"}, {"get", "best"}, {"set", "best", "int", "1"}}) {
        Outcome result = prefs(args);
        EXPECT_EQ(result.code, 1) << args[0];
        EXPECT_NE(result.err.find(store_.string()), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("aside"), std::string::npos) << result.err;
        EXPECT_EQ(readBytes(store_), text);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PrefsCommandTest, HelpNamesTheSubcommandsAndExitsWithZero) {
    Outcome top = run({"--help"});
    EXPECT_EQ(top.code, 0);
    EXPECT_NE(top.out.find("prefs"), std::string::npos) << top.out;

    Outcome set = run({"prefs", "set", "--help"});
    EXPECT_EQ(set.code, 0);
    EXPECT_NE(set.out.find("KIND"), std::string::npos) << set.out;
    EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace pillars
