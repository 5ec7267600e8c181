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
    int returned = 0, recognised = 0, not_one_url = 0;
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
        not_one_url += expected.not_one_url;
        if (HasFailure())
            break;
    }
    // The generator must reach every outcome, or the comparison says little.
    EXPECT_GT(returned, CASES / 10) << "too few repaired texts";
    EXPECT_GT(recognised - returned, CASES / 50) << "too few recognised clean texts";
    EXPECT_GT(CASES - recognised, CASES / 10) << "too few unrecognised texts";
    EXPECT_GT(not_one_url, CASES / 50) << "too few lists, passages and ambiguous lines";
}

// Long texts reach the block copy that the repair uses.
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

// The copy with a known end stores what copy_joined stores, for every room,
// and leaves the cursor at the terminator with the room that is left.
TEST_F(Differential, CountedCopyMatchesCopyJoined) {
    std::mt19937 rng(SEED + 3);
    const char16_t GUARD = 0xBEEF;
    for (int i = 0; i < CASES / 4; ++i) {
        std::u16string source = random_long_text(rng);
        const WCHAR *end = source.c_str() + model::until_nul(source).size();
        // Every small room, a few random ones, and the rooms around the full length.
        std::vector<size_t> rooms;
        for (size_t room = 1; room <= 40; ++room)
            rooms.push_back(room);
        for (int r = 0; r < 8; ++r)
            rooms.push_back(1 + std::uniform_int_distribution<size_t>(0, source.size() + 1)(rng));
        for (size_t room : {source.size(), source.size() + 1, source.size() + 2})
            rooms.push_back(room == 0 ? 1 : room);
        for (size_t room : rooms) {
            std::vector<WCHAR> plain(room + 1, GUARD), counted(room + 1, GUARD);
            int expected = copy_joined(plain.data(), room, source.c_str());
            WCHAR *cursor = counted.data();
            SIZE_T left = room;
            int result = copy_joined_counted(&cursor, &left, source.c_str(), end);
            std::u16string stored(counted.data());
            ASSERT_EQ(shown(std::u16string(plain.data())), shown(stored))
                << "case " << i << ", room " << room << ": " << shown(source);
            ASSERT_EQ(expected, result)
                << "case " << i << ", room " << room << ": " << shown(source);
            ASSERT_EQ(stored.size(), static_cast<size_t>(cursor - counted.data()))
                << "cursor not at the terminator; case " << i << ", room " << room;
            ASSERT_EQ(room - stored.size(), left) << "case " << i << ", room " << room;
            ASSERT_EQ(GUARD, counted[room]) << "written beyond the room; case " << i << ", room "
                                            << room << ": " << shown(source);
        }
    }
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
