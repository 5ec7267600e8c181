"""e2e tests of vorlent's life as a process: start-up, the second start,
WM_CLOSE from another program, and the control road through the tray icon."""
import time

import tray_pictures
from e2e_support import u

WS_VISIBLE = 0x10000000


def test_startup(t):
    driver = t.start_driver()
    vorlent = t.start_vorlent()
    found = driver("find", 1000)
    t.equal(found.text("class"), "vorlent main window", "class of the main window")
    t.equal(found.text("title"), "vorlent main window", "title of the main window")
    t.equal(found["visible"], "0", "IsWindowVisible of the main window")
    t.check(int(found["style"], 16) & WS_VISIBLE == 0, "WS_VISIBLE is not in the style %s"
            % found["style"])
    geometry = t.screen.window_geometry("vorlent main window")
    t.check(geometry is not None and not geometry[4],
            "the main window's X window is not mapped: %r" % (geometry,))

    centre = t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    t.screen.xdotool("mousemove", centre[0], centre[1])
    tip = driver("tooltip", 8000)
    t.check(tip.ok and "vorlent" in tip["tips"].split(","),
            "the tooltip shown over the icon reads \"vorlent\": %r" % tip)
    t.screen.grab(0, 0, 200, 80, "tray-tooltip")

    t.check(driver("close").ok, "WM_CLOSE reached the window")
    t.equal(vorlent.exit_code(15), 0, "exit code after WM_CLOSE")


def test_second_start(t):
    driver = t.start_driver()
    first = t.start_vorlent()
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    second = t.start_vorlent(wait=False)
    box = driver("msgbox", 20000)
    t.must(box.ok, "a message box appeared and its OK button was pressed: %r" % box)
    t.equal(box.text("caption"), "Error", "caption of the box")
    t.equal(box.text("text"), "vorlent is already executed.", "text of the box")
    t.equal(box["icon"], "1", "the box shows an icon (MB_ICONERROR)")
    t.check(box["pid"] != first.pid, "the box belongs to the second process (box pid %s, "
            "first instance pid %s)" % (box["pid"], first.pid))
    t.equal(second.exit_code(20), 0, "exit code of the second start")
    t.check(first.running(), "the first instance runs on")
    again = driver("find", 1000)
    t.equal(again["pid"], first.pid, "the main window still belongs to the first instance")
    t.wait_tray_picture(tray_pictures.CONNECTED, "after-second-start")
    t.put(u("http://x/\r\ny"))
    owner = driver("wait-owner", 5000)
    t.check(owner.ok, "the first instance still repairs: %r" % owner)
    t.equal(driver("read").text("text"), "http://x/y", "text after the repair")
    driver("close")
    t.equal(first.exit_code(15), 0, "exit code of the first instance after WM_CLOSE")


def test_close_message(t):
    driver = t.start_driver()
    driver("join", 0)
    vorlent = t.start_vorlent()
    t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    before = t.draws()
    closed = driver("close")
    t.check(closed.ok and closed["result"] == "0", "WM_CLOSE sent and answered 0: %r" % closed)
    t.equal(vorlent.exit_code(15), 0, "exit code after WM_CLOSE from another program")
    t.check(driver("wait-gone", 5000).ok, "the main window is gone with the process")
    t.wait_tray_empty()
    # vorlent left the chain on its way out: the driver's window is the head
    # again and hears of changes without anyone passing them on.
    t.put(u("after close"))
    t.quiet_draws(0, before + 1, "notifications reaching the driver after vorlent left")


def open_menu(t, centre, label):
    t.screen.xdotool("mousemove", centre[0], centre[1], "click", 3)
    menu = t.driver("menu", 5000)
    t.must(menu.ok, "a right press on the icon opens a popup menu (#32768): %r" % menu)
    left, top, right, bottom = (menu.number(k) for k in ("left", "top", "right", "bottom"))
    t.check(abs(left - centre[0]) <= 2 and abs(top - centre[1]) <= 2,
            "the menu opens at the pointer %r: %r" % (centre, menu))
    time.sleep(0.2)  # the menu window is mapped before it is painted
    # Grab the tray and the menu together, for the artifacts and the README.
    x0, y0 = max(0, centre[0] - 16), max(0, centre[1] - 14)
    t.screen.grab(x0, y0, right - x0 + 10, bottom - y0 + 10, "menu-" + label)
    # The check mark column of the first item, "&Connect".
    item_height = (bottom - top) // 2
    column = t.screen.grab(left + 2, top + 2, 16, item_height - 2)
    dark = sum(1 for row in column for p in row if max(p) < 128)
    return dark


def docked_in_panel(t):
    """Wine's window for the icon, as a child of trayer's panel, and Wine's
    own tray window not shown."""
    tree = t.desktop.run(["xwininfo", "-name", "panel", "-tree"], capture_output=True,
                         text=True, timeout=10).stdout
    t.check('("explorer.exe" "explorer.exe")' in tree,
            "the icon is docked in a window of Wine's explorer.exe inside trayer's panel:\n"
            + tree.strip())
    fallback = t.screen.window_geometry("Wine System Tray")
    t.check(fallback is None or not fallback[4],
            "Wine's fallback tray window is not shown: %r" % (fallback,))


def test_tray_control(t):
    driver = t.start_driver()
    driver("join", 0)
    vorlent = t.start_vorlent()
    centre = t.wait_tray_picture(tray_pictures.CONNECTED, "connected")
    if t.tray_host == "trayer":
        docked_in_panel(t)

    dark_on = open_menu(t, centre, "connected")
    t.screen.xdotool("key", "Escape")
    t.check(driver("menu-gone", 5000).ok, "Escape closes the menu")

    # A double click switches the watching off: the crossed-out picture, and
    # a broken URL stays as it was.
    t.screen.xdotool("mousemove", centre[0], centre[1], "click", "--repeat", 2, "--delay", 80, 1)
    t.wait_tray_picture(tray_pictures.DISCONNECTED, "disconnected", previous=tray_pictures.CONNECTED)
    before = t.draws()
    t.put(u("http://x/\r\noff"))
    t.quiet_draws(0, before + 1, "notifications while off (the change itself, no replacement)",
                  settle=0.5)
    read = driver("read")
    t.equal((read["owner"], read.text("text")), ("driver", "http://x/\r\noff"),
            "owner and text while the watching is off")

    dark_off = open_menu(t, centre, "disconnected")
    t.check(dark_on > 0 and dark_off == 0, "the check mark at \"&Connect\" is shown while on "
            "and not while off (dark pixels in its column: on %d, off %d)" % (dark_on, dark_off))
    # "&Connect" by its access letter switches the watching on again; joining
    # the chain examines what the clipboard holds, so the URL is repaired now.
    t.screen.xdotool("key", "c")
    t.wait_tray_picture(tray_pictures.CONNECTED, "reconnected", previous=tray_pictures.DISCONNECTED)
    owner = driver("wait-owner", 5000)
    t.check(owner.ok, "switching on examines the clipboard at once: %r" % owner)
    t.equal(driver("read").text("text"), "http://x/off", "text once switched on")

    # A second cycle by double clicks.
    for picture, label, previous in (
            (tray_pictures.DISCONNECTED, "off-again", tray_pictures.CONNECTED),
            (tray_pictures.CONNECTED, "on-again", tray_pictures.DISCONNECTED)):
        t.screen.xdotool("mousemove", centre[0], centre[1], "click", "--repeat", 2, "--delay",
                         80, 1)
        t.wait_tray_picture(picture, label, previous=previous)
    t.put(u("ttp://x/on"))
    t.check(driver("wait-owner", 5000).ok, "repairs again after the second cycle")
    t.equal(driver("read").text("text"), "http://x/on", "text after the second cycle")

    open_menu(t, centre, "quit")
    t.screen.xdotool("key", "q")
    t.equal(vorlent.exit_code(15), 0, "exit code after \"&Quit\"")
    t.wait_tray_empty()
    before = t.draws()
    t.put(u("after quit"))
    t.quiet_draws(0, before + 1, "notifications reaching the driver after Quit (chain intact)")


def test_tray_control_trayer(t):
    """The same under trayer, an XEmbed tray host as on a Linux desktop."""
    t.start_trayer()
    test_tray_control(t)


TESTS = {
    "startup": test_startup,
    "second_start": test_second_start,
    "close_message": test_close_message,
    "tray_control": test_tray_control,
    "tray_control_trayer": test_tray_control_trayer,
}
