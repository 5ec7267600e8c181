// The repair on real content: texts shaped from real URLs and prose the way
// people copy them, and URLs that real programs wrapped (man pages rendered
// by man, mail bodies wrapped by fold and quoted), selected as people
// select them; each judged against what the user wanted. Prints, per shape,
// how many came back exact, were left alone or were damaged; fails on any
// damaged text of a shape whose answer is known, and on any text not exact
// in a shape whose copies prove the URL.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "block_reader.h"
#include "hosted_fixture.h"
#include "notation.h"
#include "real_texts.h"
#include "real_wraps.h"
#include "url_text.h"

namespace {

const unsigned SEED = 20261219;
const int CASES_PER_SHAPE = 400;

struct Tally {
    int exact = 0, left_alone = 0, damaged = 0;
    std::string first_damage, first_left_alone;
};

const char *wanted_name(const real::Judged &shape) {
    switch (shape.wanted) {
    case real::Wanted::url:
        return shape.exact_only ? "URL exact" : "the URL";
    case real::Wanted::left_alone:
        return "as copied";
    default:
        return "unknown";
    }
}

Tally tally(const real::Judged &shape) {
    Tally tally;
    for (const real::Copy &copy : shape.copies) {
        HGLOBAL block = repair_url_text(copy.text.c_str());
        if (block == nullptr) {
            if (++tally.left_alone == 1)
                tally.first_left_alone = shown(copy.text);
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
    return tally;
}

// Prints the shapes' table, then what fails in it: a damaged text where the
// answer is known, a text not exact where the copies prove the URL.
void judge(const std::vector<real::Judged> &shapes) {
    std::printf("%-62s %-9s %5s %5s %10s %7s\n", "shape", "wanted", "cases", "exact", "left alone",
                "damaged");
    std::vector<std::string> failures;
    for (const real::Judged &shape : shapes) {
        Tally t = tally(shape);
        std::printf("%-62s %-9s %5zu %5d %10d %7d\n", shape.name.c_str(), wanted_name(shape),
                    shape.copies.size(), t.exact, t.left_alone, t.damaged);
        if (t.damaged > 0 && shape.wanted != real::Wanted::unknown)
            failures.push_back(shape.name + ": damaged, for instance " + t.first_damage);
        else if (t.damaged > 0)
            std::printf("    e.g. %s\n", t.first_damage.c_str());
        if (t.left_alone > 0 && shape.exact_only)
            failures.push_back(shape.name + ": left alone, for instance " + t.first_left_alone);
        if (hosted::live_blocks() != 0)
            failures.push_back(shape.name + ": a block was left behind");
    }
    for (const std::string &failure : failures)
        ADD_FAILURE() << failure;
}

class RealContent : public HostedMemory {};

TEST_F(RealContent, CopiesComeBackAsTheUserWanted) {
    real::Maker maker;
    ASSERT_GE(maker.urls.size(), 300u) << "the URL corpus is missing: " << VORLENT_CORPUS_DIR;
    ASSERT_GE(maker.prose.size(), 300u) << "the prose corpus is missing: " << VORLENT_CORPUS_DIR;
    std::mt19937 rng(SEED);
    std::vector<real::Judged> shapes;
    for (const real::Shape &shape : real::shapes(maker)) {
        shapes.push_back(real::Judged{shape.name, shape.wanted, false, {}});
        for (int i = 0; i < CASES_PER_SHAPE; ++i)
            shapes.back().copies.push_back(shape.make(rng));
    }
    judge(shapes);
}

// Each wrap of the corpus must hold its URL where it says, and its class
// must fit its breaks: else the selections would cut it wrongly and the
// judgement would rest on nothing.
void expect_well_formed(const std::vector<real::Wrap> &wraps, const char *file) {
    for (const real::Wrap &wrap : wraps) {
        ASSERT_GE(wrap.lines.size(), 2u) << file << ": " << shown(wrap.url);
        std::u16string pieces;
        bool every_break_hyphened = true;
        for (size_t i = 0; i < wrap.lines.size(); ++i) {
            const std::u16string &line = wrap.lines[i];
            size_t begin = i == 0 ? wrap.first : line.find_first_not_of(u" >");
            size_t end = i + 1 == wrap.lines.size() ? wrap.last : line.size();
            ASSERT_LT(begin, end) << file << ": " << shown(wrap.url);
            if (i + 1 < wrap.lines.size()) {
                bool hyphen = line[end - 1] == u'\u2010' || line[end - 1] == u'\u00AD';
                every_break_hyphened = every_break_hyphened && hyphen;
                end -= hyphen ? 1 : 0;
            }
            pieces += line.substr(begin, end - begin);
        }
        EXPECT_EQ(shown(wrap.url), shown(pieces)) << file;
        if (wrap["breaks"] == "hyphen") {
            EXPECT_TRUE(every_break_hyphened) << file << ": " << shown(wrap.url);
        }
        if (wrap["breaks"] == "delimited" || wrap["url"] == "angle") {
            EXPECT_TRUE(real::delimited(wrap)) << file << ": " << shown(wrap.url);
        }
    }
}

TEST_F(RealContent, ManPagesAsManBrokeThem) {
    std::vector<real::Wrap> wraps = real::corpus_wraps("man_wraps.txt");
    ASSERT_GE(wraps.size(), 200u) << "the man page corpus is missing: " << VORLENT_CORPUS_DIR;
    expect_well_formed(wraps, "man_wraps.txt");
    judge(real::man_page_shapes(wraps));
}

TEST_F(RealContent, MailAsFoldWrappedIt) {
    std::vector<real::Wrap> wraps = real::corpus_wraps("mail_wraps.txt");
    ASSERT_GE(wraps.size(), 200u) << "the mail corpus is missing: " << VORLENT_CORPUS_DIR;
    expect_well_formed(wraps, "mail_wraps.txt");
    judge(real::mail_shapes(wraps));
}

// The selected URL with what its corpus puts between its units taken out:
// each must give the URL, or the judgement would rest on nothing.
void expect_found_again(const std::vector<real::Wrap> &wraps, const char *file,
                        std::u16string (*undone)(const real::Wrap &, std::u16string)) {
    for (const real::Wrap &wrap : wraps) {
        ASSERT_GE(wrap.lines.size(), 1u) << file << ": " << shown(wrap.url);
        std::u16string text =
            real::selected(wrap, real::url_begins(wrap), real::url_ends(wrap), u"\n");
        EXPECT_EQ(shown(wrap.url), shown(undone(wrap, text))) << file;
    }
}

std::u16string without_whitespace(const real::Wrap &, std::u16string text) {
    std::u16string out;
    for (char16_t unit : text) {
        if (unit != u' ' && unit != u'\n')
            out += unit;
    }
    return out;
}

std::u16string unescaped(const real::Wrap &wrap, std::u16string text) {
    std::u16string out;
    for (char16_t unit : without_whitespace(wrap, text)) {
        if (unit == u'/' && !out.empty() && out.back() == u'\\')
            out.pop_back();
        out += unit;
    }
    return out;
}

// Each continuing line without the bar and the one space behind it.
std::u16string without_bars(const real::Wrap &, std::u16string text) {
    std::u16string out;
    size_t from = 0;
    for (size_t brk; (brk = text.find(u'\n', from)) != std::u16string::npos; from = brk + 1) {
        out += text.substr(from, brk - from);
        size_t line = brk + 1, bar = text.find_first_not_of(u" |\u2502", line);
        brk = (bar == std::u16string::npos ? text.size() : bar) - 1;
    }
    return out + text.substr(from);
}

TEST_F(RealContent, PdfsAsPdftotextReadThem) {
    std::vector<real::Wrap> wraps = real::corpus_wraps("pdf_wraps.txt");
    ASSERT_GE(wraps.size(), 200u) << "the PDF corpus is missing: " << VORLENT_CORPUS_DIR;
    expect_found_again(wraps, "pdf_wraps.txt", without_whitespace);
    judge(real::pdf_shapes(wraps));
}

TEST_F(RealContent, JsonAsATerminalShowedIt) {
    std::vector<real::Wrap> wraps = real::corpus_wraps("json_wraps.txt");
    ASSERT_GE(wraps.size(), 100u) << "the JSON corpus is missing: " << VORLENT_CORPUS_DIR;
    expect_found_again(wraps, "json_wraps.txt", unescaped);
    judge(real::json_shapes(wraps));
}

TEST_F(RealContent, ChatAsWeeChatWrappedIt) {
    std::vector<real::Wrap> wraps = real::corpus_wraps("chat_wraps.txt");
    ASSERT_GE(wraps.size(), 200u) << "the chat corpus is missing: " << VORLENT_CORPUS_DIR;
    expect_found_again(wraps, "chat_wraps.txt", without_bars);
    judge(real::chat_shapes(wraps));
}

} // namespace
