// The pond's lure: its key and cast, its minutes, the fishing cast it ends, the question about a
// lure that still holds, and its options.
#include <gtest/gtest.h>

#include "pond/pond.h"
#include "pond/pond_options.h"

namespace pond {
namespace {

constexpr std::uint16_t kLureKey = 0x32;

TEST(PondLure, ItsCastPutsItOnForItsMinutesCountedFromTheCastsEnd) {
    Pond pond(Options{.lure = {.minutes = 1, .castMs = 3000}});
    pond.KeyDown(kLureKey, 1000);
    pond.KeyDown(kCastKey, 2000);  // refused while the lure's cast runs
    EXPECT_EQ(pond.counters().casts, 0);
    pond.Advance(3999);
    EXPECT_EQ(pond.counters().lure.on, 0);
    pond.Advance(4000);
    EXPECT_EQ(pond.counters().lure.on, 1);

    pond.KeyDown(kCastKey, 5000);
    EXPECT_EQ(pond.counters().lure.castsUnlured, 0);
    pond.RightClick({0, 0}, false, 5100);  // reels in (a miss)
    // It holds until 64000; a key before then asks, and early is more than 10 s before.
    pond.KeyDown(kLureKey, 50000);
    pond.KeyDown(kLureKey, 55000);
    EXPECT_EQ(pond.counters().lure.replaceQuestions, 2);
    EXPECT_EQ(pond.counters().lure.early, 1);
    EXPECT_TRUE(pond.CurrentLook().lure.question);
    pond.KeyDown(0x1B, 56000);  // Escape
    EXPECT_FALSE(pond.CurrentLook().lure.question);
    EXPECT_EQ(pond.counters().lure.on, 1) << "nothing was replaced";

    // Run out: two casts go without, then a new lure goes on.
    pond.KeyDown(kCastKey, 64000);
    pond.KeyDown(kCastKey, 70000);
    pond.KeyDown(kLureKey, 80000);
    pond.Advance(83000);
    pond.KeyDown(kCastKey, 84000);
    const LureCounters& lure = pond.counters().lure;
    EXPECT_EQ(lure.on, 2);
    EXPECT_EQ(lure.castsUnlured, 2);
    EXPECT_EQ(lure.mostUnluredInARow, 2);
    EXPECT_EQ(lure.endedCasts, 0);
    EXPECT_EQ(lure.keys, 4);
}

TEST(PondLure, UsedWhileABobberIsOutItEndsTheCast) {
    Pond pond(Options{.landMs = 300, .biteRange = BiteRange{.minMs = 1000, .maxMs = 1000}});
    pond.KeyDown(kCastKey, 0);
    pond.Advance(1500);  // splashing
    ASSERT_EQ(pond.bobberState(), Pond::BobberState::Splashing);
    pond.KeyDown(kLureKey, 1500);
    EXPECT_EQ(pond.bobberState(), Pond::BobberState::None);
    EXPECT_FALSE(pond.HotArea());
    EXPECT_EQ(pond.counters().escaped, 1);
    EXPECT_EQ(pond.counters().lure.endedCasts, 1);
    pond.Advance(4500);
    EXPECT_EQ(pond.counters().lure.on, 1) << "the lure's own cast goes on";
}

TEST(PondLure, ItsOptions) {
    CommandLine c;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({L"--lure", L"Q,15", L"--lure-minute", L"5000", L"--lure-cast", L"800"}, c, error))
        << error;
    EXPECT_EQ(c.options.lure, (LureOptions{.key = 'Q', .minutes = 15, .minuteMs = 5000, .castMs = 800}));
    for (const auto& [name, value] : {std::pair{L"--lure", L"q,15"},
                                      {L"--lure", L"Q,0"},
                                      {L"--lure", L"Q,61"},
                                      {L"--lure", L"QQ,5"},
                                      {L"--lure", L"Q"},
                                      {L"--lure-minute", L"50"},
                                      {L"--lure-cast", L"x"}}) {
        CommandLine bad;
        EXPECT_FALSE(ParseCommandLine({name, value}, bad, error)) << static_cast<int>(value[0]);
        EXPECT_NE(error.find("expected"), std::string::npos) << error;
        EXPECT_EQ(bad.options.lure, LureOptions{});
    }
}

}  // namespace
}  // namespace pond
