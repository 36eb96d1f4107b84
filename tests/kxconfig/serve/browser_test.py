#!/usr/bin/env python3
"""The page of `kxconfig serve` in a real headless browser.

Starts `kxconfig serve --port 0` on the built-in simulated device, drives the
page with Chromium through chromedriver, saves screenshots into the output
folder and stops the server; then serves a kxdevice device and stops the
device under the page. Exits 77 (skipped) when Chromium, chromedriver or
Selenium is missing, unless KXCONFIG_BROWSER_REQUIRED=1 asks for a failure.
KXCONFIG_SCREENSHOT=PATH also writes the README's picture of the page there.
"""

import argparse
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
WAIT_SECONDS = 15


def missing_browser():
    """Names what is missing to run the browser, or returns ""."""
    missing = []
    if not (shutil.which("chromium") or os.path.exists("/usr/bin/chromium")):
        missing.append("chromium")
    if not (shutil.which("chromedriver") or os.path.exists("/usr/bin/chromedriver")):
        missing.append("chromium-driver")
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    return ", ".join(missing)


class Server:
    """kxconfig serve, started on a free port and stopped in bounded time."""

    def __init__(self, kxconfig, args, env=None):
        self.process = subprocess.Popen([kxconfig] + args + ["serve", "--port", "0"],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        ready, _, _ = select.select([self.process.stdout], [], [], WAIT_SECONDS)
        line = self.process.stdout.readline().decode() if ready else ""
        match = re.fullmatch(r"serving ((http://127\.0\.0\.1:\d+/)\?key=[0-9a-f]{32})\n", line)
        if not match:
            self.stop()
            raise AssertionError("kxconfig serve did not print its address, it printed %r" % line)
        self.printed = match.group(1)  # with the one-time key
        self.url = match.group(2)

    def stop(self):
        """Stops the server with SIGTERM (SIGKILL after the wait); returns its exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(WAIT_SECONDS)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(WAIT_SECONDS)
        self.process.stdout.close()
        self.process.stderr.close()
        return self.process.returncode


class Device:
    """A kxdevice device on a free port, killed when the test says so."""

    PASSWORD = "browser-test-secret"

    def __init__(self, kxdevice):
        env = dict(os.environ, KXDEVICE_PASSWORD=self.PASSWORD)
        self.process = subprocess.Popen([kxdevice, "--user", "admin", "--port", "0"], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        ready, _, _ = select.select([self.process.stdout], [], [], WAIT_SECONDS)
        line = self.process.stdout.readline().decode() if ready else ""
        match = re.fullmatch(r"listening on (http://127\.0\.0\.1:\d+)\n", line)
        if not match:
            self.kill()
            raise AssertionError("kxdevice did not print its address, it printed %r" % line)
        self.url = match.group(1)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(WAIT_SECONDS)
        self.process.stdout.close()


def start_browser(profile_dir):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile_dir, "--window-size=1280,1400"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    # Chromium on a busy machine sometimes fails to hand its first session to
    # the driver ("session not created"): the start, and the start alone, is
    # tried once more.
    for attempt in (1, 2):
        service = Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver")
        try:
            driver = webdriver.Chrome(service=service, options=options)
            break
        except Exception as error:
            if attempt == 2:
                raise
            print("browser start failed, trying once more: %s" % str(error).splitlines()[0])
    driver.set_page_load_timeout(WAIT_SECONDS * 2)
    driver.set_script_timeout(WAIT_SECONDS)
    return driver


class Page:
    """The configuration page as a person uses it: by its labels and rows."""

    def __init__(self, driver):
        from selenium.webdriver.support.ui import WebDriverWait
        self.driver = driver
        self.wait = WebDriverWait(driver, WAIT_SECONDS)

    def find(self, css):
        from selenium.webdriver.common.by import By
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def until(self, what, condition):
        try:
            return self.wait.until(lambda _: condition())
        except Exception as error:
            raise AssertionError("%s; the page says: %r / %r" % (what, self.status(), self.error())) from error

    def status(self):
        return self.find("#status").text

    def error(self):
        box = self.find("#error")
        return box.text if box.is_displayed() else ""

    def idle(self):
        return self.find("#items").get_attribute("aria-busy") == "false"

    def value(self, item):
        return self.find('#items tr[data-item="%s"] td.value' % item).text.split("\n")[0]

    def marks(self, item):
        return self.find('#items tr[data-item="%s"]' % item).get_attribute("class").split()

    def changed(self, item):
        """Changed in the session, not committed."""
        return "changed" in self.marks(item)

    def pending(self, item):
        """Edited on the page, not yet applied."""
        return "pending" in self.marks(item)

    def invalid(self, item):
        return self.find("#edit-" + item).get_attribute("aria-invalid") == "true"

    def focused(self):
        return self.driver.execute_script("return document.activeElement && document.activeElement.id")

    def options(self, item):
        from selenium.webdriver.common.by import By
        return [o.text for o in self.find("#edit-" + item).find_elements(By.TAG_NAME, "option")]

    def type_and_enter(self, item, text):
        from selenium.webdriver.common.keys import Keys
        field = self.find("#edit-" + item)
        field.clear()
        field.send_keys(text, Keys.ENTER)

    def type(self, item, text):
        field = self.find("#edit-" + item)
        field.clear()
        field.send_keys(text)

    def choose(self, item, value):
        """Picks a choice of the menu; nothing is sent until Apply, Diff or Commit."""
        from selenium.webdriver.support.ui import Select
        Select(self.find("#edit-" + item)).select_by_value(value)

    def press(self, button):
        """A toolbar button from the keyboard: focused, then Enter."""
        from selenium.webdriver.common.keys import Keys
        self.find("#" + button).send_keys(Keys.ENTER)

    def screenshot(self, path):
        """The whole page: the window made as tall as the document first."""
        height = self.driver.execute_script("return document.documentElement.scrollHeight")
        self.driver.set_window_size(1280, height + 120)
        self.driver.save_screenshot(path)

    def unlabelled_controls(self):
        """Controls without a label element, an aria-label or text of their own."""
        return self.driver.execute_script("""
            const missing = [];
            for (const control of document.querySelectorAll("input, select, button")) {
              const labelled = (control.labels && control.labels.length > 0) ||
                               control.getAttribute("aria-label") || control.textContent.trim();
              if (!labelled) missing.push(control.id || control.outerHTML);
            }
            return missing;""")


def check_labels(page):
    """Rows in groups by stream, labelled with their units, the item names beside."""
    from selenium.webdriver.common.by import By
    groups = [body.get_attribute("data-group") for body in page.driver.find_elements(By.CSS_SELECTOR, "#items tbody")]
    assert groups == ["main", "extra", "audio"], groups
    assert page.find('#items tbody[data-group="main"] tr.group').text == "Main stream"
    for group, item, label in [("main", "BitRate", "Bit rate (kbit/s)"), ("main", "Frame", "Frame rate (fps)"),
                               ("main", "GOP", "I-frame interval (frames)"), ("extra", "Sub1BitRate", "Bit rate (kbit/s)"),
                               ("audio", "AudioEnable", "Audio in the main stream")]:
        header = page.find('#items tbody[data-group="%s"] tr[data-item="%s"] th' % (group, item)).text
        assert header.startswith(label) and item in header, (item, header)
    assert page.value("Resolution") == "1080P: 1920×1080", page.value("Resolution")
    assert page.options("Resolution") == ["1080P: 1920×1080", "1_3M: 1280×960", "720P: 1280×720", "D1: 704×576"], \
        page.options("Resolution")
    # The stream menu still narrows the rows: the extra stream without the main one.
    from selenium.webdriver.support.ui import Select
    Select(page.find("#stream")).select_by_value("extra")
    assert [b.get_attribute("data-group") for b in page.driver.find_elements(By.CSS_SELECTOR, "#items tbody")] == \
        ["extra", "audio"]
    Select(page.find("#stream")).select_by_value("all")


def check_page(page, out_dir, url):
    # Load: every item of channel 0, as the device has it, from the address
    # without its key.
    page.until("the items load", lambda: page.idle() and page.status().startswith("Showing channel 0"))
    assert page.driver.current_url == url, page.driver.current_url
    assert page.driver.execute_script("return document.cookie") == "", "a script reads the cookie"
    assert page.value("BitRate") == "4096", page.value("BitRate")
    assert "1024..8192" in page.find('#items tr[data-item="BitRate"] td.limits').text
    assert page.unlabelled_controls() == [], page.unlabelled_controls()
    assert page.find("#error").is_displayed() is False
    check_labels(page)

    # A value outside the limits is refused, in words, and changes nothing.
    page.type_and_enter("BitRate", "99999")
    page.until("the out-of-range value is refused", lambda: "outside the allowed range 1024..8192" in page.error())
    assert page.invalid("BitRate")
    assert page.value("BitRate") == "4096" and not page.changed("BitRate")
    assert page.focused() == "edit-BitRate", page.focused()

    # Corrected, the error and the outline go at once, before anything is
    # sent, and the row is marked as edited.
    page.type("BitRate", "2048")
    assert page.error() == "" and not page.invalid("BitRate"), (page.error(), page.invalid("BitRate"))
    assert page.pending("BitRate") and page.value("BitRate") == "4096"

    # Enter applies it: the row is changed in the session, the focus stays.
    page.type_and_enter("BitRate", "2048")
    page.until("BitRate is set", lambda: page.idle() and page.value("BitRate") == "2048")
    assert page.changed("BitRate") and not page.pending("BitRate"), page.marks("BitRate")
    assert page.error() == "", page.error()
    assert "Bit rate (kbit/s): 4096 → 2048" in page.status(), page.status()
    assert page.focused() == "edit-BitRate", page.focused()

    # A refused value and then Diff: the error and the outline go together,
    # the field shows the session's value again and the status says so.
    page.type_and_enter("Frame", "999")
    page.until("the frame rate is refused", lambda: page.idle() and page.error() != "")
    assert page.invalid("Frame")
    page.press("diff")
    page.until("the diff is shown", lambda: page.idle() and page.find("#diff-panel").is_displayed())
    assert page.error() == "" and not page.invalid("Frame"), (page.error(), page.invalid("Frame"))
    assert page.find("#edit-Frame").get_attribute("value") == "25" and not page.pending("Frame")
    assert "refused value 999" in page.status(), page.status()
    assert page.focused() == "diff", page.focused()

    # A menu change marks its row at once; Apply sets it, and the resolution
    # choices follow the encode mode: H.265 offers no D1.
    page.choose("EncodeMode", "H.265")
    assert page.pending("EncodeMode"), page.marks("EncodeMode")
    page.press("apply")
    page.until("the resolution choices follow the encode mode",
               lambda: page.idle() and page.value("EncodeMode") == "H.265" and "D1: 704×576" not in page.options("Resolution"))
    assert page.options("Resolution") == ["1080P: 1920×1080", "1_3M: 1280×960", "720P: 1280×720"], \
        page.options("Resolution")
    assert page.changed("EncodeMode")
    assert page.focused() == "apply", page.focused()

    # A menu change left without Apply: Diff takes it.
    page.choose("AudioEnable", "false")
    assert page.pending("AudioEnable")
    page.press("diff")
    page.until("the diff is shown", lambda: page.idle() and "AudioEnable" in page.find("#diff-table").text)
    diff = page.find("#diff-table").text
    assert "BitRate 4096 → 2048" in diff and "EncodeMode H.264H → H.265" in diff, diff
    assert "AudioEnable true → false" in diff, diff
    assert page.changed("AudioEnable") and not page.pending("AudioEnable")
    page.screenshot(os.path.join(out_dir, "serve.png"))
    if os.environ.get("KXCONFIG_SCREENSHOT"):
        page.screenshot(os.environ["KXCONFIG_SCREENSHOT"])

    # A menu change and then Commit at once: the commit takes it too.
    page.choose("BitRateControl", "VBR" if page.value("BitRateControl") == "CBR" else "CBR")
    control = page.find("#edit-BitRateControl").get_attribute("value")
    page.press("commit")
    page.until("the commit is verified", lambda: page.idle() and page.find("#commit-panel").is_displayed())
    results = page.find("#commit-table").text
    assert "BitRate 2048 2048 applied" in results and "EncodeMode H.265 H.265 applied" in results, results
    assert "AudioEnable false false applied" in results, results
    assert "BitRateControl %s %s applied" % (control, control) in results, results
    assert "accepted the commit" in page.find("#commit-summary").text
    assert page.value("BitRate") == "2048" and not page.changed("BitRate")
    assert page.value("BitRateControl") == control and not page.pending("BitRateControl")
    assert page.focused() == "commit", page.focused()
    assert page.unlabelled_controls() == [], page.unlabelled_controls()
    page.screenshot(os.path.join(out_dir, "serve-commit.png"))


def check_two_pages(driver, url):
    """Two tabs on one server: neither commits or drops an edit it has not shown."""
    page = Page(driver)
    first = driver.current_window_handle
    driver.switch_to.new_window("tab")
    second = driver.current_window_handle
    driver.get(url)
    page.until("the second tab loads", lambda: page.idle() and page.status().startswith("Showing channel 0"))

    driver.switch_to.window(first)
    page.type_and_enter("Frame", "20")
    page.until("the first tab sets Frame", lambda: page.idle() and page.value("Frame") == "20")

    # The second tab has not seen that edit: its commit is refused, and it
    # then shows the edit.
    driver.switch_to.window(second)
    assert page.value("Frame") == "25" and not page.changed("Frame")
    page.find("#commit").click()
    page.until("the stale commit is refused", lambda: page.idle() and "Another page changed this" in page.error())
    assert page.value("Frame") == "20" and page.changed("Frame"), "the refused tab does not show the other's edit"
    assert not page.find("#commit-panel").is_displayed()
    page.find("#commit").click()
    page.until("the shown edit is committed", lambda: page.idle() and page.find("#commit-panel").is_displayed())
    assert "Frame 20 20 applied" in page.find("#commit-table").text, page.find("#commit-table").text

    # The first tab is told that another page changed the session, not that
    # nothing was set.
    driver.switch_to.window(first)
    page.find("#commit").click()
    page.until("the first tab learns of the other commit",
               lambda: page.idle() and "Another page changed this" in page.error())
    assert page.value("Frame") == "20" and not page.changed("Frame")
    driver.close()
    driver.switch_to.window(second)


def check_device_gone(driver, kxconfig, kxdevice):
    """The device stops answering: Reload keeps the rows and says why."""
    device = Device(kxdevice)
    server = None
    try:
        env = dict(os.environ, KXCONFIG_PASSWORD=Device.PASSWORD)
        server = Server(kxconfig, ["--device", device.url, "--user", "admin", "--timeout", "3000"], env)
        page = Page(driver)
        driver.get(server.printed)
        page.until("the device's items load", lambda: page.idle() and page.status().startswith("Showing channel 0"))
        page.type_and_enter("Frame", "20")
        page.until("Frame is set", lambda: page.idle() and page.value("Frame") == "20")
        device.kill()
        page.press("reload")
        page.until("the reload is refused", lambda: page.idle() and "not answering" in page.error())
        assert page.value("Frame") == "20" and page.changed("Frame"), "the rows lost the session's edit"
        assert page.value("GOP") == "40" and page.changed("GOP"), page.value("GOP")
        assert page.focused() == "reload", page.focused()
    finally:
        device.kill()
        status = server.stop() if server else 0
    assert status == 0, "kxconfig serve ended with status %s" % status


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kxconfig", required=True)
    parser.add_argument("--kxdevice", required=True)
    parser.add_argument("--out", required=True, help="folder for the screenshots")
    args = parser.parse_args()

    missing = missing_browser()
    if missing:
        required = os.environ.get("KXCONFIG_BROWSER_REQUIRED") == "1"
        print("browser test %s: %s not installed (apt-get install chromium chromium-driver python3-selenium)"
              % ("failed" if required else "skipped", missing))
        return 1 if required else SKIP

    os.makedirs(args.out, exist_ok=True)
    server = Server(args.kxconfig, [])
    profile_dir = tempfile.mkdtemp(prefix="kxconfig-browser-")
    driver = None
    try:
        driver = start_browser(profile_dir)
        try:
            driver.get(server.printed)
            check_page(Page(driver), args.out, server.url)
            check_two_pages(driver, server.url)
        finally:
            status = server.stop()
        assert status == 0, "kxconfig serve ended with status %s" % status
        check_device_gone(driver, args.kxconfig, args.kxdevice)
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(profile_dir, ignore_errors=True)
        server.stop()
    print("browser test passed; screenshots in " + args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
