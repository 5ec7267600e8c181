// Start-up scenarios: the single-instance rule, the icons, the class, the
// window and its set-up, the message loop, and a sweep of every failing call.
#include "scenario.h"

using namespace scenario;

namespace {

using scenario::operator<<;

// What a message box must show, compared field by field. There is no caption or owner here because
// expect_one_box demands the same ones of each box.
struct BoxWant {
    const char16_t *text;
    UINT style;
};

// Exactly one box, with no owner and the caption "Error".
void expect_one_box(const BoxWant &want) {
    // The count covers boxes shown since the scenario began, so a test that expects a second box
    // has to call this before that box appears.
    const auto &boxes = hosted::message_boxes();
    // In a helper, ASSERT_EQ leaves just the helper: the checks below, which index boxes[0], are
    // skipped, but the calling test runs on. The failure text guards the same index with
    // boxes.empty().
    ASSERT_EQ(boxes.size(), 1u) << "boxes shown: " << boxes.size()
                                << (boxes.empty() ? "" : ", first: " + shown(boxes[0].text));
    EXPECT_EQ(boxes[0].owner, (HWND)NULL) << "the box has an owner";
    EXPECT_EQ(boxes[0].text, std::u16string(want.text)) << "text " << shown(boxes[0].text);
    EXPECT_EQ(boxes[0].caption, u"Error") << "caption " << shown(boxes[0].caption);
    EXPECT_EQ(boxes[0].style, want.style) << "style 0x" << std::hex << boxes[0].style;
}

// Joins the texts of the boxes shown so far for use in failure messages. Each entry brings its own
// leading space, and so does " (none)", so the result can follow other text directly.
std::string box_list() {
    std::string out;
    for (const auto &box : hosted::message_boxes())
        out += " " + shown(box.text);
    return out.empty() ? " (none)" : out;
}

// The styles are compared for equality, not tested for a flag. The two MB_OK entries therefore
// also demand that no error icon is shown, and the MB_ICONERROR ones that nothing else is added.
const BoxWant already_executed = {u"vorlent is already executed.", MB_ICONERROR};
const BoxWant cannot_register = {u"cannot register class", MB_ICONERROR};
const BoxWant cannot_create = {u"cannot create window", MB_ICONERROR};
const BoxWant cannot_set_icon = {u"cannot set task tray icon.", MB_OK};
const BoxWant cannot_create_menu = {u"cannot create task tray menu.", MB_OK};

using StartupTest = Scenario;

// The step is queued here but runs from inside run_program, while the message loop is alive; after
// the return the window has left the chain and the icon is gone. An ASSERT in the step leaves just
// the lambda, so the queued close still ends the program.
TEST_F(StartupTest, NormalStartSetsUpClassWindowIconMenuAndChain) {
    HWND other = join_viewer(hosted::ViewerBehaviour::Forwards);
    HWND window = NULL;
    step("look at the running program", [&] {
        window = main_window();
        ASSERT_NE(window, (HWND)NULL);
        auto info = hosted::window_info(window);
        // Equality with WS_OVERLAPPEDWINDOW also rules out WS_VISIBLE, which is not part of that
        // combination.
        EXPECT_EQ(info->style, (DWORD)WS_OVERLAPPEDWINDOW) << std::hex << info->style;
        EXPECT_FALSE(info->visible) << "the main window was shown";
        EXPECT_EQ(info->instance, hosted::program_instance());

        auto klass = hosted::class_info(main_name);
        ASSERT_TRUE(klass.has_value()) << "no class registered";
        EXPECT_EQ(klass->fields.lpfnWndProc, main_wnd_proc);
        EXPECT_EQ(klass->fields.style, 0u);
        EXPECT_EQ(klass->fields.hInstance, hosted::program_instance());
        EXPECT_EQ(klass->fields.hIcon, hosted::icon_of_resource(IDI_CONNECTED));
        EXPECT_EQ(klass->fields.hCursor, hosted::arrow_cursor());
        EXPECT_EQ((HGDIOBJ)klass->fields.hbrBackground, hosted::stock_object(GRAY_BRUSH));
        EXPECT_EQ(klass->fields.lpszMenuName, nullptr);

        auto icon = hosted::tray_icon(window, 0);
        ASSERT_TRUE(icon.has_value()) << "no tray icon";
        EXPECT_EQ(icon->icon, hosted::icon_of_resource(IDI_CONNECTED));
        EXPECT_TRUE(connect_checked()) << "Connect not checked after start-up";
        // A new viewer goes in at the front of the chain, so the program, which joined after the
        // other window, is listed before it.
        EXPECT_EQ(chain(), (std::vector<HWND>{window, other})) << describe(chain());
        EXPECT_TRUE(hosted::message_boxes().empty()) << box_list();
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    // Shows that the queued steps really ran. Had the program returned early with 0, the checks
    // inside the first step would have been skipped silently.
    EXPECT_EQ(hosted::steps_left(), 0u);
    // On closing, the program must take out its own window and leave the earlier member linked.
    EXPECT_EQ(chain(), std::vector<HWND>{other}) << describe(chain());
    EXPECT_TRUE(hosted::tray_icons().empty()) << "the icon outlived the program";
}

// Another process's window with the program's class name and title.
TEST_F(StartupTest, WindowOfAnotherInstanceStopsTheStart) {
    HWND other = join_viewer(hosted::ViewerBehaviour::Forwards);
    HWND first = hosted::create_foreign_window(main_name, main_name);
    // Taken after the foreign window is made, so that the later comparison detects just windows
    // added by the refused start.
    size_t windows_before = hosted::windows().size();
    size_t first_messages = hosted::messages_of(first).size();
    EXPECT_EQ(run_program(), 0);
    expect_one_box(already_executed);
    // The global is still NULL because the instance check comes before the icons are loaded.
    // Moving the loading ahead of the check breaks this line.
    EXPECT_EQ(icon_connected, (HICON)NULL) << "icons were loaded after the instance was found";
    EXPECT_EQ(hosted::windows().size(), windows_before) << "a window was created";
    EXPECT_TRUE(hosted::tray_icons().empty());
    EXPECT_EQ(hosted::menus_created(), 0u);
    EXPECT_EQ(chain(), std::vector<HWND>{other}) << describe(chain());
    EXPECT_EQ(hosted::messages_of(first).size(), first_messages)
        << "the running instance was sent something";
}

// The real program started a second time while the first one runs.
TEST_F(StartupTest, SecondStartLeavesTheRunningInstanceUntouched) {
    HWND other = join_viewer(hosted::ViewerBehaviour::Forwards);
    // Starts at -1, which a refused start does not return here, so the check after the outer run
    // also fails if the step never ran.
    int second_exit = -1;
    size_t first_messages = 0;
    step("start vorlent again", [&] {
        HWND first = main_window();
        auto icon_before = hosted::tray_icon(first, 0);
        size_t notify_before = hosted::notify_calls().size();
        first_messages = hosted::messages_of(first).size();
        // A nested start: this call is made from a step inside the first instance's message loop.
        // It has to return at once, since the first instance handles no messages until it does.
        second_exit = run_program();
        EXPECT_EQ(second_exit, 0);
        expect_one_box(already_executed);
        EXPECT_EQ(hosted::messages_of(first).size(), first_messages)
            << "the running instance was sent or posted something";
        EXPECT_EQ(hosted::notify_calls().size(), notify_before) << "the icon was touched";
        auto icon_after = hosted::tray_icon(first, 0);
        ASSERT_TRUE(icon_after.has_value());
        EXPECT_EQ(icon_after->icon, icon_before->icon);
        EXPECT_EQ(chain(), (std::vector<HWND>{first, other})) << describe(chain());
        EXPECT_TRUE(connect_checked());
        // The count includes the first instance's own menu, hence 1 and not 0.
        EXPECT_EQ(hosted::menus_created(), 1u) << "the second start built a menu";
    });
    step("copy a broken URL", [] { hosted::foreign_copy_text(copier(), u"ttp://x/y"); });
    // Stays empty if the reading step never runs, and an empty optional does not equal the
    // expected text, so a skipped step cannot pass.
    std::optional<std::u16string> text;
    step("read the clipboard", [&] { text = hosted::clipboard_text(); });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(second_exit, 0);
    EXPECT_EQ(text, std::u16string(u"http://x/y"))
        << "the first instance stopped repairing: " << shown(text);
}

struct NameCase {
    const char *label;
    const char16_t *class_name;
    const char16_t *title;
};

// GoogleTest uses this to print the parameter in failure messages; without it a plain struct is
// shown as raw bytes.
std::ostream &operator<<(std::ostream &out, const NameCase &c) {
    return out << c.label;
}

// Runs with foreign windows that match the program's class name or its title but not both. Such a
// window must not count as a running instance.
class HalfMatchTest : public Scenario, public ::testing::WithParamInterface<NameCase> {};

TEST_P(HalfMatchTest, DoesNotBlockTheStart) {
    const NameCase &name = GetParam();
    hosted::create_foreign_window(name.class_name, name.title);
    // A refused start also returns 0, so the exit code cannot tell whether the loop was reached.
    // The flag does, and it proves that the icon check was made.
    bool ran = false;
    step("look for the icon", [&] {
        ran = true;
        EXPECT_TRUE(hosted::tray_icon(main_window(), 0).has_value()) << "no icon";
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(ran) << "the program did not reach its loop";
    EXPECT_TRUE(hosted::message_boxes().empty()) << box_list();
}

// The third class name contains the whole of "vorlent main window" and adds an "s". A comparison
// that stopped at the shorter length would take it for a match.
INSTANTIATE_TEST_SUITE_P(
    Names, HalfMatchTest,
    ::testing::Values(NameCase{"class only", u"vorlent main window", u"vorlent"},
                      NameCase{"title only", u"vorlent window", u"vorlent main window"},
                      NameCase{"title only, class one letter longer", u"vorlent main windows",
                               u"vorlent main window"}),
    ByLabel());

struct MissingIcons {
    const char *label;
    std::vector<WORD> ids;
};

class MissingIconResources : public StartupTest,
                             public ::testing::WithParamInterface<MissingIcons> {};

// The icons are removed before the start, so the program meets the gap while loading. Switching
// off afterwards exercises the path of the disconnected icon as well, and the switch must still
// change state.
TEST_P(MissingIconResources, DoNotStopTheStart) {
    for (WORD id : GetParam().ids)
        hosted::remove_icon_resource(id);
    bool ran = false;
    step("look for the icon", [&] {
        ran = true;
        EXPECT_TRUE(hosted::tray_icon(main_window(), 0).has_value()) << "no icon";
    });
    step("switch off", [] { hosted::user_double_clicks_icon(main_window(), 0); });
    // A step of its own, so that the program can handle the double click before the menu's check
    // mark is read.
    step("look at the switch", [] { EXPECT_FALSE(connect_checked()); });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(ran) << "the program did not reach its loop";
    // The expected handle is looked up after the removal, so for a removed id the global is
    // compared with what the host reports for a missing resource.
    EXPECT_EQ(icon_connected, hosted::icon_of_resource(IDI_CONNECTED));
    EXPECT_EQ(icon_disconnected, hosted::icon_of_resource(IDI_DISCONNECTED));
}

INSTANTIATE_TEST_SUITE_P(Icons, MissingIconResources,
                         ::testing::Values(MissingIcons{"connected", {IDI_CONNECTED}},
                                           MissingIcons{"disconnected", {IDI_DISCONNECTED}},
                                           MissingIcons{"both", {IDI_CONNECTED, IDI_DISCONNECTED}}),
                         ByLabel());

TEST_F(StartupTest, RefusedClassRegistrationEndsTheStart) {
    hosted::fail_call(hosted::Call::RegisterClassW);
    EXPECT_EQ(run_program(), 0);
    expect_one_box(cannot_register);
    EXPECT_EQ(main_window(), (HWND)NULL) << "a window was created";
    // Registration comes before creation, and a refusal must end the start between the two. A
    // count of 0 also excludes an attempt that was made and failed, which the window check above
    // would miss.
    EXPECT_EQ(hosted::calls_made(hosted::Call::CreateWindowExW), 0);
    EXPECT_TRUE(hosted::tray_icons().empty());
    // No other viewer joins in this test, so an empty chain is the proof that the program did not
    // join.
    EXPECT_EQ(hosted::clipboard_viewer(), (HWND)NULL);
}

TEST_F(StartupTest, RefusedWindowEndsTheStartWithABox) {
    HWND other = join_viewer(hosted::ViewerBehaviour::Forwards);
    hosted::fail_call(hosted::Call::CreateWindowExW);
    // Starts at -1 so that a throw out of run_program fails the exit code check too. No closing
    // step is queued: a program that went on into its loop would have nothing to end it.
    int exit_code = -1;
    EXPECT_NO_THROW(exit_code = run_program()) << "the program waited for a window it lacks";
    EXPECT_EQ(exit_code, 0);
    expect_one_box(cannot_create);
    EXPECT_EQ(main_window(), (HWND)NULL);
    EXPECT_TRUE(hosted::tray_icons().empty());
    EXPECT_EQ(chain(), std::vector<HWND>{other}) << describe(chain());
}

// A shell that refuses the icon for good: the watching goes on while the add
// is tried again, then the box, and the program ends as after a failed set-up.
TEST_F(StartupTest, IconRefusedForGoodEndsTheStartAfterTheRetries) {
    HWND other = join_viewer(hosted::ViewerBehaviour::Forwards);
    // With true, the fault holds from the first call onwards instead of striking once. The modify
    // call is refused as well, so the icon cannot get through by that way either.
    hosted::fail_call(hosted::Call::NotifyIconAdd, 1, true);
    hosted::fail_call(hosted::Call::NotifyIconModify, 1, true);
    // These steps are placed on the clock instead of merely queued. The copy at 1000 ms falls well
    // before the box at 7750 ms, so the repair seen at 1001 ms happens while the icon is still
    // missing.
    hosted::add_step_at(1000, "copy a broken URL while the add is retried",
                        [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://x/y")); });
    hosted::add_step_at(1001, "look", [] {
        EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"http://x/y"));
        EXPECT_TRUE(hosted::message_boxes().empty()) << box_list();
    });
    // Set far beyond the expected end, so it stays in the queue; that is the one step counted as
    // left at the end of the test.
    hosted::add_step_at(60000, "never reached",
                        [] { ADD_FAILURE() << "the loop kept running after the refusal"; });
    EXPECT_EQ(run_program(), 0);
    expect_one_box(cannot_set_icon);
    // Fixes the whole retry schedule: changing the number of retries or the waits between them
    // moves this time, and the count of six adds has to be kept in line with it.
    EXPECT_EQ(hosted::clock_ms(), 7750u) << "the box came at another time";
    EXPECT_EQ(hosted::calls_made(hosted::Call::NotifyIconAdd), 6) << "the add and five retries";
    EXPECT_TRUE(hosted::tray_icons().empty());
    EXPECT_TRUE(hosted::timers().empty()) << "a timer outlived the end";
    EXPECT_EQ(chain(), std::vector<HWND>{other}) << "the chain was not left: " << describe(chain());
    EXPECT_EQ(hosted::steps_left(), 1u);
}

// Names one failing call of the menu set-up. nth is counted per function, which is how the two
// AppendMenuW calls, first Connect and then Quit, get a case each.
struct MenuFault {
    const char *label;
    hosted::Call call;
    int nth;
};

std::ostream &operator<<(std::ostream &out, const MenuFault &f) {
    return out << f.label;
}

class MenuFaultTest : public Scenario, public ::testing::WithParamInterface<MenuFault> {};

// Pins the order of the set-up: icon first, then menu, then chain. A menu failure thus finds an
// icon that must be taken back, the add followed by one delete, and a chain that was not yet
// joined.
TEST_P(MenuFaultTest, OneBoxAndNoChain) {
    const MenuFault &fault = GetParam();
    HWND other = join_viewer(hosted::ViewerBehaviour::Forwards);
    hosted::fail_call(fault.call, fault.nth);
    // Must stay in the queue; the last line of the test counts it as the one step left.
    step("never reached", [] { ADD_FAILURE() << "the loop kept running after the failure"; });
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::faults_fired(), 1) << "the planned fault did not fire";
    expect_one_box(cannot_create_menu);
    HWND window = main_window();
    ASSERT_NE(window, (HWND)NULL);
    // An ASSERT because the lines below index the first two entries. The exact count also rules
    // out a second delete.
    ASSERT_EQ(hosted::notify_calls().size(), 2u);
    EXPECT_EQ(hosted::notify_calls()[0].message, (DWORD)NIM_ADD);
    EXPECT_EQ(hosted::notify_calls()[1].message, (DWORD)NIM_DELETE);
    EXPECT_EQ(hosted::notify_calls()[1].window, window);
    EXPECT_TRUE(hosted::tray_icons().empty()) << "the process ends with its icon left behind";
    EXPECT_EQ(chain(), std::vector<HWND>{other}) << "the chain was joined: " << describe(chain());
    EXPECT_EQ(hosted::steps_left(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MenuFaultTest,
    ::testing::Values(MenuFault{"CreatePopupMenu", hosted::Call::CreatePopupMenu, 1},
                      MenuFault{"AppendConnect", hosted::Call::AppendMenuW, 1},
                      MenuFault{"AppendQuit", hosted::Call::AppendMenuW, 2},
                      MenuFault{"CheckMenuItem", hosted::Call::CheckMenuItem, 1}),
    ByLabel());

// Describes when GetMessageW returns -1. Being non-zero, -1 counts as true in a loop that tests
// the bare result, so such a loop would carry on.
struct GetMessageFault {
    const char *label;
    int nth;        // the call of GetMessageW that fails
    bool and_after; // and every call after it; else once
};

class GetMessageError : public StartupTest,
                        public ::testing::WithParamInterface<GetMessageFault> {};

TEST_P(GetMessageError, EndsTheLoop) {
    const int nth = GetParam().nth;
    const bool and_after = GetParam().and_after;
    join_viewer(hosted::ViewerBehaviour::Forwards);
    step("copy a URL", [] { hosted::foreign_copy_text(copier(), u"ttp://x"); });
    step("copy another", [] { hosted::foreign_copy_text(copier(), u"ttp://y"); });
    close_step();
    hosted::fail_call(hosted::Call::GetMessageW, nth, and_after);
    int exit_code = -1;
    EXPECT_NO_THROW(exit_code = run_program()) << "the loop went on after -1";
    EXPECT_EQ(exit_code, 0);
    // Tells most in the cases that keep failing, where a further call would fire a second fault.
    // In the cases that fail once the number stays 1 either way, and the count of calls below
    // catches a loop that went on.
    EXPECT_EQ(hosted::faults_fired(), 1) << "the loop called GetMessageW after its -1";
    EXPECT_EQ(hosted::calls_made(hosted::Call::GetMessageW), nth);
}

INSTANTIATE_TEST_SUITE_P(Faults, GetMessageError,
                         ::testing::Values(GetMessageFault{"first_call_once", 1, false},
                                           GetMessageFault{"third_call_once", 3, false},
                                           GetMessageFault{"first_call_and_after", 1, true},
                                           GetMessageFault{"third_call_and_after", 3, true}),
                         ByLabel());

struct ShowCase {
    const char *label;
    int show;
};

class ShowState : public StartupTest, public ::testing::WithParamInterface<ShowCase> {};

// Whatever show state the program is started with, its window stays hidden, both while the loop
// runs and after the end.
TEST_P(ShowState, NeverShowsTheWindow) {
    const int show = GetParam().show;
    bool looked = false;
    step("look at the window", [&] {
        auto info = hosted::window_info(main_window());
        ASSERT_TRUE(info.has_value());
        // Set after the ASSERT, so it is true only if the step ran and the window was found.
        looked = true;
        EXPECT_FALSE(info->visible);
        EXPECT_EQ(info->style & WS_VISIBLE, 0u);
    });
    close_step();
    EXPECT_EQ(run_program(show), 0);
    EXPECT_TRUE(looked);
    auto info = hosted::window_info(main_window());
    ASSERT_TRUE(info.has_value());
    EXPECT_FALSE(info->visible) << "shown by the end";
}

INSTANTIATE_TEST_SUITE_P(States, ShowState,
                         ::testing::Values(ShowCase{"SW_SHOWMAXIMIZED", SW_SHOWMAXIMIZED},
                                           ShowCase{"SW_SHOW", SW_SHOW}),
                         ByLabel());

// One instance per desktop: a desktop switcher's second desktop of the same
// session gets its own; a second start there is refused by the mutex alone,
// as the window test sees only the windows of its own desktop.
TEST_F(StartupTest, OneInstancePerDesktop) {
    // Calls already_running directly, 0 meaning that a start is allowed and -1 that it is refused.
    // The first call on "Desktop 2" leaves its claim behind, which is why the second one there is
    // refused.
    step("start on a second desktop, twice, then on the first", [] {
        hosted::switch_thread_desktop(u"Desktop 2");
        EXPECT_EQ(already_running(), 0) << "refused on a desktop where none runs" << box_list();
        EXPECT_TRUE(hosted::message_boxes().empty()) << box_list();
        EXPECT_EQ(already_running(), -1) << "a second start on the second desktop";
        // Has to come before the third call, which adds the second box; exactly one is accepted
        // here.
        expect_one_box(already_executed);
        hosted::switch_thread_desktop(u"Default");
        EXPECT_EQ(already_running(), -1) << "a second start beside the running one";
        EXPECT_EQ(hosted::message_boxes().size(), 2u) << box_list();
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
}

// One pair of desktop names, given by length, and whether a start on the second desktop is allowed
// while the program runs on the first.
struct DesktopName {
    const char *label;
    size_t first_length; // units of the names of the two desktops
    size_t second_length;
    hosted::Call fault; // a lookup that fails throughout, Call::Count for none
    bool second_allowed;
};

std::ostream &operator<<(std::ostream &out, const DesktopName &c) {
    return out << c.label;
}

class DesktopNameTest : public Scenario, public ::testing::WithParamInterface<DesktopName> {};

// Repeats one letter. The tests use 'a' and 'b', so the two names differ from the first unit on
// and a refusal cannot come from equal names.
std::u16string desktop_name(char16_t letter, size_t length) {
    return std::u16string(length, letter);
}

// Without a usable name the rule falls back to one instance per session;
// the mutex name's room is bounded, and a name that fills it still counts.
TEST_P(DesktopNameTest, DecidesTheSecondDesktop) {
    const DesktopName &c = GetParam();
    // The limit follows from the 33 units of the prefix: 33 + 226 is 259, which with the
    // terminating null fills the room of 260. At 227 the null no longer fits, and the name is not
    // used.
    hosted::switch_thread_desktop(desktop_name(u'a', c.first_length));
    // The fault lasts, so that the lookup fails for the running program and for the second start
    // alike. Were it to strike once, one of them would still use its desktop's name, and the two
    // would not meet on the same mutex.
    if (c.fault != hosted::Call::Count)
        hosted::fail_call(c.fault, 1, true);
    // Neither 0 nor -1, so a step that never ran fails the check whichever outcome the case
    // expects.
    int second = 1;
    step("start on the second desktop", [&] {
        hosted::CountedCalls as_the_program; // its lookups fail as planned too
        hosted::switch_thread_desktop(desktop_name(u'b', c.second_length));
        second = already_running();
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(second, c.second_allowed ? 0 : -1) << box_list();
    EXPECT_EQ(hosted::message_boxes().size(), c.second_allowed ? 0u : 1u) << box_list();
}

// "Local\vorlent single instance on " takes 33 of the 260 units.
INSTANTIATE_TEST_SUITE_P(
    Names, DesktopNameTest,
    ::testing::Values(DesktopName{"short", 7, 9, hosted::Call::Count, true},
                      DesktopName{"filling_the_room", 226, 226, hosted::Call::Count, true},
                      DesktopName{"one_too_long", 227, 227, hosted::Call::Count, false},
                      DesktopName{"far_too_long", 1000, 2000, hosted::Call::Count, false},
                      DesktopName{"no_desktop", 7, 9, hosted::Call::GetThreadDesktop, false},
                      DesktopName{"no_name", 7, 9, hosted::Call::GetUserObjectInformationW, false}),
    ByLabel());

// Every start-up call that can fail, failing at its first, second, ... call
// until no fault fires. The run starts with a broken URL on the clipboard and
// another viewer in the chain, so the first check at joining does a repair.
TEST_F(StartupTest, SweepOfFailingCalls) {
    // The list goes beyond the set-up calls to those of a clipboard repair, since the program
    // examines the clipboard as soon as it joins the chain.
    const std::vector<hosted::Call> calls = {
        hosted::Call::RegisterClassW,   hosted::Call::CreateWindowExW,
        hosted::Call::NotifyIconAdd,    hosted::Call::CreatePopupMenu,
        hosted::Call::AppendMenuW,      hosted::Call::CheckMenuItem,
        hosted::Call::GetMessageW,      hosted::Call::OpenClipboard,
        hosted::Call::GetClipboardData, hosted::Call::GlobalLock,
        hosted::Call::GlobalAlloc,      hosted::Call::EmptyClipboard,
        hosted::Call::SetClipboardData, hosted::Call::GetStringTypeW,
    };
    // The text for an instance already running is left out on purpose: seeing it would mean that a
    // claim from an earlier run of the sweep had survived.
    const std::set<std::u16string> box_texts = {cannot_register.text, cannot_create.text,
                                                cannot_set_icon.text, cannot_create_menu.text};
    // What the clipboard may hold at the end: either copy, untouched or
    // repaired (a failed character query leaves U+3000 in the text).
    const std::set<std::u16string> texts = {u" ttp://x/\r\ny\u3000z", u"http://x/y",
                                            u"http://x/y\u3000z", u"https://a/\\\r\nb",
                                            u"https://a/b"};
    // SetUp is handed over as the reset between runs. The last lambda is one complete run, and its
    // result tells the sweep whether the planned fault was reached.
    SweepCount count = sweep_faults(
        calls, false, [this] { SetUp(); },
        [&](const Fault &fault) {
            HWND other = join_viewer(hosted::ViewerBehaviour::Forwards);
            hosted::foreign_copy_text(copier(), u" ttp://x/\r\ny\u3000z");
            step("copy again", [] { hosted::foreign_copy_text(copier(), u"https://a/\\\r\nb"); });
            close_step();
            // Planned after the chain, the first copy and the steps are prepared, so that this
            // preparation is over before a fault exists.
            fault.plan();
            int exit_code = -1;
            EXPECT_NO_THROW(exit_code = run_program());
            EXPECT_EQ(exit_code, 0);
            // At most one, not exactly one: the accepted texts cover the class, the window, the
            // icon and the menu, so a fault in a clipboard call may pass without a box.
            EXPECT_LE(hosted::message_boxes().size(), 1u) << box_list();
            for (const auto &box : hosted::message_boxes()) {
                EXPECT_TRUE(box_texts.count(box.text)) << "unexpected box " << shown(box.text);
            }
            auto text = hosted::clipboard_text();
            // A clipboard without text fails too. A fault between emptying the clipboard and
            // setting the new text must not cost the user what was copied.
            EXPECT_TRUE(text && texts.count(*text)) << "the clipboard holds " << shown(text);
            EXPECT_FALSE(hosted::clipboard_is_open()) << "left open";
            EXPECT_TRUE(clipboard_unlocked()) << "a clipboard block left locked";
            // The blocks still alive must be just those the clipboard holds, so a block allocated
            // for a repair that then failed has to be freed.
            EXPECT_EQ(hosted::live_blocks(), clipboard_blocks()) << "blocks left over";
            EXPECT_EQ(hosted::memory_misuses(), 0u);
            auto walk = chain();
            // A handle that turns up twice in the walk is stored once in the set, so differing
            // sizes reveal a loop in the chain.
            std::set<HWND> unique(walk.begin(), walk.end());
            EXPECT_EQ(unique.size(), walk.size()) << "a cycle: " << describe(walk);
            EXPECT_FALSE(walk.empty()) << "the chain lost its members";
            // The EXPECT above does not stop the run, and back() on an empty vector is undefined.
            if (!walk.empty()) {
                // The other viewer joined before the program, so it belongs at the end. The rest
                // of the chain is left open here, apart from the check below that no member is a
                // destroyed window.
                EXPECT_EQ(walk.back(), other) << describe(walk);
            }
            for (HWND member : walk) {
                EXPECT_TRUE(hosted::is_window(member)) << describe(walk);
            }
            return hosted::faults_fired() > 0;
        });
    RecordProperty("runs", count.runs);
}

} // namespace
