// Counted fault plans, one per kind of call.
#include "faults.h"

#include <array>
#include <cstddef>

namespace hosted {
namespace {

struct Plan {
    int made = 0;    // calls counted so far
    int fail_at = 0; // the call number that fails, 0 for none
    bool and_after = false;
    std::function<void()> before; // runs once at the next counted call
};

std::array<Plan, static_cast<std::size_t>(Call::Count)> plans;
int fired = 0;
int uncounted = 0; // live UncountedCalls scopes

Plan &plan_of(Call call) {
    return plans[static_cast<std::size_t>(call)];
}

} // namespace

const char *call_name(Call call) {
    static const char *const names[] = {
        "GlobalAlloc",
        "GlobalLock",
        "GetStringTypeW",
        "RegisterClassW",
        "CreateWindowExW",
        "NotifyIconAdd",
        "NotifyIconModify",
        "CreatePopupMenu",
        "AppendMenuW",
        "CheckMenuItem",
        "OpenClipboard",
        "GetClipboardData",
        "IsClipboardFormatAvailable",
        "EmptyClipboard",
        "SetClipboardData",
        "GetCursorPos",
        "GetMessageW",
        "SetTimer",
        "CreateMutexW",
        "RegisterClipboardFormatW",
        "RegisterWindowMessageW",
        "ChangeClipboardChain",
        "GetThreadDesktop",
        "GetUserObjectInformationW",
        "ChangeWindowMessageFilterEx",
        "SetClipboardViewer",
    };
    static_assert(sizeof names / sizeof names[0] == static_cast<std::size_t>(Call::Count),
                  "a call without a name");
    return names[static_cast<std::size_t>(call)];
}

void fail_call(Call call, int nth, bool and_after) {
    Plan &plan = plan_of(call);
    plan.fail_at = plan.made + nth;
    plan.and_after = and_after;
}

void before_call(Call call, std::function<void()> what) {
    plan_of(call).before = std::move(what);
}

void reset_faults() {
    plans.fill(Plan{});
    fired = 0;
}

int calls_made(Call call) {
    return plan_of(call).made;
}

int faults_fired() {
    return fired;
}

UncountedCalls::UncountedCalls() {
    ++uncounted;
}

UncountedCalls::~UncountedCalls() {
    --uncounted;
}

CountedCalls::CountedCalls() : saved(uncounted) {
    uncounted = 0;
}

CountedCalls::~CountedCalls() {
    uncounted = saved;
}

bool counting_calls() {
    return uncounted == 0;
}

bool call_fails(Call call) {
    if (uncounted > 0)
        return false;
    Plan &plan = plan_of(call);
    if (plan.before) {
        std::function<void()> what = std::move(plan.before);
        plan.before = nullptr;
        what();
    }
    ++plan.made;
    bool fails = plan.fail_at != 0 &&
                 (plan.made == plan.fail_at || (plan.and_after && plan.made > plan.fail_at));
    if (fails)
        ++fired;
    return fails;
}

} // namespace hosted
