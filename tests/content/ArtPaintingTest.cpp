#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/Art.h"
#include "content/ArtPainting.h"

namespace pillars::test {
namespace {

// Small pictures whose rows say which job and row they are (ten times the
// job's number, plus the row), that count the rows painted. Every third
// one can be painted in bands, as the skies are.
constexpr int kPlainRows = 2;
constexpr int kBandedRows = 9;

int rowsOf(int job) { return job % 3 == 0 ? kBandedRows : kPlainRows; }

PixelImage rowsOfJob(int job, int first, int count) {
    PixelImage image(3, count);
    for (int y = 0; y < count; ++y) {
        std::fill(image.pixel(0, y), image.pixel(0, y) + 12, static_cast<std::uint8_t>(job * 10 + first + y));
    }
    return image;
}

struct CountedJobs {
    explicit CountedJobs(int n) : painted(std::make_shared<std::vector<std::atomic<int>>>(n)) {
        for (int i = 0; i < n; ++i) {
            auto counts = painted;
            ArtJob job{"job-" + std::to_string(i),
                       {},
                       [counts, i] {
                           (*counts)[static_cast<std::size_t>(i)] += rowsOf(i);
                           return rowsOfJob(i, 0, rowsOf(i));
                       },
                       {},
                       0};
            if (rowsOf(i) == kBandedRows) {
                job.rows = kBandedRows;
                job.paintRows = [counts, i](RowBand rows) {
                    (*counts)[static_cast<std::size_t>(i)] += rows.count;
                    return rowsOfJob(i, rows.first, rows.count);
                };
            }
            jobs.push_back(std::move(job));
        }
    }
    int rowsPainted(int i) const { return (*painted)[static_cast<std::size_t>(i)].load(); }
    std::vector<ArtJob> jobs;
    std::shared_ptr<std::vector<std::atomic<int>>> painted;
};

int numberOf(const PaintedArt& a) { return std::stoi(a.name.substr(4)); }

bool paintedAsItsJob(const PaintedArt& a) {
    const int job = numberOf(a);
    if (a.image.width != 3 || a.image.height != rowsOf(job) ||
        a.image.rgba.size() != std::size_t{3} * 4 * static_cast<std::size_t>(rowsOf(job))) {
        return false;
    }
    for (int y = 0; y < a.image.height; ++y) {
        if (!std::all_of(a.image.pixel(0, y), a.image.pixel(0, y) + 12,
                         [&](std::uint8_t v) { return v == static_cast<std::uint8_t>(job * 10 + y); })) {
            return false;
        }
    }
    return true;
}

// Whatever order the window takes its pictures in (one by name as a frame
// draws it, those finished between frames, the rest at once), with any
// number of painters, each picture is handed out exactly once, each of its
// rows painted exactly once (in bands or whole), and it is its own job's.
TEST(ArtPaintingTest, EveryPictureIsHandedOutAndPaintedOnceWhateverTheOrderOfTaking) {
    constexpr int kJobs = 24;
    for (unsigned workers : {0u, 1u, 3u, 8u}) {
        for (unsigned seed = 1; seed <= 25; ++seed) {
            SCOPED_TRACE("workers " + std::to_string(workers) + ", seed " + std::to_string(seed));
            CountedJobs counted(kJobs);
            std::mt19937 random(seed);
            std::vector<int> handed(kJobs, 0);
            const bool takesAll = random() % 4 != 0;
            auto note = [&](const PaintedArt& a) {
                EXPECT_TRUE(paintedAsItsJob(a)) << a.name;
                ++handed[static_cast<std::size_t>(numberOf(a))];
            };
            {
                ArtPainting painting(counted.jobs, workers);
                const int steps = static_cast<int>(random() % 30);
                for (int s = 0; s < steps; ++s) {
                    if (random() % 3 == 0) {
                        for (const PaintedArt& a : painting.takeFinished()) {
                            note(a);
                        }
                    } else {
                        const int i = static_cast<int>(random() % kJobs);
                        std::optional<PaintedArt> a = painting.take("job-" + std::to_string(i));
                        if (a) {
                            note(*a);
                        } else {
                            EXPECT_EQ(handed[static_cast<std::size_t>(i)], 1)
                                << "only a taken one is refused";
                        }
                    }
                }
                EXPECT_FALSE(painting.take("no-such-job").has_value());
                if (takesAll) {
                    for (const PaintedArt& a : painting.takeAll()) {
                        note(a);
                    }
                    EXPECT_TRUE(painting.done());
                    EXPECT_TRUE(painting.takeAll().empty());
                }
                // Else it is dropped with pictures not taken.
            }
            for (int i = 0; i < kJobs; ++i) {
                if (takesAll) {
                    EXPECT_EQ(handed[static_cast<std::size_t>(i)], 1) << i;
                } else {
                    EXPECT_LE(handed[static_cast<std::size_t>(i)], 1) << i;
                }
                EXPECT_LE(counted.rowsPainted(i), rowsOf(i)) << i;
                if (handed[static_cast<std::size_t>(i)] == 1) {
                    EXPECT_EQ(counted.rowsPainted(i), rowsOf(i)) << i;
                }
            }
        }
    }
}

// Without painters nothing is painted before it is asked for: a window's
// first frame then paints exactly the pictures it draws.
TEST(ArtPaintingTest, WithoutPaintersOnlyWhatIsTakenIsPainted) {
    CountedJobs counted(6);
    ArtPainting painting(counted.jobs, 0);
    std::optional<PaintedArt> fourth = painting.take("job-4");
    ASSERT_TRUE(fourth.has_value());
    EXPECT_TRUE(paintedAsItsJob(*fourth));
    EXPECT_TRUE(painting.takeFinished().empty());
    EXPECT_FALSE(painting.done());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(counted.rowsPainted(i), i == 4 ? rowsOf(4) : 0) << i;
    }
    std::vector<PaintedArt> rest = painting.takeAll();
    std::vector<std::string> names;
    for (const PaintedArt& a : rest) {
        names.push_back(a.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"job-0", "job-1", "job-2", "job-3", "job-5"}))
        << "in the jobs' order";
    EXPECT_TRUE(painting.done());
}

// The game's own pictures, taken one by one in another order while the
// painters work, are the pictures painted all at once.
TEST(ArtPaintingTest, TheGamesPicturesTakenByNameAreThoseOfAPaintingAllAtOnce) {
    const std::vector<PaintedArt> atOnce = paintArt(gameArt(320.0f), 2);
    ArtPainting painting(gameArt(320.0f), 3);
    std::set<std::string> seen;
    for (auto it = atOnce.rbegin(); it != atOnce.rend(); ++it) {
        std::optional<PaintedArt> one = painting.take(it->name);
        ASSERT_TRUE(one.has_value()) << it->name;
        EXPECT_EQ(one->image.width, it->image.width) << it->name;
        EXPECT_EQ(one->image.rgba, it->image.rgba) << it->name;
        EXPECT_EQ(one->style.left, it->style.left) << it->name;
        seen.insert(one->name);
    }
    EXPECT_EQ(seen.size(), atOnce.size());
    EXPECT_TRUE(painting.done());
}

// The skies, painted in bands on several threads, are the skies painted
// whole.
TEST(ArtPaintingTest, PicturesPaintedInBandsAreThosePaintedWhole) {
    int banded = 0;
    for (const ArtJob& job : gameArt(320.0f)) {
        if (!job.paintRows) {
            continue;
        }
        ++banded;
        ArtPainting painting({job}, 3);
        std::optional<PaintedArt> inBands = painting.take(job.name);
        ASSERT_TRUE(inBands.has_value()) << job.name;
        PixelImage whole = job.paint();
        EXPECT_EQ(inBands->image.width, whole.width) << job.name;
        EXPECT_EQ(inBands->image.height, whole.height) << job.name;
        EXPECT_EQ(inBands->image.height, job.rows) << job.name;
        EXPECT_TRUE(inBands->image.rgba == whole.rgba) << job.name;
    }
    EXPECT_EQ(banded, 3) << "the three skies";
}

}  // namespace
}  // namespace pillars::test
