// The repair on real content: texts shaped from real URLs and prose the way
// people copy them, each judged against what the user wanted. Prints, per
// shape, how many came back exact, were left alone or were damaged, and fails
// on any damaged text of a shape whose answer is known.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "block_reader.h"
#include "hosted_fixture.h"
#include "notation.h"
#include "real_texts.h"
#include "url_text.h"

namespace {

const unsigned SEED = 20261219;
const int CASES_PER_SHAPE = 400;

struct Tally {
    int exact = 0, left_alone = 0, damaged = 0;
    std::string first_damage;
};

const char *wanted_name(real::Wanted wanted) {
    switch (wanted) {
    case real::Wanted::url:
        return "the URL";
    case real::Wanted::left_alone:
        return "as copied";
    default:
        return "unknown";
    }
}

class RealContent : public HostedMemory {};

TEST_F(RealContent, CopiesComeBackAsTheUserWanted) {
    real::Maker maker;
    ASSERT_GE(maker.urls.size(), 300u) << "the URL corpus is missing: " << VORLENT_CORPUS_DIR;
    ASSERT_GE(maker.prose.size(), 300u) << "the prose corpus is missing: " << VORLENT_CORPUS_DIR;
    std::mt19937 rng(SEED);
    std::printf("%-38s %-9s %6s %6s %10s %8s\n", "shape", "wanted", "cases", "exact", "left alone",
                "damaged");
    for (const real::Shape &shape : real::shapes(maker)) {
        Tally tally;
        for (int i = 0; i < CASES_PER_SHAPE; ++i) {
            real::Copy copy = shape.make(rng);
            HGLOBAL block = repair_url_text(copy.text.c_str());
            if (block == nullptr) {
                ++tally.left_alone;
                continue;
            }
            std::u16string repaired(block_units(block).c_str());
            GlobalFree(block);
            if (shape.wanted != real::Wanted::left_alone && repaired == copy.url) {
                ++tally.exact;
                continue;
            }
            if (++tally.damaged == 1)
                tally.first_damage = shown(copy.text) + " became " + shown(repaired);
        }
        std::printf("%-38s %-9s %6d %6d %10d %8d\n", shape.name, wanted_name(shape.wanted),
                    CASES_PER_SHAPE, tally.exact, tally.left_alone, tally.damaged);
        if (shape.wanted != real::Wanted::unknown) {
            EXPECT_EQ(0, tally.damaged) << shape.name << ", for instance " << tally.first_damage;
        } else if (tally.damaged > 0) {
            std::printf("    e.g. %s\n", tally.first_damage.c_str());
        }
        EXPECT_EQ(0u, hosted::live_blocks()) << shape.name << ": a block was left behind";
    }
}

} // namespace
