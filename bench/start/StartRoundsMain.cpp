// The start as a player meets it: whole processes, from their exec to their
// first picture shown (bench/start/FirstPresent.cpp reports the moment),
// the game, a program doing the same work with SDL alone, and a bare SDL
// window, taken in turn round after round so that all three meet the
// display server and the machine in the same state.
//
//   pillars_start_rounds --game PILLARS --floor PILLARS_FLOOR --shim LIBFIRSTPRESENT
//                        [--rounds 20] [--work DIR]
//
// Before the rounds (untimed) the game is started once in this process to
// note the texts of its first frame, and its pictures are painted: both are
// written to DIR for the same-work program, which uploads and draws them.
// Prints KEY=VALUE lines: each one's median start in milliseconds, its
// spread (coefficient of variation), and the ratios of the game's median to
// each floor's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BareFirstFrame.h"
#include "app/WindowGame.h"
#include "content/Art.h"
#include "core/Log.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Starts `argv` with the shim preloaded and returns the milliseconds from
// just before its spawn to its first present; negative if it showed none.
double timeStart(const std::vector<std::string>& argv, const std::string& shim) {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1.0;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 &&
            std::strncmp(*e, "PILLARS_FIRST_PRESENT_FD=", 25) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("LD_PRELOAD=" + shim);
    env.push_back("PILLARS_FIRST_PRESENT_FD=" + std::to_string(fds[1]));
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const long long from = monotonicNs();
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string said;
    char buffer[64];
    ssize_t n = 0;
    while (spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    if (spawned == 0) {
        waitpid(pid, &status, 0);
    }
    if (spawned != 0 || said.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1.0;
    }
    return static_cast<double>(std::stoll(said) - from) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The coefficient of variation as a percentage; "-" for fewer than two.
std::string spreadText(const std::vector<double>& v);

double spread(const std::vector<double>& v) {
    double mean = 0.0;
    for (double x : v) {
        mean += x;
    }
    mean /= static_cast<double>(v.size());
    double var = 0.0;
    for (double x : v) {
        var += (x - mean) * (x - mean);
    }
    return v.size() > 1 ? std::sqrt(var / static_cast<double>(v.size() - 1)) / mean : 0.0;
}

std::string spreadText(const std::vector<double>& v) {
    if (v.size() < 2) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.0f %%", spread(v) * 100.0);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Times whole starts of the game and its floors, exec to first present");
    std::string game;
    std::string floor;
    std::string shim;
    std::string work = (fs::temp_directory_path() / "pillars-start-rounds").string();
    int rounds = 20;
    app.add_option("--game", game, "The pillars program")->required();
    app.add_option("--floor", floor, "The pillars_floor program")->required();
    app.add_option("--shim", shim, "The first-present library")->required();
    app.add_option("--rounds", rounds, "Rounds of the three starts (default 20)")->check(CLI::PositiveNumber);
    app.add_option("--work", work, "A folder for the noted texts, the pictures and the game's store");
    CLI11_PARSE(app, argc, argv);

    fs::create_directories(work);
    const fs::path prefs = fs::path(work) / "prefs.sqlite3";
    // The texts of the game's first frame, noted from one start of it here.
    std::vector<pillars::TextRequest> texts;
    {
        pillars::log::setStderrEnabled(false);
        pillars::WindowGameOptions options;
        options.prefsPath = prefs;
        options.frames = 1;
        options.seed = 1;
        options.textsMade = &texts;
        std::ostringstream out;
        std::ostringstream err;
        if (pillars::runWindowGame(options, out, err) != 0) {
            std::cerr << "pillars_start_rounds: the game did not start: " << err.str() << "\n";
            return 1;
        }
        pillars::log::setStderrEnabled(true);
    }
    const fs::path textsFile = fs::path(work) / "texts.txt";
    {
        std::ofstream t(textsFile);
        for (const pillars::TextRequest& r : texts) {
            t << r.pixelSize << ' ' << r.maxWidth << ' ' << r.text << '\n';
        }
    }
    const fs::path artFile = fs::path(work) / "art.rgba";
    std::size_t pictures = 0;
    {
        std::ofstream a(artFile, std::ios::binary);
        for (const pillars::PaintedArt& p : pillars::paintArt(pillars::gameArt(pillars::kBareHeight), 4)) {
            const std::int32_t size[2] = {p.image.width, p.image.height};
            a.write(reinterpret_cast<const char*>(size), sizeof size);
            a.write(reinterpret_cast<const char*>(p.image.rgba.data()),
                    static_cast<std::streamsize>(p.image.rgba.size()));
            ++pictures;
        }
    }
    const std::vector<std::string> ours = {game,
                                           "--frames",
                                           "1",
                                           "--prefs",
                                           prefs.string(),
                                           "--analytics",
                                           (fs::path(work) / "analytics.jsonl").string()};
    const std::vector<std::string> same = {floor, "start-same", artFile.string(), textsFile.string()};
    const std::vector<std::string> bare = {floor, "start-bare"};
    std::vector<double> o;
    std::vector<double> s;
    std::vector<double> b;
    for (int round = 0; round < rounds; ++round) {
        const double a = timeStart(ours, shim);
        const double c = timeStart(same, shim);
        const double d = timeStart(bare, shim);
        if (a < 0.0 || c < 0.0 || d < 0.0) {
            std::cerr << "pillars_start_rounds: a start showed no picture (game " << a << ", same work " << c
                      << ", bare " << d << " ms)\n";
            return 1;
        }
        o.push_back(a);
        s.push_back(c);
        b.push_back(d);
    }
    std::printf("start_rounds=%d\nstart_texts=%zu\nstart_pictures=%zu\n", rounds, texts.size(), pictures);
    std::printf("start_ours_ms=%.1f\nstart_same_ms=%.1f\nstart_bare_ms=%.1f\n", median(o), median(s),
                median(b));
    std::printf("start_ours_spread=%s\nstart_same_spread=%s\nstart_bare_spread=%s\n", spreadText(o).c_str(),
                spreadText(s).c_str(), spreadText(b).c_str());
    const double toSame = median(o) / median(s);
    const double toBare = median(o) / median(b);
    // The spread of the ratio: of each round's own, the game's start over
    // the floor's taken next to it.
    std::vector<double> perRoundSame;
    std::vector<double> perRoundBare;
    for (std::size_t i = 0; i < o.size(); ++i) {
        perRoundSame.push_back(o[i] / s[i]);
        perRoundBare.push_back(o[i] / b[i]);
    }
    std::printf("start_same_ratio=%.2f ×\nstart_bare_ratio=%.2f ×\nstart_same_met=%s\n", toSame, toBare,
                toSame <= 1.1 ? "met" : "**not met**");
    std::printf("start_same_ratio_spread=%s\nstart_bare_ratio_spread=%s\n", spreadText(perRoundSame).c_str(),
                spreadText(perRoundBare).c_str());
    return 0;
}
