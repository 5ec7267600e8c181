"""e2e tests of vorlent and the shell and session around it: a shell that
restarts and has forgotten the icon, a shell announcing itself as vorlent
closes, a notification area not yet ready at the start, and the end of the
session."""
import time

import tray_pictures
from e2e_support import u
from shell_tests import open_menu
from wine_client import wait_for


def double_click(t, centre):
    t.screen.xdotool("mousemove", centre[0], centre[1], "click", "--repeat", 2, "--delay", 80, 1)


def shell_restarts(t, picture, label):
    """The driver plays a shell that restarts: it has lost vorlent's icon and
    broadcasts "TaskbarCreated". The icon must come back with this picture."""
    deleted = t.driver("tray-delete")
    t.must(deleted.ok, "the driver removed vorlent's icon as a restarting shell loses it: %r"
           % deleted)
    t.wait_tray_empty()
    t.must(t.driver("broadcast", "TaskbarCreated").ok, "\"TaskbarCreated\" broadcast")
    return t.wait_tray_picture(picture, label)


def test_shell_restart(t):
    driver = t.start_driver()
    driver("join", 0)
    vorlent = t.start_vorlent()
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")

    centre = shell_restarts(t, tray_pictures.CONNECTED, "back-connected")
    t.put(u("http://x/\r\nafter-restart"))
    t.check(driver("wait-owner", 5000).ok, "repairs after the shell restarted")
    t.equal(driver("read").text("text"), "http://x/after-restart", "text after the repair")

    # Switched off by a double click on the icon that came back; the shell
    # restarts again: the crossed-out picture comes back.
    double_click(t, centre)
    t.wait_tray_picture(tray_pictures.DISCONNECTED, "off", previous=tray_pictures.CONNECTED)
    centre = shell_restarts(t, tray_pictures.DISCONNECTED, "back-off")
    before = t.draws()
    t.put(u("http://x/\r\nwhile-off"))
    t.quiet_draws(0, before + 1, "notifications while off after the restart (no replacement)")

    # A broadcast while the icon is there adds no second one.
    t.must(driver("broadcast", "TaskbarCreated").ok, "a second \"TaskbarCreated\"")
    t.wait_tray_picture(tray_pictures.DISCONNECTED, "second-broadcast")

    double_click(t, centre)
    t.wait_tray_picture(tray_pictures.CONNECTED, "on", previous=tray_pictures.DISCONNECTED)
    t.check(driver("wait-owner", 5000).ok, "switched on again, the broken URL is repaired")
    open_menu(t, centre, "after-restart")
    t.screen.xdotool("key", "q")
    t.equal(vorlent.exit_code(15), 0, "exit code after \"&Quit\" on the icon that came back")
    t.wait_tray_empty()


def test_announced_at_close(t):
    """A "TaskbarCreated" queued right behind WM_CLOSE reaches vorlent after
    its teardown: it must ask for no icon, which on Windows would outlive the
    process until the pointer passes over it. Wine's tray drops the icons of
    a process that ended, so the driver plays the tray and counts the asks."""
    driver = t.start_driver()
    tray = driver("fake-tray", "accept")
    t.must(tray.ok, "the driver's tray is the one Shell_NotifyIconW finds: %r" % tray)
    vorlent = t.start_vorlent()
    t.check(wait_for(lambda: driver("fake-tray-calls").number("adds") == 1, 5),
            "vorlent added its icon to the driver's tray")
    posted = driver("close-then-broadcast", "TaskbarCreated")
    t.must(posted.ok, "WM_CLOSE and \"TaskbarCreated\" posted one behind the other: %r" % posted)
    t.equal(vorlent.exit_code(15), 0, "exit code after WM_CLOSE")
    calls = driver("fake-tray-gone")
    t.equal((calls.number("adds"), calls.number("deletes")), (1, 1),
            "icon adds and deletes: the one at start, the one at the teardown, no add after it")


def test_tray_not_ready_at_start(t):
    """Started while the taskbar exists but refuses icons (a shell at logon):
    vorlent repairs meanwhile, its icon comes once the tray takes it, and no
    box is shown."""
    driver = t.start_driver()
    driver("join", 0)
    refusing = driver("fake-tray", "refuse")
    t.must(refusing.ok, "a refusing \"Shell_TrayWnd\" is the one Shell_NotifyIconW finds: %r"
           % refusing)
    started = time.time()
    vorlent = t.start_vorlent()
    t.put(u("http://x/\r\nnot-ready"))
    t.check(driver("wait-owner", 5000).ok, "repairs while the tray refuses the icon")
    t.equal(driver("read").text("text"), "http://x/not-ready", "text repaired while waiting")
    time.sleep(max(0.0, started + 1.0 - time.time()))
    accepted = driver("fake-tray-gone")
    t.must(accepted.ok, "the refusing taskbar window is gone: %r" % accepted)
    t.check(accepted.number("adds") >= 1, "vorlent's add was refused: %r" % accepted)
    t.wait_tray_picture(tray_pictures.CONNECTED, "after-refusal", timeout=8)
    # The retries end 7.75 s after the start's refusal: no box by then, or later.
    time.sleep(max(0.0, started + 9.0 - time.time()))
    box = driver("msgbox", 500)
    t.check(not box.ok, "no message box: %r" % box)
    t.check(vorlent.running(), "vorlent runs on")
    t.put(u("ttp://x/after"))
    t.check(driver("wait-owner", 5000).ok, "repairs once the icon is in")
    driver("close")
    t.equal(vorlent.exit_code(15), 0, "exit code after WM_CLOSE")
    t.wait_tray_empty()


# WM_ENDSESSION's lParam: a whole session ending (0), and an installer or
# restart manager closing running programs (ENDSESSION_CLOSEAPP).
END_REASONS = [("session end", "0"), ("ENDSESSION_CLOSEAPP", "1")]


def test_end_session(t):
    driver = t.start_driver()
    # Two members behind vorlent: 0 -> 1.
    driver("join", 1)
    driver("join", 0)
    for what, reason in END_REASONS:
        vorlent = t.start_vorlent()
        t.wait_tray_picture(tray_pictures.CONNECTED, "connected-" + reason)
        ended = driver("endsession", reason)
        t.must(ended.ok, "%s: WM_QUERYENDSESSION and WM_ENDSESSION answered, then the process "
               "ended: %r" % (what, ended))
        t.equal(ended["query"], "1", what + ": WM_QUERYENDSESSION allows the end")
        vorlent.exit_code(10)
        t.wait_tray_empty()
        base0, base1 = t.draws(0), t.draws(1)
        t.put(u("after " + what))
        t.quiet_draws(0, base0 + 1, what + ": the member behind vorlent hears the next change")
        t.quiet_draws(1, base1 + 1, what + ": and the one behind that")


def test_shell_restart_trayer(t):
    """The same with the icon docked in trayer, an XEmbed tray host."""
    t.start_trayer()
    test_shell_restart(t)


TESTS = {
    "shell_restart": test_shell_restart,
    "shell_restart_trayer": test_shell_restart_trayer,
    "end_session": test_end_session,
    "announced_at_close": test_announced_at_close,
    "tray_not_ready_at_start": test_tray_not_ready_at_start,
}
