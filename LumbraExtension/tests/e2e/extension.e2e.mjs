// A whole page visit in headless Chromium: the demo page talks to the unpacked extension, which
// starts lumbra-extension, which wakes the real lumbra host with scripted dialogs. From the build
// tree the host is registered in the test's own profile; installed (LUMBRA_E2E_INSTALLED=1)
// Chromium finds it through the system-wide manifest of the package.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";
import { HOST_NAME, TEST_MATCH, assertNamesDemoExtension, extensionIdOf, extensionToLoad, installed,
         makeWorld, noNativeHost, outsideOrigin, prefix, readJson, registerBuildHost, serveDemo,
         tearDown, wholeVisit } from "./visit.mjs";

let world;
let server;
let origin;
let context;
let extensionDir;
let installOutput = "";

// The host manifest Chromium reads: the system-wide one of the package, or the profile's own.
function hostManifestPath() {
  return installed
    ? path.join("/etc/chromium/native-messaging-hosts", `${HOST_NAME}.json`)
    : path.join(world.dirs.profile, "NativeMessagingHosts", `${HOST_NAME}.json`);
}

function adapt(page) {
  return {
    goto: (url) => page.goto(url),
    click: (selector) => page.click(selector),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    waitForFunction: (fn, arg, timeout) => page.waitForFunction(fn, arg, { timeout }),
    screenshot: (file) => page.screenshot({ path: file }),
    close: () => page.close(),
  };
}

before(async () => {
  world = makeWorld();
  extensionDir = extensionToLoad(world);
  if (!installed) {
    installOutput = registerBuildHost(world, ["--user-data-dir", world.dirs.profile]);
  }
  server = await serveDemo();
  origin = `http://127.0.0.1:${server.address().port}`;

  context = await chromium.launchPersistentContext(world.dirs.profile, {
    executablePath: process.env.LUMBRA_CHROMIUM,
    headless: true,
    env: world.hostEnv,
    args: [
      "--headless=new",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      `--load-extension=${extensionDir}`,
      `--disable-extensions-except=${extensionDir}`,
    ],
  });
});

after(async () => {
  // A step that failed may leave a request waiting in the native host: do not wait for ever.
  await Promise.race([context?.close(), new Promise((resolve) => setTimeout(resolve, 20000))]);
  tearDown(world, server);
});

test("the host manifest admits exactly the extension that the key names", () => {
  const manifest = readJson(path.join(extensionDir, "manifest.json"));
  const hostManifest = readJson(hostManifestPath());
  assert.deepEqual(hostManifest.allowed_origins, [`chrome-extension://${extensionIdOf(manifest.key)}/`]);
  assert.equal(hostManifest.path, path.join(prefix, "bin", "lumbra-extension"));
  assert.ok(manifest.content_scripts[0].matches.includes(TEST_MATCH));
  if (!installed) {
    assertNamesDemoExtension(installOutput, extensionDir);
  }
  if (installed) {
    assert.ok(!fs.existsSync(path.join(world.dirs.profile, "NativeMessagingHosts", `${HOST_NAME}.json`)),
              "the profile must not have a host of its own");
  }
});

test("a whole visit through the extension, the native host and the host program", { timeout: 300000 }, async () => {
  const page = await context.newPage();
  await wholeVisit(adapt(page), world, origin);
  await page.close();
});

test("pages outside the configured origins get no content script", async () => {
  const page = await context.newPage();
  await outsideOrigin(adapt(page), origin);
  await page.close();
});

// Only the build's own registration is taken away for a while, never the package's.
test("without a registered native host the page is told why", { skip: installed }, async () => {
  const page = await context.newPage();
  await noNativeHost(adapt(page), origin, hostManifestPath());
  await page.close();
});
