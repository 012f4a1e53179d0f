// Handles every page message of the browser extension: stores the request in the shared
// container, wakes the host with a Lumbra:// URL, waits for its "result" and answers the page.
// Each message is handled synchronously, to its end, before the next one is read. One handler
// serves one page visit (one native messaging port): it keeps the visit's unique id, the folder
// request still waiting for its dialog, and the host the last URL reached; the request's data
// lives in the uid folder of the visit.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CLExtensionPage.h"
#include "CLExtensionSettings.h"
#include "CLHostProtocol.h"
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

    // The browser closed the port (the page went away): the live visit ends as its end request
    // would end it (host told to end, uid folder removed), unless another visit's start has
    // emptied the container already.
    void portClosed();

    // The request cycles. A message whose "uid" is not a valid unique id gets the error answer
    // (start: an empty "versionNo"; end: none) and changes nothing in the shared container.
    // Before its cycle, a request is refused with that error answer, touching nothing, when its
    // uid is not the live visit (the one whose folder this handler made with its start), and,
    // while a folder request waits for its dialog, when it is not that request's retry (the end
    // alone goes through).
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

    static constexpr const char* kScheme = CLHostProtocol::kScheme;

private:
    struct FolderRequest {
        std::string uid;
        std::string callingId;
    };

    // Why a message may not run its cycle; none when it may.
    std::optional<std::string> refusalOf(const std::string& messageName,
                                         const nlohmann::json& userInfo) const;
    // The error reply of the message's request, as answerRefusedMessage gives it.
    void answerWithErrorReply(const std::string& messageName, CLExtensionPage& page,
                              const nlohmann::json& userInfo);
    // The end cycle: tells the host to end, waits for it a short while, removes the uid folder.
    void endVisit(const std::string& uid);
    // Whether the host the last URL reached has ended; empty when no URL reached one.
    std::function<bool()> hostEndedCheck();
    // Waits for "result" with the configured limits; ends early, with the store error, once the
    // host that took the request has ended without storing it.
    std::optional<CLStoreError> waitForResult(CLAppGroupsOperation& store, bool endOfVisit);
    // Reads the nine numbered keys of every file of a financial-statement answer into reply.
    std::optional<CLStoreError> readNumberedKeys(CLAppGroupsOperation& store,
                                                 const std::string& name, nlohmann::json& reply);
    // Answers a folder request: the host's keys once its "result" is there, else a retry (the
    // request stays open); clears the data file after a final answer.
    void answerFolder(CLExtensionPage& page, const std::string& replyName,
                      const std::string& callingId, const std::string& uid,
                      const nlohmann::json& reply, const std::optional<CLStoreError>& recorded,
                      CLAppGroupsOperation* store);

    CLExtensionSettings m_settings;
    // The host that the current request's URL reached, watched while its "result" is awaited;
    // for a folder request, through all its retries.
    std::optional<CLHostWatch> m_hostWatch;
    // The visit whose uid folder this handler made with its start and has not ended.
    std::optional<std::string> m_strLiveVisit;
    // The folder request answered "ask again" and not yet with its result.
    std::optional<FolderRequest> m_openFolderRequest;
};
