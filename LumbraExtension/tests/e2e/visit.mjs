// What the browser tests share: a temporary world for one run (containers, runtime socket,
// dialogs, files), the demo page served on 127.0.0.1, and the steps of a whole page visit. Each
// browser's test drives a page through a small adapter:
//   { goto(url), click(selector), evaluate(fn, arg), waitForFunction(fn, arg, timeoutMs),
//     screenshot(file), close() }
// The demo page is the one the build lays out with the library's messages (LUMBRA_E2E_DEMO_DIR).
//
// LUMBRA_E2E_BUILD_DIR is the tree that holds bin/ and share/: the build folder, or the install
// prefix (/usr) when LUMBRA_E2E_INSTALLED=1. An installed run finds everything as a user's
// browser would: the native host through the system-wide manifest, the resource bundle beside
// the installed library.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";

export const prefix = process.env.LUMBRA_E2E_BUILD_DIR;
export const installed = process.env.LUMBRA_E2E_INSTALLED === "1";
const sourceDir = process.env.LUMBRA_E2E_SOURCE_DIR;
const demoDir = process.env.LUMBRA_E2E_DEMO_DIR;
const samplesDir = path.join(sourceDir, "samples");
const REPLY_TIMEOUT_MS = 60000;
const DETAIL_SAMPLES = ["HOI010_4.0.csv", "HOI020_4.0_content-errors.csv", "預貯金等の内訳書.csv"];
const NO_MESSAGE = "（メッセージなし）";
export const HOST_NAME = "jp.vell.lumbra.extension";
export const TEST_MATCH = "http://127.0.0.1/*";

export function extensionIdOf(base64Key) {
  const hex = crypto.createHash("sha256").update(Buffer.from(base64Key, "base64")).digest("hex");
  return [...hex.slice(0, 32)].map((digit) => String.fromCharCode(97 + parseInt(digit, 16))).join("");
}

export function readJson(file) {
  return JSON.parse(fs.readFileSync(file, "utf8"));
}

function copyFiles(from, to, names) {
  fs.mkdirSync(to, { recursive: true });
  for (const name of names) {
    fs.copyFileSync(path.join(from, name), path.join(to, name));
  }
}

// The extension to load: the build's test copy, or the installed extension with the demo page's
// origin added to its content-script matches (the shipped one matches only the service).
export function extensionToLoad(world) {
  if (!installed) {
    return process.env.LUMBRA_E2E_EXTENSION_DIR;
  }
  const shipped = path.join(prefix, "share", "lumbra", "extension", "webextension");
  const copy = path.join(world.tmp, "webextension");
  fs.cpSync(shipped, copy, { recursive: true });
  const manifest = readJson(path.join(copy, "manifest.json"));
  manifest.content_scripts[0].matches.push(TEST_MATCH);
  fs.writeFileSync(path.join(copy, "manifest.json"), JSON.stringify(manifest, null, 2));
  return copy;
}

// Folders, samples, scripted dialogs and the environment of browser, native host and host.
export function makeWorld() {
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
  for (const dir of Object.values(dirs)) {
    fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  }
  const world = {
    tmp,
    dirs,
    container: path.join(dirs.appGroups, "group.jp.vell.Lumbra"),
    savedCsv: path.join(dirs.out, "result.csv"),
    // Kept in the test's working folder (in the build folder) as the test's artefact.
    screenshot: path.resolve(`demo-page-${process.env.LUMBRA_E2E_BROWSER ?? "browser"}.png`),
  };
  fs.writeFileSync(path.join(dirs.ini, "Lumbra.ini"), "Version=4.0.2\n");
  copyFiles(path.join(samplesDir, "detail"), dirs.detail, DETAIL_SAMPLES);
  const xbrlSamples = path.join(samplesDir, "xbrl", "faults");
  copyFiles(xbrlSamples, dirs.xbrl, fs.readdirSync(xbrlSamples));
  const dialogs = path.join(tmp, "dialogs.txt");
  fs.writeFileSync(dialogs, `folder ${dirs.detail}\nfolder ${dirs.xbrl}\nsave ${world.savedCsv}\n`);

  // The library's settings, with the INI folder of this test.
  const pemmetInfo = fs
    .readFileSync(path.join(prefix, "share", "lumbra", "Pemmet.Info.plist"), "utf8")
    .replace(/(<key>iniFileFolder<\/key>\s*<string>)[^<]*(<\/string>)/, `$1${dirs.ini}/$2`);
  const pemmetInfoPath = path.join(tmp, "Pemmet.Info.plist");
  fs.writeFileSync(pemmetInfoPath, pemmetInfo);

  world.hostEnv = {
    ...process.env,
    HOME: dirs.home,
    LUMBRA_APP_GROUPS_ROOT: dirs.appGroups,
    XDG_RUNTIME_DIR: dirs.runtime,
    LUMBRA_DIALOG_SCRIPT: dialogs,
    PEMMET_INFO_PLIST: pemmetInfoPath,
  };
  delete world.hostEnv.QUARVEL_BUNDLE_PATH;
  if (!installed) {
    world.hostEnv.QUARVEL_BUNDLE_PATH = path.join(prefix, "share", "quarvel", "Quarvel.bundle");
  }
  delete world.hostEnv.LUMBRA_INFO_PLIST;
  delete world.hostEnv.DISPLAY;
  delete world.hostEnv.WAYLAND_DISPLAY;
  return world;
}

// The build's install script registers the host for this test's user (HOME) or profile only.
// Returns what it printed.
export function registerBuildHost(world, args) {
  const output = execFileSync(path.join(prefix, "share", "lumbra", "extension", "install-extension.sh"),
                              args, { env: world.hostEnv, encoding: "utf8" });
  process.stdout.write(output);
  return output;
}

// The install script names the extension folder that runs on the demo page: the test copy.
export function assertNamesDemoExtension(output, extensionDir) {
  const named = /for the demo page \(([^)]*)\):\n\s*(\S+)/.exec(output);
  assert.ok(named, output);
  assert.ok(named[1].split(",").includes(TEST_MATCH), output);
  assert.equal(fs.realpathSync(named[2]), fs.realpathSync(extensionDir));
}

export async function serveDemo() {
  const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css" };
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, "http://127.0.0.1").pathname) || "index.html";
    const file = path.join(demoDir, name);
    if (!fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": types[path.extname(name)] ?? "text/plain" });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return server;
}

export function tearDown(world, server) {
  server?.closeAllConnections();
  server?.close();
  // A host left running by a failed step ends at a URL whose uid folder does not exist.
  try {
    execFileSync(path.join(prefix, "bin", "lumbra"), ["Lumbra://CsvConvEndProcess?uid=e2eCleanup"],
                 { env: world.hostEnv, timeout: 15000, stdio: "ignore" });
  } catch {
    // nothing was running
  }
  fs.rmSync(world.tmp, { recursive: true, force: true });
}

async function replies(page) {
  return page.evaluate(() => window.lumbraDemo.replies);
}

// Clicks a button and waits for the next answer the page shows.
async function clickForReply(page, buttonId, replyName) {
  const before = (await replies(page)).length;
  await page.click(`#${buttonId}`);
  await page.waitForFunction((count) => window.lumbraDemo.replies.length > count, before,
                             REPLY_TIMEOUT_MS);
  const reply = (await replies(page))[before];
  assert.equal(reply.name, replyName, JSON.stringify(reply));
  return reply.userInfo;
}

// Sets a field as typing or choosing would, with the events the page listens to.
async function setField(page, selector, value) {
  await page.evaluate(({ selector, value }) => {
    const field = document.querySelector(selector);
    field.value = value;
    field.dispatchEvent(new Event("input", { bubbles: true }));
    field.dispatchEvent(new Event("change", { bubbles: true }));
  }, { selector, value });
}

async function fieldText(page, selector, property) {
  return page.evaluate(({ selector, property }) => document.querySelector(selector)[property],
                       { selector, property });
}

// What the newest answer shows: its verdict, the reason given, and per file its entries.
async function shownAnswer(page) {
  return page.evaluate(() => {
    const answer = document.querySelector("#replies > li.reply:last-child");
    const text = (selector, root) => root.querySelector(selector)?.textContent ?? "";
    return {
      verdict: text(".verdict", answer),
      reason: text(".reason", answer),
      files: [...answer.querySelectorAll("section.file")].map((file) => ({
        name: text(".file-name", file),
        verdict: text(".file-verdict", file),
        entries: [...file.querySelectorAll("tr.entry")].map((row) => ({
          line: Number(row.dataset.line),
          column: Number(row.dataset.column),
          code: row.dataset.code,
          message: text(".message", row),
        })),
      })),
    };
  });
}

function fileOf(answer, name) {
  const file = answer.files.find((f) => f.name === name);
  assert.ok(file, `${name} is not shown: ${JSON.stringify(answer)}`);
  return file;
}

// The newest answer's start is on screen: in the window and in the answers' own scrolled panel.
async function newestAnswerInView(page) {
  return page.evaluate(() => {
    const answer = document.querySelector("#replies > li.reply:last-child").getBoundingClientRect();
    const panel = document.querySelector("#answers").getBoundingClientRect();
    const top = Math.max(0, panel.top);
    const bottom = Math.min(window.innerHeight, panel.bottom);
    return answer.top >= top - 1 && answer.top < bottom;
  });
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

// Start, two folder choices, the three checks, a CSV write and the end of the visit, each
// answer compared with what the host must have done.
export async function wholeVisit(page, world, origin) {
  const { dirs, container, savedCsv } = world;
  await page.goto(`${origin}/index.html`);
  const uid = await page.evaluate(() => window.lumbraDemo.uid);
  assert.match(uid, /^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$/);

  // Start: the INI version comes back and the uid folder exists.
  const started = await clickForReply(page, "start", "RecvCsvConvStartProcess");
  assert.deepEqual(started, { versionNo: "4.0.2" });
  assert.equal(await fieldText(page, "#versionNo", "textContent"), "4.0.2");
  assert.ok(fs.existsSync(path.join(container, uid)));

  // Folder choice: answered only after the retries found the host's result.
  const folder = await clickForReply(page, "folder", "RecvGetFolderPath");
  assert.equal(folder.result, "S_OK");
  assert.equal(path.resolve(folder.folderPath), dirs.detail);
  assert.deepEqual(folder.fileName.split("|").sort(), [...DETAIL_SAMPLES].sort());

  // A conforming breakdown statement.
  await setField(page, "#fileList", path.join(dirs.detail, "HOI010_4.0.csv"));
  const good = await clickForReply(page, "detail2", "RecvCsvCheckToDetailAccountTitle2");
  assert.deepEqual(good, { result: "S_OK", detailErrorInfo: "", conformity: "1" });
  const goodShown = await shownAnswer(page);
  assert.match(goodShown.verdict, /適合/);
  assert.deepEqual(fileOf(goodShown, "HOI010_4.0.csv").entries, []);

  // Content errors: examined, "S_OK" with conformity 2, shown as errors with their places and
  // the library's messages, never as a plain success.
  await setField(page, "#fileList", path.join(dirs.detail, "HOI020_4.0_content-errors.csv"));
  const contentErrors = await clickForReply(page, "detail2", "RecvCsvCheckToDetailAccountTitle2");
  assert.equal(contentErrors.result, "S_OK");
  assert.equal(contentErrors.conformity, "2");
  const contentShown = await shownAnswer(page);
  assert.match(contentShown.verdict, /内容にエラー/);
  assert.doesNotMatch(contentShown.verdict, /正常終了/);
  const wrongValue = "読み込んだCSVファイルの設定値が正しくありません。";
  assert.deepEqual(fileOf(contentShown, "HOI020_4.0_content-errors.csv").entries, [
    { line: 2, column: 6, code: "HCL9620E", message: wrongValue },
    { line: 2, column: 10, code: "HCL9620E", message: wrongValue },
    { line: 2, column: 16, code: "HCL9620E", message: wrongValue },
  ]);

  // A file whose name breaks the naming rule: the page shows the code's Japanese message.
  await setField(page, "#fileList", path.join(dirs.detail, "預貯金等の内訳書.csv"));
  const badName = await clickForReply(page, "detail2", "RecvCsvCheckToDetailAccountTitle2");
  assert.equal(badName.conformity, "0");
  assert.match(badName.detailErrorInfo, /HCL9350E/);
  const badNameShown = await shownAnswer(page);
  assert.match(badNameShown.verdict, /検査できません/);
  const nameEntries = fileOf(badNameShown, "預貯金等の内訳書.csv").entries;
  assert.ok(nameEntries.some((e) => e.code === "HCL9350E" && e.message.includes("命名規則通りのファイル名")),
            JSON.stringify(nameEntries));

  // A path the user never chose behaves as if nothing were there.
  await setField(page, "#filePath", path.join(dirs.xbrl, "HOT010_3.0_BS.csv"));
  const notGranted = await clickForReply(page, "detail2", "RecvCsvCheckToDetailAccountTitle2");
  assert.equal(notGranted.conformity, "0", JSON.stringify(notGranted));
  assert.match(notGranted.detailErrorInfo, /HCL9230E/);

  // Financial statements: a second folder choice, then the folder check with numbered keys.
  const xbrlFolder = await clickForReply(page, "folder2", "RecvGetFolderPath2");
  assert.equal(xbrlFolder.result, "S_OK");
  assert.equal(path.resolve(await fieldText(page, "#folderPath", "value")), dirs.xbrl);
  const xbrl = await clickForReply(page, "xbrl", "RecvCsvCheckToXbrl2");
  const count = Number(xbrl.xbrlCsvFileCount);
  assert.equal(count, fs.readdirSync(dirs.xbrl).length, JSON.stringify(xbrl));
  for (let file = 1; file <= count; file += 1) {
    assert.ok(`csvFileName${file}` in xbrl && `checkResult${file}` in xbrl, JSON.stringify(xbrl));
  }
  // Each statement file with its result in words and its entries; every code with its message.
  const statements = await shownAnswer(page);
  assert.match(statements.verdict, new RegExp(`${count} 件のファイルを検査しました`));
  const income = fileOf(statements, "HOT010_3.0_PL.csv");
  assert.match(income.verdict, /不整合/);
  assert.deepEqual(income.entries,
                   [{ line: 2, column: 2, code: "HCL8080E", message: "法人名が他の財務諸表と一致していません。" }]);
  const balance = fileOf(statements, "HOT010_3.0_BS.csv");
  assert.match(balance.verdict, /未完了/);
  assert.ok(balance.entries.some((e) => e.line === 9 && e.column === 2 && e.code === "HCL9680E" &&
                                        e.message === "金額が数値ではありません。"), JSON.stringify(balance));
  const allEntries = statements.files.flatMap((f) => f.entries);
  assert.ok(allEntries.length >= 8, JSON.stringify(statements));
  assert.deepEqual(allEntries.filter((e) => e.message === "" || e.message === NO_MESSAGE), []);
  assert.ok(await newestAnswerInView(page), "the newest answer is not scrolled into view");

  // CSV write through the save dialog: Windows-31J on disk.
  await setField(page, "#writeData", "1,現金,100");
  const written = await clickForReply(page, "write", "RecvCsvWrite");
  assert.equal(written.result, "S_OK", JSON.stringify(written));
  const bytes = fs.readFileSync(savedCsv);
  assert.ok(bytes.includes(Buffer.from([0x8c, 0xbb, 0x8b, 0xe0])), bytes.toString("hex"));  // 現金
  assert.ok(await newestAnswerInView(page), "the newest answer is not scrolled into view");
  await page.screenshot(world.screenshot);

  // End: no answer, the host ends and the uid folder goes.
  const answered = (await replies(page)).length;
  await page.click("#end");
  assert.ok(await waitFor(() => !fs.existsSync(path.join(container, uid)), 15000),
            "the uid folder was not removed");
  assert.equal((await replies(page)).length, answered);
}

// With no native host registered for the browser, the start gets the error answer and the page
// says why in words; the host manifest is put back afterwards.
export async function noNativeHost(page, origin, hostManifest) {
  const aside = `${hostManifest}.aside`;
  fs.renameSync(hostManifest, aside);
  try {
    await page.goto(`${origin}/index.html`);
    const started = await clickForReply(page, "start", "RecvCsvConvStartProcess");
    assert.equal(started.versionNo, "", JSON.stringify(started));
    assert.equal(started.result, "E_FAIL", JSON.stringify(started));
    assert.equal(started.detailErrorInfo, "00000-0000000-HE00242E");
    assert.match(started.reason, /登録されていません/);
    const shown = await shownAnswer(page);
    assert.match(shown.verdict, /開始できません/);
    assert.match(shown.reason, /install-extension\.sh/);
  } finally {
    fs.renameSync(aside, hostManifest);
  }
}

// A page outside the configured origins gets no content script, so its messages go nowhere; the
// demo page then says which extension folder runs on it.
export async function outsideOrigin(page, origin) {
  await page.goto(`${origin.replace("127.0.0.1", "localhost")}/index.html`);
  await page.click("#start");
  await page.waitForFunction(() => !document.getElementById("noExtension").hidden, undefined, 20000);
  assert.match(await fieldText(page, "#noExtension", "textContent"), /webextension-test/);
  assert.deepEqual(await replies(page), []);
}
