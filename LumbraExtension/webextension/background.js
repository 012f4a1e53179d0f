// Relays page messages between the content script of one page visit and one native host process.
// Each page visit (one content-script port) gets its own native port, opened on its first message
// and closed with the page, so the host program's requests of one visit run in order.
"use strict";

const NATIVE_HOST = "jp.vell.lumbra.extension";
const PAGE_PORT = "lumbra-page";
const api = globalThis.browser ?? globalThis.chrome;

function openNativePort(pagePort) {
  const nativePort = api.runtime.connectNative(NATIVE_HOST);
  nativePort.onMessage.addListener((frame) => {
    if (frame && typeof frame.name === "string") {
      pagePort.postMessage({ name: frame.name, userInfo: frame.userInfo ?? {} });
    }
  });
  nativePort.onDisconnect.addListener((port) => {
    // Chromium reports the reason in lastError, Firefox on the port itself.
    const reason = api.runtime.lastError?.message ?? port?.error?.message ?? "";
    try {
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
    nativePort.postMessage({ name: message.name, userInfo: message.userInfo ?? {}, url: pageUrl });
  });

  pagePort.onDisconnect.addListener(() => {
    if (nativePort !== null) {
      nativePort.disconnect();
      nativePort = null;
    }
  });
});
