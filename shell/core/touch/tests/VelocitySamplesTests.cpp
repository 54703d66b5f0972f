// Velocity from the ring of samples: the 300 ms window, the six-pair limit, reversals, samples of one
// tick, the wrap of the tick count and the ring's capacity.
#include "touch/VelocitySamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace shell;

namespace {

struct Sample {
    double y;
    DWORD tick;
};

struct VelocityCase {
    const char* name;
    std::vector<Sample> samples; // oldest first
    double expected;              // px/s of the content (against the finger)
};

TEST(KineticVelocity, VelocityFromTheNewestPairs) {
    const DWORD wrap = 0xFFFFFFC0;
    const VelocityCase cases[] = {
        {"one sample", {{100, 0}}, 0},
        {"steady upward finger", {{100, 0}, {88, 100}, {76, 200}}, 120},
        {"downward finger", {{100, 0}, {110, 50}}, -200},
        {"samples of one tick are skipped", {{100, 0}, {88, 100}, {82, 100}, {76, 200}}, 90},
        {"all of one tick", {{100, 5}, {80, 5}}, 0},
        {"a reversal ends the walk", {{0, 0}, {10, 100}, {20, 200}, {15, 250}}, 100},
        {"older than 300 ms is left out", {{0, 0}, {100, 99}, {90, 300}, {80, 400}}, 100},
        {"exactly 300 ms counts", {{0, 100}, {100, 200}, {110, 300}, {120, 400}}, -400},
        {"at most six pairs", {{0, 0}, {100, 10}, {101, 20}, {102, 30}, {103, 40}, {104, 50}, {105, 60}, {106, 70}},
         -100},
        {"across the wrap of the tick count", {{100, wrap}, {94, wrap + 50}, {88, wrap + 100}}, 120},
    };
    for (const VelocityCase& c : cases) {
        SCOPED_TRACE(c.name);
        VelocitySamples samples;
        for (const Sample& s : c.samples) samples.Add(0, s.y, s.tick);
        const double velocity = samples.VelocityY();
        EXPECT_TRUE(std::isfinite(velocity));
        EXPECT_NEAR(velocity, c.expected, 1e-9);
    }
}

TEST(KineticVelocity, AxesAreMeasuredApart) {
    VelocitySamples samples;
    samples.Add(0, 0, 0);
    samples.Add(30, -10, 100);
    EXPECT_NEAR(samples.VelocityX(), -300, 1e-9);
    EXPECT_NEAR(samples.VelocityY(), 100, 1e-9);
}

TEST(KineticVelocity, TheRingKeepsTheNewestTwenty) {
    VelocitySamples samples;
    // 25 samples: the first five move fast and must have been overwritten.
    for (int i = 0; i < 25; ++i) samples.Add(0, i < 5 ? i * 1000.0 : 5000.0 + i, i * 10);
    EXPECT_EQ(samples.Count(), VelocitySamples::kCapacity);
    EXPECT_EQ(samples.NewestTick(), 240u);
    EXPECT_NEAR(samples.VelocityY(), -100, 1e-9);
    samples.Clear();
    EXPECT_EQ(samples.Count(), 0);
    EXPECT_EQ(samples.VelocityY(), 0);
}

} // namespace
