#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/App.h"
#include "storage/PreferenceStore.h"
#include "support/CommandTestKit.h"

namespace pillars {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::readBytes;

class PrefsCommandTest : public test::CommandTest {
protected:
    // `pillars prefs <args...> --prefs <store>`
    Outcome prefs(std::vector<std::string> args) const {
        args.insert(args.begin(), "prefs");
        args.emplace_back("--prefs");
        args.push_back(store_.string());
        return run(args);
    }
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

// A look opens the store read-only: it leaves no -wal or -shm it did not
// find, whether the store was closed, is held by a game, or sits in a folder
// the user may not write to.
TEST_F(PrefsCommandTest, LookingAtAStoreLeavesNoFileItDidNotFind) {
    ASSERT_EQ(prefs({"set", "best", "int", "12"}).code, 0);
    auto names = [this] {
        std::set<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
            found.insert(e.path().filename().string());
        }
        return found;
    };
    auto look = [&](const std::string& expectedBest) {
        const std::set<std::string> before = names();
        Outcome list = prefs({"list"});
        EXPECT_EQ(list.code, 0) << list.err;
        EXPECT_NE(list.out.find("best\tint\t" + expectedBest + "\n"), std::string::npos) << list.out;
        Outcome get = prefs({"get", "best"});
        EXPECT_EQ(get.out, expectedBest + "\n") << get.err;
        EXPECT_EQ(names(), before);
    };
    {
        SCOPED_TRACE("a store closed cleanly");
        look("12");
        EXPECT_EQ(names(), std::set<std::string>{"prefs.sqlite3"});
    }
    {
        SCOPED_TRACE("a store a game holds");
        PreferenceStore game(store_);
        game.writeInt("best", 30);
        ASSERT_TRUE(game.save());
        look("30");
    }
    {
        SCOPED_TRACE("a store in a folder that cannot be written");
        ::chmod(store_.c_str(), 0644);
        ::chmod(dir_.c_str(), 0555);
        int result[2];
        ASSERT_EQ(::pipe(result), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(result[0]);
            // Root may write anywhere, so as root the look is taken as "nobody".
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                ::_exit(3);
            }
            Outcome list = prefs({"list"});
            std::string report = std::to_string(list.code) + "\n" + list.out + list.err;
            ssize_t n = ::write(result[1], report.data(), report.size());
            ::_exit(n == static_cast<ssize_t>(report.size()) ? 0 : 4);
        }
        ::close(result[1]);
        std::string report;
        char buffer[4096];
        for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;) {
            report.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(result[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::chmod(dir_.c_str(), 0700);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(report.rfind("0\n", 0), 0u) << report;
        EXPECT_NE(report.find("best\tint\t30\n"), std::string::npos) << report;
        EXPECT_EQ(names(), std::set<std::string>{"prefs.sqlite3"});
    }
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
    struct Case {
        std::vector<std::string> args;
        const char* errPart;
    };
    const std::vector<Case> cases{
        {{"bogus"}, "bogus"},
        {{"prefs", "bogus"}, "bogus"},
        {{"prefs"}, "say what to do: list, get KEY, set KEY int|text VALUE or move-aside"},
        {{"prefs", "list", "extra"}, "extra"},
        {{"prefs", "get"}, "KEY is required"},
        {{"prefs", "set", "Coins", "int"}, "VALUE is required"},
        {{"prefs", "set", "Coins", "float", "1"}, "the kind must be int or text, not \"float\""},
        {{"prefs", "set", "Coins", "INT", "1"}, "not \"INT\""},
        {{"prefs", "set", "Coins", "int", "12x"}, "\"12x\" is not a whole number from -2147483648"},
        {{"prefs", "set", "Coins", "int", ""}, "\"\" is not a whole number"},
        {{"prefs", "set", "Coins", "int", " 12"}, "\" 12\" is not a whole number"},
        {{"prefs", "set", "Coins", "int", "+12"}, "\"+12\" is not a whole number"},
        {{"prefs", "set", "Coins", "int", "1.5"}, "\"1.5\" is not a whole number"},
        {{"prefs", "set", "Coins", "int", "1e3"}, "\"1e3\" is not a whole number"},
        {{"prefs", "set", "Coins", "int", "0x10"}, "\"0x10\" is not a whole number"},
        {{"prefs", "set", "Coins", "int", "nan"}, "\"nan\" is not a whole number"},
        {{"prefs", "set", "Coins", "int", "2147483648"}, "\"2147483648\" is not a whole number"},
        {{"prefs", "set", "Coins", "int", "-2147483649"}, "\"-2147483649\" is not a whole number"},
        {{"prefs", "set", "best", "text", "12"},
         "the game reads \"best\" as int, so it cannot be set as text"},
        {{"prefs", "set", "Store", "int", "1"}, "the game reads \"Store\" as text"},
        {{"prefs", "set", "APPID", "int", "1"}, "the game reads \"APPID\" as text"},
        {{"prefs", "set", "Coins", "int", "1", "2"}, "2"},
        {{"prefs", "list", "--no-such-option"}, "--no-such-option"},
        {{"prefs", "move-aside", "extra"}, "extra"},
        {{"prefs", "move-aside", "--force=maybe"}, "--force"},
        {{"prefs", "list", "--frames", "5"}, "--frames is not an option of `prefs`"},
        {{"prefs", "set", "best", "int", "1", "--screenshot", "x.png"},
         "--screenshot is not an option of `prefs`"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) {
            shown += "[" + a + "]";
        }
        std::vector<std::string> args = c.args;
        args.emplace_back("--prefs");
        args.push_back(store_.string());
        Outcome result = run(args);
        EXPECT_EQ(result.code, 2) << shown;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_NE(result.err.find(c.errPart), std::string::npos) << shown << " " << result.err;
        EXPECT_TRUE(fs::is_empty(dir_)) << shown;
    }
    // An empty path is no path.
    Outcome empty = run({"prefs", "set", "best", "int", "1", "--prefs", ""});
    EXPECT_EQ(empty.code, 2);
    EXPECT_NE(empty.err.find("--prefs needs a path"), std::string::npos) << empty.err;
}

// Keys and values only ever reach the store as bound values.
TEST_F(PrefsCommandTest, KeysAndValuesThatLookLikeSqlRoundTrip) {
    const std::vector<std::pair<std::string, std::string>> entries{
        {"x'); DROP TABLE prefs;--", "'); DELETE FROM prefs WHERE 1;--"},
        {"quote'", "a'b\"c"},
        {"\"", "$(touch ran) `touch ran`"},
    };
    for (const auto& [key, value] : entries) {
        ASSERT_EQ(prefs({"set", key, "text", value}).code, 0) << key;
    }
    ASSERT_EQ(prefs({"set", "best", "int", "5"}).code, 0);
    for (const auto& [key, value] : entries) {
        EXPECT_EQ(prefs({"get", key}).out, value + "\n") << key;
    }
    Outcome list = prefs({"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out,
              "\"\ttext\t$(touch ran) `touch ran`\n"
              "best\tint\t5\n"
              "quote'\ttext\ta'b\"c\n"
              "x'); DROP TABLE prefs;--\ttext\t'); DELETE FROM prefs WHERE 1;--\n");
    EXPECT_FALSE(fs::exists("ran"));
}

// A config server once fed the store an ad id built to retitle the terminal
// of whoever looks at it: neither `get` nor `list` hands its bytes over raw,
// and the escaped text still tells exactly what is stored.
TEST_F(PrefsCommandTest, TextsThatWouldSteerTheTerminalArePrintedEscaped) {
    const std::string hostile = std::string("id\x1b]0;owned\x07\x1b[2J\0\r", 18) + "\xe2\x80\xae" + "rtl" +
                                "\xe2\x81\xa6" + "\xc2\x9b" + "\x7f\xff" + std::string(65000, 'A');
    const std::string shown =
        "id\\x1b]0;owned\\x07\\x1b[2J\\x00\\r\\u202ertl\\u2066\\u009b\\x7f\\xff" + std::string(65000, 'A');
    {
        PreferenceStore store(store_);
        store.writeText("APPID", hostile);
        store.writeText("bell\x07key", "plain");
        store.writeText("Store", "a\\b \xe2\x86\x92 \xc3\xa9");
        ASSERT_TRUE(store.save());
    }
    Outcome get = prefs({"get", "APPID"});
    EXPECT_EQ(get.code, 0) << get.err;
    EXPECT_EQ(get.out, shown + "\n");
    EXPECT_NE(get.err.find("escaped"), std::string::npos) << get.err;

    Outcome plain = prefs({"get", "Store"});
    EXPECT_EQ(plain.out, "a\\b \xe2\x86\x92 \xc3\xa9\n") << "a plain text is printed as stored";
    EXPECT_EQ(plain.err, "");

    Outcome list = prefs({"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out, "APPID\ttext\t" + shown + "\n" +
                            "Store\ttext\ta\\\\b \xe2\x86\x92 \xc3\xa9\n"
                            "bell\\x07key\ttext\tplain\n");
}

TEST_F(PrefsCommandTest, UnopenableStoreExitsWithOneNamingThePathAndIsLeftAlone) {
    const std::string text = "this is not a store\n";
    std::ofstream(store_) << text;
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"list"}, {"get", "best"}, {"set", "best", "int", "1"}}) {
        Outcome result = prefs(args);
        EXPECT_EQ(result.code, 1) << args[0];
        EXPECT_NE(result.err.find(store_.string()), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("Run `pillars prefs move-aside --prefs " + store_.string() + "`"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(readBytes(store_), text);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A loop of links gets one verdict from every command: it cannot be opened.
TEST_F(PrefsCommandTest, ALoopOfLinksCannotBeOpenedWhicheverCommandMeetsIt) {
    fs::create_symlink("other.sqlite3", store_);
    fs::create_symlink(store_.filename(), dir_ / "other.sqlite3");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"prefs", "list"},
             {"prefs", "get", "best"},
             {"prefs", "set", "best", "int", "1"},
             {"prefs", "move-aside"},
             {"sim", "--frames", "1"},
         }) {
        std::vector<std::string> withPath = args;
        withPath.emplace_back("--prefs");
        withPath.push_back(store_.string());
        Outcome result = run(withPath);
        EXPECT_EQ(result.code, 1) << args[1] << " " << result.err;
        EXPECT_NE(result.err.find("it cannot be opened (a loop of symbolic links)"), std::string::npos)
            << result.err;
        EXPECT_TRUE(fs::is_symlink(store_));
    }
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
