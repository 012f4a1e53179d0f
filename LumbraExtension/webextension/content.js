// Page side of the protocol. The page posts {name, userInfo} with window.postMessage; this script
// hands it to the background worker (and so to the native host) and posts every answer back to
// the page as {name, userInfo}. Answers named "Recv..." are never taken as requests, so the
// page's own listener and this one can share the window's message channel.
"use strict";

(() => {
  const api = globalThis.browser ?? globalThis.chrome;
  const PAGE_PORT = "lumbra-page";
  const RETRY_NAME = "GetFolderPathRetry";
  const RETRY_REPLY = "RecvGetFolderPathRetry";
  // The native host already waits a while for the folder dialog before it answers "ask again".
  const RETRY_DELAY_MS = 0;
  const STORE_ERROR = { result: "E_FAIL", detailErrorInfo: "00000-0000000-HE00242E" };

  const RESULT_OPERATIONS = new Set([
    "GetFolderPath",
    "GetFolderPath2",
    "CsvCheckToDetailAccountTitle",
    "CsvCheckToDetailAccountTitle2",
    "CsvCheckToAppendedTable",
    "CsvCheckToXbrl2",
    "HSCsvCheck2",
    "CsvWrite",
  ]);

  let port = null;
  // Requests still waiting for their answer, oldest first: {reply, failure}.
  let pending = [];

  function expectedAnswer(name, userInfo) {
    if (name === "CsvConvStartProcess") {
      return { reply: "RecvCsvConvStartProcess", failure: { versionNo: "" } };
    }
    if (RESULT_OPERATIONS.has(name)) {
      return { reply: "Recv" + name, failure: STORE_ERROR };
    }
    if (name === RETRY_NAME && typeof userInfo.callingId === "string") {
      return { reply: "Recv" + userInfo.callingId, failure: STORE_ERROR };
    }
    return null;
  }

  function postToPage(name, userInfo) {
    window.postMessage({ name, userInfo }, window.location.origin);
  }

  // When the native host is missing or ends, every open request gets the extension's error
  // answer instead of silence; the next message opens a new connection.
  function failPending() {
    const open = pending;
    pending = [];
    for (const request of open) {
      postToPage(request.reply, { ...request.failure });
    }
  }

  function onAnswer(message) {
    if (message && message.nativeDisconnected) {
      failPending();
      return;
    }
    if (!message || typeof message.name !== "string") {
      return;
    }
    const userInfo = message.userInfo ?? {};
    if (message.name === RETRY_REPLY) {
      // The folder dialog is still open: ask again.
      setTimeout(() => send(RETRY_NAME, { callingId: userInfo.callingId, uid: userInfo.uid }, false),
                 RETRY_DELAY_MS);
      return;
    }
    const index = pending.findIndex((request) => request.reply === message.name);
    if (index >= 0) {
      pending.splice(index, 1);
    }
    postToPage(message.name, userInfo);
  }

  function connect() {
    port = api.runtime.connect({ name: PAGE_PORT });
    port.onMessage.addListener(onAnswer);
    port.onDisconnect.addListener(() => {
      port = null;
      failPending();
    });
  }

  function send(name, userInfo, track) {
    if (track) {
      const answer = expectedAnswer(name, userInfo);
      if (answer !== null) {
        pending.push(answer);
      }
    }
    if (port === null) {
      connect();
    }
    port.postMessage({ name, userInfo });
  }

  function isRequest(data) {
    return (
      data !== null &&
      typeof data === "object" &&
      typeof data.name === "string" &&
      !data.name.startsWith("Recv") &&
      (data.userInfo === undefined || (data.userInfo !== null && typeof data.userInfo === "object"))
    );
  }

  window.addEventListener("message", (event) => {
    if (event.source !== window || event.origin !== window.location.origin) {
      return;
    }
    if (!isRequest(event.data)) {
      return;
    }
    // A plain copy: nothing of the page's objects travels further.
    const request = JSON.parse(JSON.stringify({ name: event.data.name, userInfo: event.data.userInfo ?? {} }));
    send(request.name, request.userInfo, true);
  });
})();
