/*
 * Answers a dialog request with the next usable line of a script file. run gets it from
 * takeNextAnswer, which rereads the file and indexes it by a position shared across the process.
 * Unless the line is "cancel", its verb must fit the request's kind before its path becomes a URL.
 */
#include "CLScriptedDialogBackend.h"

#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "CLFileUrl.h"
#include "CLPlatformLog.h"

namespace {

// Answers already taken, per script file, for the life of the process.
std::mutex g_mutex;
std::string g_currentScript;
size_t g_taken = 0;

std::vector<std::string> readAnswers(const std::string& path) {
    std::vector<std::string> answers;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        answers.push_back(line);
    }
    return answers;
}

std::optional<std::string> takeNextAnswer(const std::string& scriptPath) {
    std::lock_guard lock(g_mutex);
    // Only the latest script is remembered: going from A to B and back to A starts A again at its
    // first answer.
    if (scriptPath != g_currentScript) {
        g_currentScript = scriptPath;
        g_taken = 0;
    }
    const auto answers = readAnswers(scriptPath);
    // Also reached when the file cannot be opened; g_taken then stays put.
    if (g_taken >= answers.size())
        return std::nullopt;
    return answers[g_taken++];
}

const char* verbFor(CLDialogRequest::Kind kind) {
    switch (kind) {
        case CLDialogRequest::Kind::Folder:
            return "folder";
        case CLDialogRequest::Kind::OpenFile:
            return "file";
        case CLDialogRequest::Kind::SaveFile:
            return "save";
    }
    return "";
}

}  // namespace

CLScriptedDialogBackend::CLScriptedDialogBackend(std::string scriptPath)
    : m_strScriptPath(std::move(scriptPath)) {}

CLDialogAnswer CLScriptedDialogBackend::run(const CLDialogRequest& request) {
    CLDialogAnswer answer;
    const auto line = takeNextAnswer(m_strScriptPath);
    if (!line) {
        CL_LOG("ダイアログの応答がありません(%s)", m_strScriptPath.c_str());
        return answer;
    }
    if (*line == "cancel") {
        answer.response = CLDialogAnswer::Response::Cancel;
        return answer;
    }
    // Splits at the first space only, so "file /a b" gives the path "/a b".
    const size_t space = line->find(' ');
    const std::string verb = line->substr(0, space);
    const std::string path = space == std::string::npos ? std::string() : line->substr(space + 1);
    // The line is already used up here, so a mismatch does not leave it for the next dialog.
    if (verb != verbFor(request.kind) || path.empty()) {
        CL_LOG("ダイアログの応答が不正(%s)", line->c_str());
        return answer;
    }
    answer.response = CLDialogAnswer::Response::Ok;
    answer.url = CLFileUrlFromPath(path);
    return answer;
}
