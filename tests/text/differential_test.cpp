// The single-pass engine against the simple model, on seeded random texts.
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

TEST_F(Differential, RepairMatchesTheModel) {
    std::mt19937 rng(SEED);
    int returned = 0, recognised = 0;
    for (int i = 0; i < CASES; ++i) {
        std::u16string given = random_text(rng);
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
        returned += expected.returned;
        recognised += expected.allocates;
        if (HasFailure())
            break;
    }
    // The generator must reach every outcome, or the comparison says little.
    EXPECT_GT(returned, CASES / 10) << "too few repaired texts";
    EXPECT_GT(recognised - returned, CASES / 50) << "too few recognised clean texts";
    EXPECT_GT(CASES - recognised, CASES / 10) << "too few unrecognised texts";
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
