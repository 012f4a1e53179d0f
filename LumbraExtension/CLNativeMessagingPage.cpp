/*
 * Ties a page address to a native messaging port and sends each answer as a frame on it, trying a
 * second, short frame when the first is too big.
 */
#include "CLNativeMessagingPage.h"

#include "CLHostProtocol.h"
#include "CLPlatformLog.h"
#include "CLStoreError.h"

CLNativeMessagingPage::CLNativeMessagingPage(CLNativeMessagingPort& port, std::string url)
    : m_port(port), m_strUrl(std::move(url)) {}

std::string CLNativeMessagingPage::url() const {
    return m_strUrl;
}

void CLNativeMessagingPage::dispatchMessageToScriptWithName(const std::string& name,
                                                            const nlohmann::json& userInfo) {
    auto status = m_port.write(name, userInfo);
    if (status == CLNativeMessagingPort::WriteStatus::TooLarge) {
        CL_LOG("応答がブラウザの上限を超えたためエラー応答に置換(%s)", name.c_str());
        const nlohmann::json failure = {
            {CLHostProtocol::kResult, "E_FAIL"},
            {CLHostProtocol::kDetailErrorInfo, CLStoreError::kDetailErrorInfo}};
        // The port turns down an oversized frame before writing a byte, so the stream is still in
        // step for this one. Its status replaces the first, so a closed port is logged below.
        status = m_port.write(name, failure);
    }
    if (status == CLNativeMessagingPort::WriteStatus::Closed) {
        CL_LOG("ブラウザへの応答送信失敗(%s)", name.c_str());
    }
}
