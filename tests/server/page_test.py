#!/usr/bin/env python3
"""The page of qb760-server in headless Chromium at phone width, driven by
Selenium: the login form, a program button, a gain slider and a mute button
change the device; a change made by another client and a device that goes
offline show on the page; a tap on a channel shows its picture; a gain set
on the page and by another client at nearly the same time ends on the
device's value, twenty times over.

    page_test.py QB760_SERVER QB760_SIM

Exits 77 (skipped) when Chromium, its driver or Selenium is missing. Nothing
connects outside 127.0.0.1."""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77
WAIT = 30  # seconds; only keeps a broken run from hanging
RACE_ROUNDS = 20
RACE_STAGGER = 0.015  # seconds more each round, from 0 to 135 ms, then again
RACE_WAIT = 5  # seconds for a round to come to rest; a page that keeps a stale value never does
PHONE_WIDTH = 360
TOKEN = "page-test-token-0123456789abcdef"

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(SKIP)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_sim(sim):
    proc = subprocess.Popen([sim, "--tcp", "127.0.0.1:0", "--reconnect-port", "0"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    tcp = proc.stdout.readline().split()[1]
    reconnect = proc.stdout.readline().split()[1].rsplit(":", 1)[1]
    return proc, f"tcp:{tcp}?reconnect={reconnect}"


class Api:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"

    def call(self, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data,
                                         headers={"Authorization": "Bearer " + TOKEN,
                                                  "Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=WAIT) as reply:
            return json.load(reply)

    def device(self, name):
        return next(d for d in self.call("/api/devices")["devices"] if d["name"] == name)


def main():
    server, sim = sys.argv[1], sys.argv[2]
    chromium = shutil.which("chromium")
    driver = shutil.which("chromedriver")
    if not chromium or not driver:
        print("skipped: chromium and chromium-driver are not installed")
        return SKIP

    work = tempfile.mkdtemp(prefix="qb760-page-")
    token_file = os.path.join(work, "token")
    with open(os.open(token_file, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
        f.write(TOKEN + "\n")
    sim_proc, stage_link = start_sim(sim)
    port = free_port()
    server_proc = subprocess.Popen([server, "--listen", f"127.0.0.1:{port}", "--token-file", token_file,
                                    "--device", "demo=demo", "--device", "stage=" + stage_link],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    browser = None
    try:
        assert server_proc.stdout.readline().startswith("listening on "), "the server did not start"
        api = Api(port)

        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", f"--user-data-dir={os.path.join(work, 'profile')}"):
            options.add_argument(flag)
        # A phone's viewport, whatever the smallest window the browser makes.
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": PHONE_WIDTH, "height": 740, "pixelRatio": 2.0, "touch": True}})
        browser = webdriver.Chrome(service=Service(executable_path=driver), options=options)
        wait = WebDriverWait(browser, WAIT)
        browser.get(f"http://127.0.0.1:{port}/")

        # The login form, then the cards.
        wait.until(lambda b: b.find_element(By.ID, "login").is_displayed())
        browser.find_element(By.ID, "token").send_keys("wrong")
        browser.find_element(By.CSS_SELECTOR, "#login button").click()
        wait.until(lambda b: b.find_element(By.ID, "login-error").text == "Wrong token")
        browser.find_element(By.ID, "token").send_keys(Keys.CONTROL, "a")
        browser.find_element(By.ID, "token").send_keys(TOKEN, Keys.ENTER)
        card = '[data-device="demo"]'
        wait.until(lambda b: b.find_elements(By.CSS_SELECTOR, card + " .programs button.current"))
        wait.until(lambda b: not b.find_element(By.CSS_SELECTOR, card + " .programs button").get_attribute("disabled"))

        # Phone width: the page fits without scrolling sideways.
        width = browser.execute_script("return document.documentElement.clientWidth")
        scroll = browser.execute_script("return document.documentElement.scrollWidth")
        assert width <= PHONE_WIDTH and scroll <= width, f"page {scroll} px wide in a {width} px window"

        # A program button: the device switches, the button is marked.
        browser.find_element(By.CSS_SELECTOR, card + ' .programs button[data-program="3"]').click()
        wait.until(lambda b: "current" in b.find_element(
            By.CSS_SELECTOR, card + ' .programs button[data-program="3"]').get_attribute("class"))
        wait.until(lambda b: api.call("/api/devices/demo/levels")["program"] == 3)
        assert "Live" in browser.find_element(By.CSS_SELECTOR, card + ' .programs button[data-program="3"]').text

        # A slider: ten steps down is 1.0 dB less on the device. The program
        # is marked current as soon as the device reports it, while its levels
        # are still being read: the buttons come back once the recall is done,
        # and the slider then shows what the device holds.
        wait.until(lambda b: not b.find_element(By.CSS_SELECTOR, card + " .programs button").get_attribute("disabled"))
        slider = browser.find_element(By.CSS_SELECTOR, card + ' .output[data-channel="Out1"] input')
        wait.until(lambda b: slider.is_enabled())
        before = float(api.device("demo")["channels"]["Out1"]["gain"])
        wait.until(lambda b: abs(float(slider.get_attribute("value")) - before) < 0.05)
        slider.send_keys(*([Keys.ARROW_LEFT] * 10))
        wait.until(lambda b: float(api.device("demo")["channels"]["Out1"]["gain"]) == round(before - 1.0, 1))

        # Mute: pressed on the page, muted on the device.
        mute = browser.find_element(By.CSS_SELECTOR, card + ' .output[data-channel="Out2"] .mute')
        mute.click()
        wait.until(lambda b: api.device("demo")["channels"]["Out2"]["mute"] == "on")
        wait.until(lambda b: mute.get_attribute("aria-pressed") == "true")

        # Another client's changes appear.
        api.call("/api/devices/demo/set", {"Out3": {"polarity": "-"}, "Out4": {"gain": "-6.5"}})
        wait.until(lambda b: b.find_element(
            By.CSS_SELECTOR, card + ' .output[data-channel="Out3"] .polarity').get_attribute("data-value") == "-")
        wait.until(lambda b: b.find_element(
            By.CSS_SELECTOR, card + ' .output[data-channel="Out4"] input').get_attribute("value") == "-6.5")

        # A race: the page sets a gain and another client sets the same gain
        # right after, a little later each round. The device keeps whichever
        # came last; the page must show that value, not keep its own because
        # the answer to its set came after the other client's change event.
        slider = browser.find_element(By.CSS_SELECTOR, card + ' .output[data-channel="Out3"] input')
        page_gain = lambda: slider.get_attribute("value")
        device_gain = lambda: api.device("demo")["channels"]["Out3"]["gain"]
        settle = WebDriverWait(browser, RACE_WAIT)
        for i in range(RACE_ROUNDS):
            other = f"{-10.0 - 0.5 * i:.1f}"  # never one step from the page's value
            slider.send_keys(Keys.ARROW_LEFT)
            time.sleep(RACE_STAGGER * (i % 10))
            api.call("/api/devices/demo/set", {"Out3": {"gain": other}})
            # Both sets answered and the page at rest: it shows the device's gain.
            settle.until(lambda b: float(page_gain()) == float(device_gain()),
                         f"round {i}: the page never came to show the device's gain")
            time.sleep(0.3)
            final = device_gain()
            assert float(page_gain()) == float(final), f"round {i}: page {page_gain()}, device {final}"

        # The master volume.
        master = api.device("demo")["master"]["db"]
        browser.find_element(By.CSS_SELECTOR, card + " .master-down").click()
        wait.until(lambda b: float(api.device("demo")["master"]["db"]) == round(float(master) - 1.0, 1))

        # A tap on a channel shows its picture.
        browser.find_element(By.CSS_SELECTOR, card + ' .output[data-channel="Out1"] .channel').click()
        wait.until(lambda b: b.execute_script(
            "const i = document.getElementById('graph-picture'); return i.complete && i.naturalWidth > 0"))
        browser.find_element(By.CSS_SELECTOR, "#graph button").click()

        # A device that goes away shows as offline.
        stage = '[data-device="stage"]'
        wait.until(lambda b: "offline" not in b.find_element(By.CSS_SELECTOR, stage).get_attribute("class"))
        sim_proc.kill()
        sim_proc.wait()
        wait.until(lambda b: "offline" in b.find_element(By.CSS_SELECTOR, stage).get_attribute("class"))
        print("page: login, program, slider, mute, another client, race, master volume, picture, offline: ok")
        return 0
    finally:
        if browser:
            browser.quit()
        for proc in (server_proc, sim_proc):
            if proc.poll() is None:
                proc.terminate()
                proc.wait(timeout=WAIT)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
