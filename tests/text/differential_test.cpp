// The engine against the simple model, on seeded random texts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "block_reader.h"
#include "hosted_fixture.h"
#include "joined_model.h"
#include "notation.h"
#include "random_texts.h"
#include "url_text.h"

namespace {

const unsigned SEED = 20261218;
const int CASES = 4000;

class Differential : public HostedMemory {};

// How many of a run's texts the model repaired, left alone or did not
// recognise, and of the repaired ones how many showed each of the marks that
// the reading acts on.
struct Reach {
    int returned = 0, recognised = 0, not_one_url = 0;
    int quoted = 0, delimited = 0, hyphenated = 0, closed = 0, punctuated = 0;
    int bracketed = 0, escaped = 0, spaced = 0, barred = 0;
};

// The engine against the model on `cases` texts of make(rng); stops at the
// first case that differs.
template <class Make> Reach compare_with_model(Make make, unsigned seed, int cases) {
    std::mt19937 rng(seed);
    Reach reach;
    for (int i = 0; i < cases; ++i) {
        std::u16string given = make(rng);
        model::Repair expected = model::repair(given);
        hosted::reset_faults();
        HGLOBAL block = repair_url_text(given.c_str());
        EXPECT_EQ(expected.allocates ? 1 : 0, hosted::calls_made(hosted::Call::GlobalAlloc))
            << "case " << i << ": " << shown(given);
        if (!expected.returned) {
            EXPECT_EQ(nullptr, block) << "case " << i << ": " << shown(given);
        } else {
            EXPECT_NE(nullptr, block) << "case " << i << ": " << shown(given);
        }
        if (block != nullptr) {
            std::u16string all = block_units(block);
            EXPECT_EQ(shown(expected.text), shown(all.c_str()))
                << "case " << i << ": " << shown(given);
            EXPECT_EQ(expected.block_units, all.size()) << "case " << i << ": " << shown(given);
            GlobalFree(block);
        }
        EXPECT_EQ(0u, hosted::live_blocks()) << "case " << i << ": " << shown(given);
        if (::testing::Test::HasFailure())
            break;
        reach.returned += expected.returned;
        reach.recognised += expected.allocates;
        reach.not_one_url += expected.not_one_url;
        if (!expected.returned)
            continue;
        std::u16string text = model::until_nul(given);
        size_t first = text.find_first_not_of(u" \t\r\n");
        char16_t lead = first == std::u16string::npos ? 0 : text[first];
        reach.quoted += lead == u'>';
        reach.delimited += model::closer_for(lead) != 0;
        reach.hyphenated += text.find_first_of(u"\u2010\u00AD") != std::u16string::npos;
        reach.closed += text.find_first_of(u">\u27E9\"", first + 1) != std::u16string::npos;
        reach.punctuated += expected.punctuation_dropped;
        reach.bracketed += lead == u'(' || lead == u'[';
        reach.escaped += text.find(u":\\/") != std::u16string::npos;
        reach.spaced +=
            text.find(u" : ") != std::u16string::npos || text.find(u": //") != std::u16string::npos;
        reach.barred += text.find(u"| ") != std::u16string::npos ||
                        text.find(u"\u2502 ") != std::u16string::npos;
    }
    return reach;
}

TEST_F(Differential, RepairMatchesTheModel) {
    Reach reach = compare_with_model(random_text, SEED, CASES);
    // The generator must reach every outcome, or the comparison says little.
    EXPECT_GT(reach.returned, CASES / 10) << "too few repaired texts";
    EXPECT_GT(reach.recognised - reach.returned, CASES / 50) << "too few recognised clean texts";
    EXPECT_GT(CASES - reach.recognised, CASES / 10) << "too few unrecognised texts";
    EXPECT_GT(reach.not_one_url, CASES / 50) << "too few lists, passages and ambiguous lines";
}

// Texts wrapped the ways programs wrap them, each rule's marks among them.
TEST_F(Differential, WrappedTextRepairMatchesTheModel) {
    Reach reach = compare_with_model(random_wrapped_text, SEED + 4, CASES);
    EXPECT_GT(reach.returned, CASES / 10) << "too few repaired texts";
    EXPECT_GT(reach.not_one_url, CASES / 10) << "too few texts that are not one URL";
    EXPECT_GT(reach.quoted, CASES / 40) << "too few repaired quotes";
    EXPECT_GT(reach.delimited, CASES / 40) << "too few repaired delimited URLs";
    EXPECT_GT(reach.hyphenated, CASES / 40) << "too few repaired texts with a formatter's hyphen";
    EXPECT_GT(reach.closed, CASES / 40) << "too few repaired texts holding a closing delimiter";
    EXPECT_GT(reach.punctuated, CASES / 40) << "too few texts whose punctuation went";
    EXPECT_GT(reach.bracketed, CASES / 100) << "too few repaired URLs in brackets";
    EXPECT_GT(reach.escaped, CASES / 200) << "too few repaired JSON strings";
    EXPECT_GT(reach.spaced, CASES / 100) << "too few repaired letter-spaced URLs";
    EXPECT_GT(reach.barred, CASES / 100) << "too few repaired texts behind a bar";
}

// Long texts, with long runs of printable ASCII between the units that matter.
TEST_F(Differential, LongTextRepairMatchesTheModel) {
    std::mt19937 rng(SEED + 2);
    int returned = 0, not_one_url = 0;
    for (int i = 0; i < CASES / 4; ++i) {
        std::u16string given = random_long_text(rng);
        model::Repair expected = model::repair(given);
        returned += expected.returned;
        not_one_url += expected.not_one_url;
        HGLOBAL block = repair_url_text(given.c_str());
        ASSERT_EQ(expected.returned, block != nullptr) << "case " << i << ": " << shown(given);
        if (block != nullptr) {
            std::u16string all = block_units(block);
            std::u16string text(all.c_str());
            ASSERT_EQ(shown(expected.text), shown(text)) << "case " << i << ": " << shown(given);
            ASSERT_EQ(expected.block_units, all.size()) << "case " << i << ": " << shown(given);
            ASSERT_EQ(std::u16string(all.size() - text.size(), u'\0'), all.substr(text.size()))
                << "stale units after the text; case " << i << ": " << shown(given);
            GlobalFree(block);
        }
        ASSERT_EQ(0u, hosted::live_blocks());
    }
    EXPECT_GT(returned, CASES / 40) << "too few repaired long texts";
    EXPECT_GT(not_one_url, CASES / 100) << "too few long lists, passages and ambiguous lines";
}

TEST_F(Differential, CopyWithEveryRoomMatchesTheModel) {
    std::mt19937 rng(SEED + 1);
    const char16_t GUARD = 0xBEEF;
    for (int i = 0; i < CASES / 4; ++i) {
        std::u16string source = random_text(rng);
        std::u16string whole = model::joined(source);
        for (size_t room = 1; room <= model::until_nul(source).size() + 2; ++room) {
            std::vector<WCHAR> buffer(room + 2, GUARD);
            int result = copy_joined(buffer.data(), room, source.c_str());
            std::u16string stored(buffer.data());
            ASSERT_EQ(shown(whole.substr(0, room - 1)), shown(stored))
                << "case " << i << ", room " << room << ": " << shown(source);
            ASSERT_EQ(model::changed_with_room(source, room) ? 1 : 0, result)
                << "case " << i << ", room " << room << ": " << shown(source);
            ASSERT_EQ(GUARD, buffer[room]) << "written beyond the room; case " << i << ", room "
                                           << room << ": " << shown(source);
        }
    }
}

} // namespace
