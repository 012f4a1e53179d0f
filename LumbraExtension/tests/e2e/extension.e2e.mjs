// A whole page visit in headless Chromium: the demo page talks to the unpacked test copy of the
// extension, which starts lumbra-extension, which wakes the real lumbra host with scripted
// dialogs. Everything lives in a temporary folder: containers, runtime socket, dialogs, files.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const buildDir = process.env.LUMBRA_E2E_BUILD_DIR;
const extensionDir = process.env.LUMBRA_E2E_EXTENSION_DIR;
const sourceDir = process.env.LUMBRA_E2E_SOURCE_DIR;
const chromiumPath = process.env.LUMBRA_CHROMIUM;
const demoDir = path.join(sourceDir, "LumbraExtension", "demo");
const samplesDir = path.join(sourceDir, "samples");
const REPLY_TIMEOUT_MS = 60000;

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "lumbra-e2e-"));
const dirs = {
  appGroups: path.join(tmp, "app-groups"),
  runtime: path.join(tmp, "run"),
  ini: path.join(tmp, "ini"),
  detail: path.join(tmp, "detail"),
  xbrl: path.join(tmp, "xbrl"),
  out: path.join(tmp, "out"),
  home: path.join(tmp, "home"),
  profile: path.join(tmp, "profile"),
};
const container = path.join(dirs.appGroups, "group.jp.vell.Lumbra");
const savedCsv = path.join(dirs.out, "result.csv");

let server;
let origin;
let context;
let hostEnv;

function copyFiles(from, to, names) {
  fs.mkdirSync(to, { recursive: true });
  for (const name of names) {
    fs.copyFileSync(path.join(from, name), path.join(to, name));
  }
}

function serveDemo() {
  const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css" };
  return http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, "http://127.0.0.1").pathname) || "index.html";
    const file = path.join(demoDir, name);
    if (!fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": types[path.extname(name)] ?? "text/plain" });
    response.end(fs.readFileSync(file));
  });
}

function extensionIdOf(base64Key) {
  const hex = crypto.createHash("sha256").update(Buffer.from(base64Key, "base64")).digest("hex");
  return [...hex.slice(0, 32)].map((digit) => String.fromCharCode(97 + parseInt(digit, 16))).join("");
}

async function replies(page) {
  return page.evaluate(() => window.lumbraDemo.replies);
}

// Clicks a button and waits for the next answer the page shows.
async function clickForReply(page, buttonId, replyName) {
  const before = (await replies(page)).length;
  await page.click(`#${buttonId}`);
  await page.waitForFunction((count) => window.lumbraDemo.replies.length > count, before, {
    timeout: REPLY_TIMEOUT_MS,
  });
  const reply = (await replies(page))[before];
  assert.equal(reply.name, replyName, JSON.stringify(reply));
  return reply.userInfo;
}

async function shownMessages(page) {
  return page.$$eval("#replies li.reply:last-child .messages li", (items) =>
    items.map((item) => ({ code: item.dataset.code, text: item.textContent })));
}

async function waitFor(condition, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (condition()) {
      return true;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return condition();
}

before(async () => {
  for (const dir of Object.values(dirs)) {
    fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  }
  fs.writeFileSync(path.join(dirs.ini, "Lumbra.ini"), "Version=4.0.2\n");
  copyFiles(path.join(samplesDir, "detail"), dirs.detail, ["HOI010_4.0.csv", "預貯金等の内訳書.csv"]);
  const xbrlSamples = path.join(samplesDir, "xbrl", "complete");
  copyFiles(xbrlSamples, dirs.xbrl, fs.readdirSync(xbrlSamples));
  const dialogs = path.join(tmp, "dialogs.txt");
  fs.writeFileSync(dialogs, `folder ${dirs.detail}\nfolder ${dirs.xbrl}\nsave ${savedCsv}\n`);

  // The library's settings, with the INI folder of this test.
  const pemmetInfo = fs
    .readFileSync(path.join(buildDir, "share", "lumbra", "Pemmet.Info.plist"), "utf8")
    .replace(/(<key>iniFileFolder<\/key>\s*<string>)[^<]*(<\/string>)/, `$1${dirs.ini}/$2`);
  const pemmetInfoPath = path.join(tmp, "Pemmet.Info.plist");
  fs.writeFileSync(pemmetInfoPath, pemmetInfo);

  hostEnv = {
    ...process.env,
    HOME: dirs.home,
    LUMBRA_APP_GROUPS_ROOT: dirs.appGroups,
    XDG_RUNTIME_DIR: dirs.runtime,
    LUMBRA_DIALOG_SCRIPT: dialogs,
    PEMMET_INFO_PLIST: pemmetInfoPath,
    QUARVEL_BUNDLE_PATH: path.join(buildDir, "share", "quarvel", "Quarvel.bundle"),
  };
  delete hostEnv.LUMBRA_INFO_PLIST;
  delete hostEnv.DISPLAY;
  delete hostEnv.WAYLAND_DISPLAY;

  // The install script puts the host manifest where a Chromium profile looks for it.
  execFileSync(path.join(buildDir, "share", "lumbra", "extension", "install-extension.sh"),
               ["--user-data-dir", dirs.profile], { env: hostEnv, stdio: "inherit" });

  server = serveDemo();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${server.address().port}`;

  context = await chromium.launchPersistentContext(dirs.profile, {
    executablePath: chromiumPath,
    headless: true,
    env: hostEnv,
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
  server?.closeAllConnections();
  server?.close();
  // A host left running by a failed step ends at a URL whose uid folder does not exist.
  try {
    execFileSync(path.join(buildDir, "bin", "lumbra"), ["Lumbra://CsvConvEndProcess?uid=e2eCleanup"],
                 { env: hostEnv, timeout: 15000, stdio: "ignore" });
  } catch {
    // nothing was running
  }
  fs.rmSync(tmp, { recursive: true, force: true });
});

test("the host manifest admits exactly the extension that the key names", () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(extensionDir, "manifest.json"), "utf8"));
  const hostManifest = JSON.parse(fs.readFileSync(
    path.join(dirs.profile, "NativeMessagingHosts", "jp.vell.lumbra.extension.json"), "utf8"));
  assert.deepEqual(hostManifest.allowed_origins, [`chrome-extension://${extensionIdOf(manifest.key)}/`]);
  assert.equal(hostManifest.path, path.join(buildDir, "bin", "lumbra-extension"));
  assert.ok(manifest.content_scripts[0].matches.includes("http://127.0.0.1/*"));
});

test("a whole visit through the extension, the native host and the host program", { timeout: 300000 }, async () => {
  const page = await context.newPage();
  await page.goto(`${origin}/index.html`);
  const uid = await page.evaluate(() => window.lumbraDemo.uid);
  assert.match(uid, /^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$/);

  // Start: the INI version comes back and the uid folder exists.
  const started = await clickForReply(page, "start", "RecvCsvConvStartProcess");
  assert.deepEqual(started, { versionNo: "4.0.2" });
  assert.equal(await page.textContent("#versionNo"), "4.0.2");
  assert.ok(fs.existsSync(path.join(container, uid)));

  // Folder choice: answered only after the retries found the host's result.
  const folder = await clickForReply(page, "folder", "RecvGetFolderPath");
  assert.equal(folder.result, "S_OK");
  assert.equal(path.resolve(folder.folderPath), dirs.detail);
  assert.deepEqual(folder.fileName.split("|").sort(), ["HOI010_4.0.csv", "預貯金等の内訳書.csv"].sort());

  // A conforming breakdown statement.
  await page.selectOption("#fileList", path.join(dirs.detail, "HOI010_4.0.csv"));
  const good = await clickForReply(page, "detail2", "RecvCsvCheckToDetailAccountTitle2");
  assert.deepEqual(good, { result: "S_OK", detailErrorInfo: "", conformity: "1" });

  // A file whose name breaks the naming rule: the page shows the code's Japanese message.
  await page.selectOption("#fileList", path.join(dirs.detail, "預貯金等の内訳書.csv"));
  const badName = await clickForReply(page, "detail2", "RecvCsvCheckToDetailAccountTitle2");
  assert.equal(badName.conformity, "0");
  assert.match(badName.detailErrorInfo, /HCL9350E/);
  const messages = await shownMessages(page);
  assert.ok(messages.some((m) => m.code === "HCL9350E" && m.text.includes("命名規則通りのファイル名")),
            JSON.stringify(messages));

  // A path the user never chose behaves as if nothing were there.
  await page.fill("#filePath", path.join(dirs.xbrl, "HOT010_3.0_BS.csv"));
  const notGranted = await clickForReply(page, "detail2", "RecvCsvCheckToDetailAccountTitle2");
  assert.equal(notGranted.conformity, "0", JSON.stringify(notGranted));
  assert.match(notGranted.detailErrorInfo, /HCL9230E/);

  // Financial statements: a second folder choice, then the folder check with numbered keys.
  const xbrlFolder = await clickForReply(page, "folder2", "RecvGetFolderPath2");
  assert.equal(xbrlFolder.result, "S_OK");
  assert.equal(path.resolve(await page.inputValue("#folderPath")), dirs.xbrl);
  const xbrl = await clickForReply(page, "xbrl", "RecvCsvCheckToXbrl2");
  const count = Number(xbrl.xbrlCsvFileCount);
  assert.equal(count, fs.readdirSync(dirs.xbrl).length, JSON.stringify(xbrl));
  for (let file = 1; file <= count; file += 1) {
    assert.ok(`csvFileName${file}` in xbrl && `checkResult${file}` in xbrl, JSON.stringify(xbrl));
  }

  // CSV write through the save dialog: Windows-31J on disk.
  await page.fill("#writeData", "1,現金,100");
  const written = await clickForReply(page, "write", "RecvCsvWrite");
  assert.equal(written.result, "S_OK", JSON.stringify(written));
  const bytes = fs.readFileSync(savedCsv);
  assert.ok(bytes.includes(Buffer.from([0x8c, 0xbb, 0x8b, 0xe0])), bytes.toString("hex"));  // 現金

  // End: no answer, the host ends and the uid folder goes.
  const answered = (await replies(page)).length;
  await page.click("#end");
  assert.ok(await waitFor(() => !fs.existsSync(path.join(container, uid)), 15000),
            "the uid folder was not removed");
  assert.equal((await replies(page)).length, answered);
  await page.close();
});

test("pages outside the configured origins get no content script", async () => {
  const page = await context.newPage();
  await page.goto(`${origin.replace("127.0.0.1", "localhost")}/index.html`);
  await page.click("#start");
  await page.waitForTimeout(2000);
  assert.deepEqual(await replies(page), []);
  await page.close();
});
