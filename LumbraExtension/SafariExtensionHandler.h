// Handles every page message of the browser extension: stores the request in the shared
// container, wakes the host with a Lumbra:// URL, waits for its "result" and answers the page.
// Each message is handled synchronously, to its end, before the next one is read. The handler
// keeps no state between messages (only, within one request, the host its URL reached); all
// request state lives in the uid folder of the message's unique id.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CLExtensionPage.h"
#include "CLExtensionSettings.h"
#include "CLHostWatch.h"
#include "CLStoreError.h"

class CLAppGroupsOperation;

class SafariExtensionHandler {
public:
    explicit SafariExtensionHandler(CLExtensionSettings settings = CLExtensionSettings::load());
    virtual ~SafariExtensionHandler() = default;

    // Entry of every page message.
    void messageReceivedWithName(const std::string& messageName, CLExtensionPage& page,
                                 const nlohmann::json& userInfo);

    // Answers a message whose frame was refused (too large, too deep, malformed) with the error
    // reply of its request: the error answer of an operation that carries results, an empty
    // "versionNo" for the start; nothing for the others. userInfo holds what could be read.
    void answerRefusedMessage(const std::string& messageName, CLExtensionPage& page,
                              const nlohmann::json& userInfo);

    // The request cycles. A message whose "uid" is not a valid unique id gets the error answer
    // (start: an empty "versionNo"; end: none) and changes nothing in the shared container.
    void csvConvStartProcess(CLExtensionPage& page, const nlohmann::json& userInfo,
                             const std::string& transmissionId);
    void csvConvEndProcess(CLExtensionPage& page, const nlohmann::json& userInfo);
    void csvConvGetFolderPath(CLExtensionPage& page, const nlohmann::json& userInfo,
                              const std::string& transmissionId);
    void csvConvGetFolderPathRetry(CLExtensionPage& page, const nlohmann::json& uerInfo);
    void csvConvPollingProcess(CLExtensionPage& page, const nlohmann::json& uerInfo);
    void csvConvFunction(CLExtensionPage& page, const nlohmann::json& userInfo,
                         const std::string& transmissionId);

    // Opens Lumbra://<operation>?uid=<uniqueId>; true when the host took or was started with it.
    virtual bool requestContainApplication(const std::string& operation,
                                           const std::string& uniqueId);

    // {"result": "E_FAIL", "detailErrorInfo": the error's detail code}.
    nlohmann::json createErrorInformation(const CLStoreError& error);

    // The per-operation tables; none (logged) for a name outside them.
    std::optional<std::string> getReceivingId(const std::string& name);
    std::optional<std::vector<std::string>> getSendArgument(const std::string& name);
    std::optional<std::vector<std::string>> getReceiveArgument(const std::string& name);
    std::optional<std::string> getReceiveFiledataArgument(const std::string& name);

    static constexpr const char* kScheme = "Lumbra";

private:
    // Waits for "result" with the configured limits; ends early, with the store error, once the
    // host that took the request has ended without storing it.
    void waitForResult(CLAppGroupsOperation& store, bool endOfVisit, CLErrorOut error);
    // Reads the nine numbered keys of every file of a financial-statement answer into reply.
    void readNumberedKeys(CLAppGroupsOperation& store, const std::string& name,
                          nlohmann::json& reply, std::optional<CLStoreError>& recorded);
    // Answers a folder request: the host's keys once its "result" is there, else a retry.
    void answerFolder(CLExtensionPage& page, const std::string& replyName,
                      const std::string& callingId, const std::string& uid,
                      const nlohmann::json& reply, const std::optional<CLStoreError>& recorded);

    CLExtensionSettings m_settings;
    // The host that the current request's URL reached, watched while its "result" is awaited.
    std::optional<CLHostWatch> m_hostWatch;
};
