// Demo of the service's page script: one unique id per visit, one message per request, every
// answer shown with the messages of its error codes.
"use strict";

const MESSAGES = {
  HCL9210E: "ファイル名が空欄です。",
  HCL9220E: "指定されたファイルの拡張子に誤りがあります。\n「.txt」「.csv」形式のファイルを選択してください。",
  HCL9230E: "指定されたファイルが存在しないか、読み込むことができません。",
  HCL9240E: "指定されたフォルダが存在しません。",
  HCL9250E: "この変換モジュールのバージョンでは、指定されたバージョンの様式は作成できません。",
  HCL9990E: "作成者名は30文字以内で設定してください。",
  HCL9270E: "作成者名が設定されていません。",
  HCL9920E: "詳細エラー情報のファイルサイズが2MBを超えています。",
  HCL9930E: "指定されたファイル名が正しくありません。",
  HCL9940E: "指定されたファイルに書き込みできません。",
  HCL9950E: "プロパティファイルのフォルダパスが空欄です。",
  HCL9300E: "読み込んだCSVファイルの1行のカラム数が正しくありません。",
  HCL9310E: "読み込んだCSVファイルにKorinで使用できない文字が含まれています。",
  HCL9560E: "想定しないエラーが発生しました。",
  HCL9570E: "読み込んだCSVファイルのフォーマット区分が存在しません。",
  HCL9580E: "読み込んだCSVファイルのフォーマット区分が正しくありません。",
  HCL9590E: "読み込んだCSVファイルの行区分が存在しません。",
  HCL9600E: "読み込んだCSVファイルの行区分が正しくありません。",
  HCL9610E: "読み込んだCSVファイルの合計行に明細は設定できません。",
  HCL9620E: "読み込んだCSVファイルの設定値が正しくありません。",
  HCL9630E: "変換後のファイルサイズが1MBを超えています。",
  HCL9350E:
    "指定されたファイル名が正しくありません。\n命名規則通りのファイル名であるか、確認してください。\n（例：HOI010_1.0.csv）",
  HCL9660E: "指定されたファイル名が125文字を超えています。",
  HCL9670E: "指定されたページ数が正しくありません。",
  HCL9370E: "指定されたファイルの拡張子に誤りがあります。\n「.csv」形式のファイルを選択してください。",
  HCL8230E: "読み込んだCSVファイルにKorinで利用できない文字が含まれています。",
  HE00242E: "ローカル処理の連携に失敗しました。もう一度お試しください。",
};

const RESULTS = { S_OK: "正常終了", E_FAIL: "エラー", S_FALSE: "キャンセル" };
const CONFORMITY = { 0: "検査できません", 1: "適合", 2: "内容エラーのみ" };
const CHECK_RESULTS = { 0: "完了", 1: "未完了", 2: "不整合", 3: "形式エラー" };

const demo = {
  uid: makeUniqueId(),
  replies: [],
  waiting: 0,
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

function send(name, fields, expectsAnswer = true) {
  if (expectsAnswer) {
    demo.waiting += 1;
  }
  showWaiting();
  window.postMessage({ name, userInfo: { uid: demo.uid, ...fields } }, window.location.origin);
}

function showWaiting() {
  $("waiting").textContent = demo.waiting > 0 ? `拡張機能の応答待ち (${demo.waiting})` : "";
}

function codesOf(detail) {
  if (typeof detail !== "string" || detail === "") {
    return [];
  }
  return detail.split(",").map((entry) => entry.split("-").pop());
}

function describe(key, value) {
  if (key === "result") {
    return RESULTS[value] ?? "";
  }
  if (key === "conformity") {
    return CONFORMITY[value] ?? "";
  }
  if (/^checkResult\d+$/.test(key)) {
    return CHECK_RESULTS[value] ?? "";
  }
  return "";
}

function render(name, userInfo) {
  const item = document.createElement("li");
  item.className = "reply";
  item.dataset.name = name;
  if (userInfo.result === "E_FAIL") {
    item.classList.add("failed");
  }
  const title = document.createElement("div");
  title.className = "reply-name";
  title.textContent = name;
  item.append(title);

  const fields = document.createElement("div");
  fields.className = "fields";
  fields.textContent = Object.keys(userInfo)
    .sort()
    .map((key) => {
      const note = describe(key, userInfo[key]);
      return `${key} = ${JSON.stringify(userInfo[key])}${note ? ` (${note})` : ""}`;
    })
    .join("\n");
  item.append(fields);

  const messages = document.createElement("ul");
  messages.className = "messages";
  for (const key of Object.keys(userInfo).filter((k) => /^detailErrorInfo\d*$/.test(k))) {
    for (const code of codesOf(userInfo[key])) {
      const line = document.createElement("li");
      line.dataset.code = code;
      line.textContent = `${code}: ${MESSAGES[code] ?? "（メッセージなし）"}`;
      messages.append(line);
    }
  }
  item.append(messages);
  $("replies").append(item);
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
  demo.replies.push({ name: data.name, userInfo });
  if (data.name === "RecvCsvConvStartProcess") {
    $("versionNo").textContent = userInfo.versionNo ?? "";
  } else if (data.name === "RecvGetFolderPath" || data.name === "RecvGetFolderPath2") {
    onFolder(userInfo);
  }
  render(data.name, userInfo);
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
