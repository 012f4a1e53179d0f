// Relays page messages between the content script of one page visit and one native host process.
// Each page visit (one content-script port) gets its own native port, opened on its first message
// and closed with the page, so the host program's requests of one visit run in order.
"use strict";

const NATIVE_HOST = "jp.vell.lumbra.extension";
const PAGE_PORT = "lumbra-page";
const api = globalThis.browser ?? globalThis.chrome;

// When the native host cannot be started or ends before answering, each request still open on
// its port gets the error reply the page knows ("result" "E_FAIL" with the store error's code;
// the start reply keeps its empty "versionNo"), with "reason" saying why in words.
const STORE_ERROR = { result: "E_FAIL", detailErrorInfo: "00000-0000000-HE00242E" };
const FOLDER_RETRY_REPLY = "RecvGetFolderPathRetry";
const ANSWERED_OPERATIONS = new Set([
  "CsvCheckToDetailAccountTitle",
  "CsvCheckToDetailAccountTitle2",
  "CsvCheckToAppendedTable",
  "CsvCheckToXbrl2",
  "HSCsvCheck2",
  "CsvWrite",
]);
// Chromium: "Specified native messaging host not found."; Firefox: "No such native application".
const HOST_NOT_REGISTERED = /host not found|no such native application/i;

// The reply that a request waits for, or null for a request that is never answered.
function openRequest(name, userInfo) {
  if (name === "CsvConvStartProcess") {
    return { reply: "RecvCsvConvStartProcess", failure: { versionNo: "", ...STORE_ERROR } };
  }
  if (ANSWERED_OPERATIONS.has(name)) {
    return { reply: "Recv" + name, failure: STORE_ERROR };
  }
  if (name === "GetFolderPath" || name === "GetFolderPath2") {
    return { reply: "Recv" + name, failure: STORE_ERROR, folder: true };
  }
  if (name === "GetFolderPathRetry" && typeof userInfo.callingId === "string") {
    return { reply: "Recv" + userInfo.callingId, failure: STORE_ERROR, folder: true };
  }
  return null;
}

function disconnectReason(browserMessage) {
  if (HOST_NOT_REGISTERED.test(browserMessage)) {
    return `ネイティブホスト ${NATIVE_HOST} がこのブラウザに登録されていません。` +
           `install-extension.sh を実行してください。（${browserMessage}）`;
  }
  const detail = browserMessage ? `（${browserMessage}）` : "";
  return `ネイティブホスト ${NATIVE_HOST} が応答する前に終了しました。${detail}`;
}

function openNativePort(pagePort) {
  const nativePort = api.runtime.connectNative(NATIVE_HOST);
  nativePort.openRequests = [];
  nativePort.onMessage.addListener((frame) => {
    if (frame && typeof frame.name === "string") {
      const index = nativePort.openRequests.findIndex(
        (request) => request.reply === frame.name || (request.folder && frame.name === FOLDER_RETRY_REPLY));
      if (index >= 0) {
        nativePort.openRequests.splice(index, 1);
      }
      pagePort.postMessage({ name: frame.name, userInfo: frame.userInfo ?? {} });
    }
  });
  nativePort.onDisconnect.addListener((port) => {
    // Chromium reports the reason in lastError, Firefox on the port itself.
    const reason = api.runtime.lastError?.message ?? port?.error?.message ?? "";
    const open = nativePort.openRequests;
    nativePort.openRequests = [];
    try {
      for (const request of open) {
        pagePort.postMessage({ name: request.reply,
                               userInfo: { ...request.failure, reason: disconnectReason(reason) } });
      }
      pagePort.postMessage({ nativeDisconnected: true, reason });
    } catch (e) {
      // The page is already gone.
    }
  });
  return nativePort;
}

api.runtime.onConnect.addListener((pagePort) => {
  if (pagePort.name !== PAGE_PORT) {
    return;
  }
  let nativePort = null;
  const pageUrl = pagePort.sender?.url ?? "";

  pagePort.onMessage.addListener((message) => {
    if (!message || typeof message.name !== "string") {
      return;
    }
    if (nativePort === null) {
      nativePort = openNativePort(pagePort);
      nativePort.onDisconnect.addListener(() => {
        nativePort = null;
      });
    }
    const userInfo = message.userInfo ?? {};
    const request = openRequest(message.name, userInfo);
    if (request !== null) {
      nativePort.openRequests.push(request);
    }
    nativePort.postMessage({ name: message.name, userInfo, url: pageUrl });
  });

  pagePort.onDisconnect.addListener(() => {
    if (nativePort !== null) {
      nativePort.disconnect();
      nativePort = null;
    }
  });
});
