/*
 * Shows the folder dialog and lists what a folder holds, as file URLs or as names, optionally kept
 * to certain extensions. A listing passes through stages: entries are read from disk (one level or
 * the whole tree), turned into URLs where the caller asked with a URL, and filtered into the
 * caller's list. An absent list stands for a folder that could not be listed and passes through
 * unchanged, until the filter turns it into false. The find methods catch exceptions and report
 * false instead.
 */
#include "CLDirectoryRefer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "CLDialogBackend.h"
#include "CLFileUrl.h"
#include "CLPlatformLog.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;
using OptionalNames = std::optional<Names>;

bool isHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

std::string lowercase(std::string text) {
    // Taking unsigned char keeps tolower defined for bytes above 127, as in UTF-8 names.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The extension of an entry's last component ("a.csv" -> "csv", "a" -> "").
std::string extensionOf(const std::string& entry) {
    std::string name = entry;
    // Trailing slashes go first, or "b.app/" would have an empty last component.
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    name =
        name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    // A dot in first place marks a hidden name, not an extension: ".profile" gives "", while
    // "a.tar.gz" gives "gz".
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

bool hasOneOf(const std::string& entry, const Names& exts) {
    const std::string extension = lowercase(extensionOf(entry));
    // An entry without an extension never matches, even when exts holds an empty string.
    if (extension.empty())
        return false;
    return std::any_of(exts.begin(), exts.end(),
                       [&](const std::string& ext) { return lowercase(ext) == extension; });
}

// Absent exts keep every entry, but a present, empty list keeps none, since there is nothing to
// match. files may be null when only the result matters; it is replaced as a whole, not appended
// to, and stays as it was when entries is absent.
bool filter(const OptionalNames& entries, const OptionalNames& exts, Names* files) {
    if (!entries)
        return false;
    Names kept;
    for (const auto& entry : *entries) {
        if (!exts || hasOneOf(entry, *exts))
            kept.push_back(entry);
    }
    if (files)
        *files = std::move(kept);
    return true;
}

// Entries sorted by name within each folder, so listings come out the same every time.
std::vector<fs::path> sortedChildren(const fs::path& folder, std::error_code& ec) {
    std::vector<fs::path> children;
    // An error ends the loop through ec, and the children read so far are still sorted and
    // returned, so a caller that needs a complete listing must check ec.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        children.push_back(it->path());
    }
    std::sort(children.begin(), children.end());
    return children;
}

// Depth-first, parents before their contents; unreadable sub-folders are skipped.
void collectBelow(const fs::path& folder, bool skipHidden, std::vector<fs::path>* out) {
    std::error_code ec;
    for (const auto& child : sortedChildren(folder, ec)) {
        // A hidden folder is left out together with everything below it.
        if (skipHidden && isHidden(child))
            continue;
        out->push_back(child);
        std::error_code statusError;
        // symlink_status does not follow links, so a link to a folder is listed but not entered.
        // That keeps a link pointing back up the tree from recursing without end.
        if (fs::is_directory(fs::symlink_status(child, statusError))) {
            collectBelow(child, skipHidden, out);
        }
    }
}

OptionalNames listNarrow(const std::string& folder, bool skipHidden) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::nullopt;
    // A read error discards the partial listing here, unlike in listWide, which keeps what it
    // could collect.
    auto children = sortedChildren(folder, ec);
    if (ec)
        return std::nullopt;
    Names entries;
    for (const auto& child : children) {
        if (skipHidden && isHidden(child))
            continue;
        entries.push_back(child.filename().string());
    }
    return entries;
}

OptionalNames listWide(const std::string& folder, bool skipHidden) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::nullopt;
    std::vector<fs::path> found;
    collectBelow(folder, skipHidden, &found);
    Names entries;
    for (const auto& path : found) {
        // For folder "/a", the path "/a/b/c.csv" becomes "b/c.csv".
        entries.push_back(path.lexically_relative(folder).string());
    }
    return entries;
}

// Works for both listings, as a bare name and a relative path join to the folder in the same way.
OptionalNames asUrls(const std::string& folderPath, const OptionalNames& relative) {
    if (!relative)
        return std::nullopt;
    Names urls;
    for (const auto& entry : *relative) {
        urls.push_back(CLFileUrlFromPath((fs::path(folderPath) / entry).string()));
    }
    return urls;
}

}  // namespace

// Cancel, a failed run and an exception all return kCancelValue; only the log line tells them
// apart.
std::string CLDirectoryRefer::openDialog(const std::optional<std::string>& startFolder) {
    std::string message;
    try {
        CLDialogRequest request;
        request.kind = CLDialogRequest::Kind::Folder;
        request.title = "フォルダを選択";
        request.startFolder = startFolder;
        const CLDialogAnswer answer = CLDialogBackend::choose()->run(request);
        switch (answer.response) {
            case CLDialogAnswer::Response::Ok:
                return answer.url;
            case CLDialogAnswer::Response::Cancel:
                message = "キャンセルボタン押下";
                break;
            case CLDialogAnswer::Response::Failed:
                message = "フォルダ参照ダイアログ(Fail:runModal)";
                break;
        }
    } catch (const std::exception& e) {
        message = "フォルダ参照ダイアログ例外発生(" + CLExceptionName(e) + ":" + e.what() + ")";
    }
    CLPlatformLog("%s[%d] %s", __FILE_NAME__, __LINE__, message.c_str());
    return kCancelValue;
}

std::string CLDirectoryRefer::openDialogWithFiles(const std::optional<std::string>& startFolder,
                                                  bool deep, const OptionalNames& exts,
                                                  Names* files) {
    const std::string folderUrl = openDialog(startFolder);
    if (folderUrl == kCancelValue)
        return folderUrl;
    try {
        if (deep) {
            findUrlWideFiles(folderUrl, exts, files);
        } else {
            findUrlNarrowFiles(folderUrl, exts, files);
        }
    } catch (const std::exception&) {
        // The folder was chosen; a listing that fails leaves the list as it was.
    }
    return folderUrl;
}

// The URL variants leave hidden entries out and yield full file URLs; the string variants below
// include hidden entries.
bool CLDirectoryRefer::findUrlNarrowFiles(const std::string& folderUrl, const OptionalNames& exts,
                                          Names* files) {
    try {
        const std::string folder = CLPathFromUrlText(folderUrl);
        return getNarrowFiles(asUrls(folder, listNarrow(folder, true)), exts, files);
    } catch (const std::exception&) {
        return false;
    }
}

bool CLDirectoryRefer::findUrlWideFiles(const std::string& folderUrl, const OptionalNames& exts,
                                        Names* files) {
    try {
        const std::string folder = CLPathFromUrlText(folderUrl);
        return getWideFiles(asUrls(folder, listWide(folder, true)), exts, files);
    } catch (const std::exception&) {
        return false;
    }
}

// Yields bare names rather than paths; findStringWideFiles yields paths relative to folderPath.
bool CLDirectoryRefer::findStringNarrowFiles(const std::string& folderPath,
                                             const OptionalNames& exts, Names* files) {
    try {
        return getNarrowFiles(listNarrow(folderPath, false), exts, files);
    } catch (const std::exception&) {
        return false;
    }
}

bool CLDirectoryRefer::findStringWideFiles(const std::string& folderPath, const OptionalNames& exts,
                                           Names* files) {
    try {
        return getWideFiles(listWide(folderPath, false), exts, files);
    } catch (const std::exception&) {
        return false;
    }
}

bool CLDirectoryRefer::getNarrowFiles(const OptionalNames& entries, const OptionalNames& exts,
                                      Names* files) {
    return filter(entries, exts, files);
}

bool CLDirectoryRefer::getWideFiles(const OptionalNames& entries, const OptionalNames& exts,
                                    Names* files) {
    return filter(entries, exts, files);
}
