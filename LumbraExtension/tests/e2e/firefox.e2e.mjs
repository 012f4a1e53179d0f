// The same page visit in headless Firefox ESR, driven over WebDriver BiDi by puppeteer-core: the
// extension is installed as a temporary add-on, Firefox starts lumbra-extension through its
// native messaging manifest, and the host program answers with scripted dialogs. From the build
// tree the manifest is the test user's own (~/.mozilla/native-messaging-hosts); installed
// (LUMBRA_E2E_INSTALLED=1) it is the package's system-wide one.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { HOST_NAME, TEST_MATCH, assertNamesDemoExtension, extensionToLoad, installed, makeWorld,
         noNativeHost, outsideOrigin, prefix, readJson, registerBuildHost, serveDemo, tearDown,
         wholeVisit } from "./visit.mjs";

let world;
let server;
let origin;
let browser;
let extensionDir;
let installOutput = "";

function hostManifestPath() {
  return installed
    ? path.join("/usr/lib/mozilla/native-messaging-hosts", `${HOST_NAME}.json`)
    : path.join(world.dirs.home, ".mozilla", "native-messaging-hosts", `${HOST_NAME}.json`);
}

function adapt(page) {
  return {
    goto: (url) => page.goto(url),
    click: (selector) => page.click(selector),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    waitForFunction: (fn, arg, timeout) => page.waitForFunction(fn, { timeout }, arg),
    screenshot: (file) => page.screenshot({ path: file }),
    close: () => page.close(),
  };
}

before(async () => {
  world = makeWorld();
  extensionDir = extensionToLoad(world);
  if (!installed) {
    installOutput = registerBuildHost(world, ["--browser", "firefox"]);
  }
  server = await serveDemo();
  origin = `http://127.0.0.1:${server.address().port}`;

  browser = await puppeteer.launch({
    browser: "firefox",
    protocol: "webDriverBiDi",
    executablePath: process.env.LUMBRA_FIREFOX,
    headless: true,
    env: world.hostEnv,
    userDataDir: world.dirs.profile,
    extraPrefsFirefox: {
      "app.update.enabled": false,
      "extensions.update.enabled": false,
      "network.proxy.type": 0,
    },
  });
  const id = await browser.installExtension(extensionDir);
  assert.equal(id, readJson(path.join(extensionDir, "manifest.json")).browser_specific_settings.gecko.id);
});

after(async () => {
  // A step that failed may leave a request waiting in the native host: do not wait for ever.
  await Promise.race([browser?.close(), new Promise((resolve) => setTimeout(resolve, 20000))]);
  tearDown(world, server);
});

test("the host manifest admits exactly the extension of the gecko id", () => {
  const manifest = readJson(path.join(extensionDir, "manifest.json"));
  const hostManifest = readJson(hostManifestPath());
  assert.deepEqual(hostManifest.allowed_extensions, [manifest.browser_specific_settings.gecko.id]);
  assert.equal(hostManifest.path, path.join(prefix, "bin", "lumbra-extension"));
  assert.ok(manifest.content_scripts[0].matches.includes(TEST_MATCH));
  if (!installed) {
    assertNamesDemoExtension(installOutput, extensionDir);
  }
  if (installed) {
    assert.ok(!fs.existsSync(path.join(world.dirs.home, ".mozilla", "native-messaging-hosts", `${HOST_NAME}.json`)),
              "the test user must not have a host of their own");
  }
});

test("a whole visit through the extension, the native host and the host program", { timeout: 300000 }, async () => {
  const page = await browser.newPage();
  await wholeVisit(adapt(page), world, origin);
  await page.close();
});

test("pages outside the configured origins get no content script", async () => {
  const page = await browser.newPage();
  await outsideOrigin(adapt(page), origin);
  await page.close();
});

// Only the build's own registration is taken away for a while, never the package's.
test("without a registered native host the page is told why", { skip: installed }, async () => {
  const page = await browser.newPage();
  await noNativeHost(adapt(page), origin, hostManifestPath());
  await page.close();
});
