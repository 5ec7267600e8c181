// Shared pieces of the scenario tests: running the real program on the
// hosted desktop, finding its window, walking the viewer chain, and counting
// what the clipboard holds.
#ifndef VORLENT_TESTS_SCENARIO_H
#define VORLENT_TESTS_SCENARIO_H

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "chain_member.h"
#include "program_fixture.h"

namespace scenario {

extern const std::u16string main_name; // class and title of the program's window

// The program's window (its class, title and procedure), NULL before it exists.
HWND main_window();

// The "Connect" check mark, read from the platform's menu record.
bool connect_checked();

// Chain members that are not the program: a ready-made viewer of the desktop,
// or a test's own member that reports its successor through `next`.
HWND join_viewer(hosted::ViewerBehaviour behaviour);
void add_custom_member(HWND window, const HWND *next);
// A hand-written member (support::ChainMember) on a window of its own joins
// the chain; the chain walk knows it.
void join_member(support::ChainMember &member, const std::u16string &title);

// Each change that a member heard of more than once since its `from`th
// notice, as " number: times"; empty when it heard of each change once.
std::string heard_twice(const support::ChainMember &member, size_t from);

// The viewer chain as the members know it, from the platform's head on. The
// walk stops at NULL, at an unknown or destroyed window (which is listed), or
// at the first window seen twice (listed a second time).
std::vector<HWND> chain();
// The chain with the program's window and known members named.
std::string describe(const std::vector<HWND> &windows);

// The formats on the clipboard that a program set, in the order set: those
// the platform synthesizes from them at closing (the text formats and
// CF_LOCALE, as Windows does) left out.
std::vector<UINT> formats_set();

// Blocks held by the clipboard now; with nothing else alive, every other live
// block is a leak.
size_t clipboard_blocks();
// True when no clipboard block is locked.
bool clipboard_unlocked();

// Text shown with every unit outside printable ASCII as \uXXXX.
std::string shown(const std::u16string &text);
std::string shown(const std::optional<std::u16string> &text);

// A program that copies to the clipboard.
HWND copier();

// Steps that stand for the user or other programs.
void step(const std::string &what, hosted::Step body);
// Ends the program as another program would: WM_CLOSE posted to its window.
void close_step();

// Forgets the members and windows above; called by the fixture.
void forget();

// Names each case of a parameterized test by its `label`, each run of
// characters other than letters and digits there made one underscore.
struct ByLabel {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case> &info) const {
        std::string name;
        for (const char *at = info.param.label; *at != '\0'; ++at) {
            bool plain = std::isalnum(static_cast<unsigned char>(*at)) != 0;
            if (plain)
                name += *at;
            else if (!name.empty() && name.back() != '_')
                name += '_';
        }
        while (!name.empty() && name.back() == '_')
            name.pop_back();
        return name;
    }
};

// A case of a parameterized test prints as its label, in the list of tests
// and in a failure's report; a test file takes it in with
// `using scenario::operator<<;`, where the argument lookup of the printer
// finds it.
template <class Case, class = decltype(Case::label)>
std::ostream &operator<<(std::ostream &out, const Case &c) {
    return out << c.label;
}

// One planned failure of a sweep: the nth call of `call` from the moment
// plan() is called fails, once or, with `and_after`, from then on.
struct Fault {
    hosted::Call call;
    int nth;
    bool and_after;
    void plan() const {
        hosted::fail_call(call, nth, and_after);
    }
    std::string name() const;
};

// What a sweep did: the runs with a fault that fired, and every run.
struct SweepCount {
    int injected = 0;
    int runs = 0;
};

// Every failure point of each of `calls`: for nth = 1, 2, ... the scenario
// runs from a fresh desktop and program (`fresh`) with the nth call failing,
// until a run in which it does not fire. `run` plans the fault where the calls
// to fail begin, runs the scenario, checks its outcome, and returns whether
// the fault fired within what it checked.
SweepCount sweep_faults(const std::vector<hosted::Call> &calls, bool and_after,
                        const std::function<void()> &fresh,
                        const std::function<bool(const Fault &)> &run);

// A fresh desktop and program state before each test; a sweep over faults
// that fire until none does calls SetUp() again for each run.
class Scenario : public desktop_test::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        forget();
    }
    void TearDown() override {
        ProgramTest::TearDown();
        forget();
    }
};

} // namespace scenario

#endif
