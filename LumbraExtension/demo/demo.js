// Demo of the service's page script: one unique id per visit, one message per request, every
// answer shown as a user reads it: what happened in words, then per file its entries with line,
// column, code and message. The conversion library's messages come from messages.js, which the
// build writes from the library's own tables.
"use strict";

// The page's own message for the extension's error answer (the store error's code).
const PAGE_MESSAGES = {
  HE00242E: "ローカル処理の連携に失敗しました。もう一度お試しください。",
};
const NO_MESSAGE = "（メッセージなし）";

const CONFORMITY = {
  0: "検査できませんでした",
  1: "適合しています（エラーはありません）",
  2: "検査しました: 内容にエラーがあります",
};
const CHECK_RESULTS = { 0: "完了", 1: "未完了", 2: "他の財務諸表と不整合", 3: "形式エラー（検査できません）" };
const CHECK_OPERATIONS = new Set([
  "CsvCheckToDetailAccountTitle",
  "CsvCheckToDetailAccountTitle2",
  "CsvCheckToAppendedTable",
]);
// Without any answer by then, the extension most likely does not run on this page.
const NO_EXTENSION_MS = 10000;

const demo = {
  uid: makeUniqueId(),
  replies: [],
  waiting: 0,
  // Requests still waiting for their answer, oldest first: {reply, fields}.
  requests: [],
};
window.lumbraDemo = demo;

// Letters and digits only: a unique id names a folder and travels in a URL unescaped.
function makeUniqueId() {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

function $(id) {
  return document.getElementById(id);
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) {
    node.className = className;
  }
  if (text !== undefined) {
    node.textContent = text;
  }
  return node;
}

function send(name, fields, expectsAnswer = true) {
  if (expectsAnswer) {
    demo.waiting += 1;
    demo.requests.push({ reply: "Recv" + name, fields });
    const answeredBefore = demo.replies.length;
    setTimeout(() => {
      if (demo.replies.length === answeredBefore && demo.waiting > 0) {
        $("noExtension").hidden = false;
      }
    }, NO_EXTENSION_MS);
  }
  showWaiting();
  window.postMessage({ name, userInfo: { uid: demo.uid, ...fields } }, window.location.origin);
}

function showWaiting() {
  $("waiting").textContent = demo.waiting > 0 ? `拡張機能の応答待ち (${demo.waiting})` : "";
}

function messageOf(code) {
  const messages = typeof LIBRARY_MESSAGES === "object" ? LIBRARY_MESSAGES : {};
  return messages[code] ?? PAGE_MESSAGES[code] ?? NO_MESSAGE;
}

// "0002-00016-HCL9620E,0003-00006-HCL9620E" -> [{line: 2, column: 16, code: "HCL9620E"}, ...]
function entriesOf(detail) {
  if (typeof detail !== "string" || detail === "") {
    return [];
  }
  return detail.split(",").map((text) => {
    const parts = /^(\d+)-(\d+)-(\w+)$/.exec(text);
    return parts
      ? { line: Number(parts[1]), column: Number(parts[2]), code: parts[3] }
      : { line: 0, column: 0, code: text };
  });
}

function baseName(filePath) {
  const name = String(filePath ?? "").split("/").pop();
  return name === "" ? String(filePath ?? "") : name;
}

// One file's part of an answer: its name, what was found in words, and its entries.
function fileGroup(name, verdict, entries, title) {
  const group = element("section", "file");
  const heading = element("h3", "file-name", name);
  if (title) {
    heading.title = title;
  }
  group.append(heading);
  if (verdict) {
    group.append(element("p", "file-verdict", verdict));
  }
  if (entries.length > 0) {
    const table = element("table", "entries");
    const head = element("tr");
    for (const label of ["行", "列", "コード", "メッセージ"]) {
      head.append(element("th", "", label));
    }
    table.append(head);
    for (const entry of entries) {
      const row = element("tr", "entry");
      row.dataset.line = entry.line;
      row.dataset.column = entry.column;
      row.dataset.code = entry.code;
      row.append(element("td", "line", entry.line > 0 ? String(entry.line) : "—"),
                 element("td", "column", entry.column > 0 ? String(entry.column) : "—"),
                 element("td", "code", entry.code),
                 element("td", "message", messageOf(entry.code)));
      table.append(row);
    }
    group.append(table);
  }
  return group;
}

function checkVerdict(userInfo) {
  if (userInfo.conformity !== undefined && CONFORMITY[userInfo.conformity] !== undefined) {
    return CONFORMITY[userInfo.conformity];
  }
  if (userInfo.result === "S_OK") {
    return entriesOf(userInfo.detailErrorInfo).length === 0 ? "エラーはありません" : "エラーがあります";
  }
  return "検査できませんでした";
}

// A financial-statement folder: one group per file from the numbered keys; entries of the answer
// that belong to no file (the folder's own faults) under the folder.
function statementGroups(userInfo, fields) {
  const groups = [];
  const count = Number(userInfo.xbrlCsvFileCount ?? 0);
  const perFile = new Set();
  for (let n = 1; n <= count; n += 1) {
    const entries = entriesOf(userInfo[`detailErrorInfo${n}`]);
    entries.forEach((entry) => perFile.add(`${entry.line}-${entry.column}-${entry.code}`));
    const facts = [CHECK_RESULTS[userInfo[`checkResult${n}`]] ?? `結果 ${userInfo[`checkResult${n}`] ?? ""}`];
    // A file that was not read has none of these ("" or "-").
    const given = (key) => {
      const value = String(userInfo[`${key}${n}`] ?? "").trim();
      return value === "-" ? "" : value;
    };
    if (given("xbrlType")) {
      facts.push(`種別 ${given("xbrlType")}`);
    }
    if (given("corporateName")) {
      facts.push(given("corporateName"));
    }
    if (given("fiscalYearFrom") || given("fiscalYearTo")) {
      facts.push(`${given("fiscalYearFrom")} 〜 ${given("fiscalYearTo")}`);
    }
    groups.push(fileGroup(userInfo[`csvFileName${n}`] ?? `ファイル ${n}`, facts.join("、"), entries));
  }
  const folderEntries = entriesOf(userInfo.detailErrorInfo)
    .filter((entry) => !perFile.has(`${entry.line}-${entry.column}-${entry.code}`));
  if (folderEntries.length > 0 || count === 0) {
    groups.unshift(fileGroup(fields?.folderPath || "フォルダ", "", folderEntries, fields?.folderPath));
  }
  return groups;
}

function statementVerdict(userInfo) {
  if (userInfo.result !== "S_OK") {
    return "検査できませんでした";
  }
  const count = Number(userInfo.xbrlCsvFileCount ?? 0);
  const tally = new Map();
  for (let n = 1; n <= count; n += 1) {
    const word = CHECK_RESULTS[userInfo[`checkResult${n}`]] ?? "不明";
    tally.set(word, (tally.get(word) ?? 0) + 1);
  }
  const parts = [...tally].map(([word, number]) => `${word} ${number}`);
  return `${count} 件のファイルを検査しました${parts.length > 0 ? `（${parts.join("、")}）` : ""}`;
}

function resultVerdict(userInfo, done) {
  if (userInfo.result === "S_OK") {
    return done;
  }
  if (userInfo.result === "S_FALSE") {
    return "キャンセルされました";
  }
  return "処理できませんでした";
}

// What the answer says, in words, and its files with their entries.
function describeAnswer(name, userInfo, fields) {
  const operation = name.replace(/^Recv/, "");
  if (operation === "CsvConvStartProcess") {
    const version = userInfo.versionNo ?? "";
    return { verdict: version !== "" ? `開始しました（バージョン ${version}）` : "開始できませんでした", groups: [] };
  }
  if (CHECK_OPERATIONS.has(operation)) {
    const path = fields?.filePath ?? "";
    return {
      verdict: checkVerdict(userInfo),
      groups: [fileGroup(baseName(path) || "ファイル", "", entriesOf(userInfo.detailErrorInfo), path)],
    };
  }
  if (operation === "CsvCheckToXbrl2") {
    return { verdict: statementVerdict(userInfo), groups: statementGroups(userInfo, fields) };
  }
  if (operation === "GetFolderPath" || operation === "GetFolderPath2") {
    const files = (userInfo.fileName ?? "").split("|").filter((n) => n !== "").length;
    return {
      verdict: resultVerdict(userInfo, `フォルダを選択しました: ${userInfo.folderPath ?? ""}（${files} ファイル）`),
      groups: userInfo.result === "S_OK" ? [] : errorGroups(userInfo),
    };
  }
  if (operation === "CsvWrite") {
    return { verdict: resultVerdict(userInfo, "書き込みました"), groups: errorGroups(userInfo) };
  }
  if (operation === "HSCsvCheck2") {
    return {
      verdict: resultVerdict(userInfo, `検査しました（レコード数 ${userInfo.recordNum ?? ""}）`),
      groups: [fileGroup(baseName(fields?.filePath) || "ファイル", "", entriesOf(userInfo.detailErrorInfo),
                         fields?.filePath)],
    };
  }
  return { verdict: resultVerdict(userInfo, "終わりました"), groups: errorGroups(userInfo) };
}

function errorGroups(userInfo) {
  const entries = entriesOf(userInfo.detailErrorInfo);
  return entries.length > 0 ? [fileGroup("エラー", "", entries)] : [];
}

function render(name, userInfo, fields) {
  const { verdict, groups } = describeAnswer(name, userInfo, fields);
  const item = element("li", "reply");
  item.dataset.name = name;
  if (userInfo.result === "E_FAIL" || (name === "RecvCsvConvStartProcess" && !userInfo.versionNo)) {
    item.classList.add("failed");
  }
  item.append(element("div", "reply-name", name), element("p", "verdict", verdict));
  if (typeof userInfo.reason === "string" && userInfo.reason !== "") {
    item.append(element("p", "reason", userInfo.reason));
  }
  item.append(...groups);

  // Everything the answer carried, as it came, for whoever builds the page.
  const raw = element("details", "fields");
  raw.append(element("summary", "", "受け取った値"));
  raw.append(element("pre", "", Object.keys(userInfo).sort()
    .map((key) => `${key} = ${JSON.stringify(userInfo[key])}`).join("\n")));
  item.append(raw);

  $("replies").append(item);
  item.scrollIntoView({ block: "start" });
}

function onFolder(userInfo) {
  if (userInfo.result !== "S_OK") {
    return;
  }
  const folder = userInfo.folderPath ?? "";
  $("chosenFolder").textContent = folder;
  $("folderPath").value = folder;
  const list = $("fileList");
  list.replaceChildren();
  const names = (userInfo.fileName ?? "").split("|").filter((n) => n !== "");
  for (const fileName of names) {
    const option = document.createElement("option");
    option.value = folder.endsWith("/") ? folder + fileName : `${folder}/${fileName}`;
    option.textContent = fileName;
    list.append(option);
  }
  if (names.length > 0) {
    $("filePath").value = list.options[0].value;
  }
}

// The fields of the oldest request that waits for this answer (answers come in order).
function takeRequest(name) {
  const index = demo.requests.findIndex((request) => request.reply === name);
  return index >= 0 ? demo.requests.splice(index, 1)[0].fields : undefined;
}

window.addEventListener("message", (event) => {
  if (event.source !== window || event.origin !== window.location.origin) {
    return;
  }
  const data = event.data;
  if (!data || typeof data.name !== "string" || !data.name.startsWith("Recv")) {
    return;
  }
  const userInfo = data.userInfo ?? {};
  demo.waiting = Math.max(0, demo.waiting - 1);
  showWaiting();
  $("noExtension").hidden = true;
  demo.replies.push({ name: data.name, userInfo });
  if (data.name === "RecvCsvConvStartProcess") {
    $("versionNo").textContent = userInfo.versionNo ?? "";
  } else if (data.name === "RecvGetFolderPath" || data.name === "RecvGetFolderPath2") {
    onFolder(userInfo);
  }
  render(data.name, userInfo, takeRequest(data.name));
});

document.addEventListener("DOMContentLoaded", () => {
  $("uid").textContent = demo.uid;
  $("fileList").addEventListener("change", () => {
    $("filePath").value = $("fileList").value;
  });
  $("start").addEventListener("click", () => send("CsvConvStartProcess", { iniFile: $("iniFile").value }));
  $("folder").addEventListener("click", () => send("GetFolderPath", {}));
  $("folder2").addEventListener("click", () => send("GetFolderPath2", {}));
  const detailCheck = (name) => () =>
    send(name, { filePath: $("filePath").value, styleVersion: $("styleVersion").value });
  $("detail").addEventListener("click", detailCheck("CsvCheckToDetailAccountTitle"));
  $("detail2").addEventListener("click", detailCheck("CsvCheckToDetailAccountTitle2"));
  $("appended").addEventListener("click", detailCheck("CsvCheckToAppendedTable"));
  $("xbrl").addEventListener("click", () =>
    send("CsvCheckToXbrl2", { folderPath: $("folderPath").value, styleVersion: $("xbrlStyleVersion").value }));
  $("write").addEventListener("click", () =>
    send("CsvWrite", { defaultFileName: $("defaultFileName").value, writeData: $("writeData").value }));
  $("end").addEventListener("click", () => {
    send("CsvConvEndProcess", {}, false);
    $("ended").textContent = "終了を送信しました。";
  });
});
