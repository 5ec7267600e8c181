"""The other ways of repairing the X clipboard that bench/latency_compare.py
measures vorlent against: CopyQ with an automatic command, and a shell loop
that polls the clipboard with xclip."""
import os
import subprocess
import time

# The same repair as vorlent's for the texts used here: leading whitespace
# dropped, line breaks (and a backslash before one) taken out, the URL ended
# at the first whitespace, a missing "h" put back.
COPYQ_REPAIR = r"""copyq:
var text = str(input());
var url = text.replace(/^\s+/, '');
if (/^h?ttps?:\/\//.test(url)) {
  url = url.replace(/\\?\r?\n/g, '').split(/\s/)[0];
  if (url[0] != 'h')
    url = 'h' + url;
  if (url != text)
    copy(url);
}
"""
POLL_LOOP = r"""
last=""
while sleep 0.1; do
  text=$(xclip -selection clipboard -t UTF8_STRING -o 2>/dev/null) || continue
  [ "$text" = "$last" ] && continue
  last=$text
  case "$text" in
    *[![:space:]]*) ;;
    *) continue ;;
  esac
  url=$(printf '%s' "$text" | sed -E ':a;N;$!ba;s/^[[:space:]]+//;s/\\?\r?\n//g;s/[[:space:]].*//;s/^ttp/http/')
  case "$url" in
    http://*|https://*) ;;
    *) continue ;;
  esac
  [ "$url" = "$text" ] && continue
  printf '%s' "$url" | xclip -selection clipboard -t UTF8_STRING -i
  last=$url
done
"""


def copyq_env(env, home):
    copyq = dict(env)
    copyq.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
                  "XDG_DATA_HOME": os.path.join(home, "data"),
                  "XDG_RUNTIME_DIR": os.path.join(home, "runtime"), "QT_QPA_PLATFORM": "xcb"})
    os.makedirs(copyq["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return copyq


def start_copyq(env):
    server = subprocess.Popen(["copyq"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, start_new_session=True)
    deadline = time.time() + 30
    while time.time() < deadline:
        if subprocess.run(["copyq", "eval", "1"], env=env, capture_output=True,
                          timeout=30).returncode == 0:
            break
        time.sleep(0.2)
    # The command's text goes in as an argument: no quoting to get wrong.
    script = ("setCommands([{name: 'repair URL', automatic: true, input: 'text/plain', "
              "cmd: str(arguments[1])}])")
    subprocess.run(["copyq", "eval", script, "--", COPYQ_REPAIR], env=env, check=True,
                   capture_output=True, timeout=30)
    return server


def stop_copyq(env):
    subprocess.run(["copyq", "exit"], env=env, capture_output=True, timeout=30)


def start_poll_loop(env):
    return subprocess.Popen(["bash", "-c", POLL_LOOP], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
