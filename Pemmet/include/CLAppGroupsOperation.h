#ifndef PEMMET_CLAPPGROUPSOPERATION_H
#define PEMMET_CLAPPGROUPSOPERATION_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CLDurability.h"
#include "CLStoreError.h"

class CLFileChangeWatcher;

// Property-list values of the data file as JSON values: text, integer, real, boolean, binary
// (plist data), array, object (plist dictionary). A null value is stored as "".
using CLPlistValue = nlohmann::json;

// The store of one unique id in the App Group container shared by host and extension:
//   <container>/<uid>/data.plist   the data file, a property-list dictionary
// where <container> is $LUMBRA_APP_GROUPS_ROOT/<bundleGroupId> (the root defaults to
// ${XDG_DATA_HOME:-$HOME/.local/share}/app-groups; bundleGroupId comes from the main bundle's
// information). The empty unique id names the container itself. Any other unique id must match
// ^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$; the store refuses others with the store error.
//
// No cache: every read reads the file, every stored key rewrites the whole file atomically
// (temporary file in the same folder, rename), so a concurrent reader in another process sees
// the old or the new file, also when the writer is killed. Each rewrite says whether it is also
// flushed to disk (CLDurability, Flushed unless the caller asks for less): a request flushes
// only the write that carries its "result", which holds the whole file as it then is. Every
// failure is the store error (CLStoreError).
class CLAppGroupsOperation {
public:
    // Waiting for "result": one read a second for an hour, and every 100 ms for two seconds.
    static constexpr uint32_t kPollingIntervalMs = 1000;
    static constexpr uint32_t kPollingRetry = 3600;
    static constexpr uint32_t kEndPollingIntervalMs = 100;
    static constexpr uint32_t kEndPollingRetry = 20;

    // Makes the uid folder (and the container, mode 0700) and an empty data file when missing
    // (not flushed: it holds nothing to keep), and removes temporary files that killed writers
    // left in the folder. A data file that exists but cannot be read as a dictionary is left
    // alone and is the store error. Returns null and the store error on failure.
    static std::unique_ptr<CLAppGroupsOperation> init(const std::string& uid, CLErrorOut error);
    // As init(), but makes nothing: the store error when the uid folder or its data file is
    // missing. For the steps that may run after the visit's folder was removed.
    static std::unique_ptr<CLAppGroupsOperation> initExisting(const std::string& uid,
                                                              CLErrorOut error);

    virtual ~CLAppGroupsOperation();
    CLAppGroupsOperation(const CLAppGroupsOperation&) = delete;
    CLAppGroupsOperation& operator=(const CLAppGroupsOperation&) = delete;

    // Properties, fixed at construction.
    std::string containerProperty() const;  // file URL of the data file
    std::string appDirFullPath() const;     // the uid folder: container + "/" + uid
    std::string uid() const;
    std::string bundleGroupId() const;

    // Stores one key; a null value is stored as "". A value that would nest the data file
    // deeper than the limit of CLPlistFile is refused with the store error.
    void setAppGroup(const std::string& key, const CLPlistValue& value, CLErrorOut error,
                     CLDurability durability = CLDurability::Flushed);
    // Stores every key of the object in one rewrite, so a reader sees all of them or none.
    void setAppGroupValues(const CLPlistValue& values, CLErrorOut error,
                           CLDurability durability = CLDurability::Flushed);
    // clearAppGroup() and setAppGroupValues() in one rewrite.
    void replaceAppGroup(const CLPlistValue& values, CLErrorOut error,
                         CLDurability durability = CLDurability::Flushed);
    // With no keys: the whole data file. With keys: only those present. None on failure.
    std::optional<CLPlistValue> getAppGroup(const std::optional<std::vector<std::string>>& keys,
                                            CLErrorOut error);
    // The value; none when the key is absent; "" (with the store error) on failure.
    std::optional<CLPlistValue> getAppGroupForSingle(const std::string& key, CLErrorOut error);
    // Removes every key but "bookmark" and "DebugOutput" (the latter kept as true).
    void clearAppGroup(CLErrorOut error, CLDurability durability = CLDurability::Flushed);

    // checkResponse(kPollingIntervalMs, kPollingRetry).
    void polling(CLErrorOut error);
    // checkResponse(kEndPollingIntervalMs, kEndPollingRetry).
    void endPolling(CLErrorOut error);
    // Waits until "result" is present (any value, "" included), until intervalMs * retry has
    // passed; then the store error. It reads again as soon as the data file is replaced, and
    // every intervalMs on the timer; without the change notification only on the timer.
    virtual void checkResponse(uint32_t intervalMs, uint32_t retry, CLErrorOut error);
    // Waits at most timeoutMs for "result" in the same way; true when it is present. Running
    // out of time is neither an error nor logged (for callers that answer "not yet" then);
    // false with the store error when the file cannot be read.
    bool waitForResult(uint32_t timeoutMs, CLErrorOut error);
    // Asked by checkResponse before each read of "result": true ends the wait after that read
    // with the store error, because whoever was to store "result" is gone. Empty: no check.
    void setWaitAbandonCheck(std::function<bool()> abandoned);

    // Auxiliary text files named by the "filedata" table of the library's bundle information.
    void setFileData(const std::string& key, const std::optional<std::string>& data,
                     CLErrorOut error);
    std::optional<std::string> getFileData(const std::string& key, CLErrorOut error);
    std::string getFileDataPath(const std::string& key, CLErrorOut error);
    std::string getAppGroupFullPath() const;

    static std::string getErrorCode(const CLStoreError& error);
    static std::string getDetailErrorCode(const CLStoreError& error);

    // Bookmarks: the table under "bookmark" maps a path text to bookmark data.
    void clearBookmark(CLErrorOut error, CLDurability durability = CLDurability::Flushed);
    // Registers every regular file of the list (a symbolic link is not one) under its path text
    // (CLPathTextFromPath); returns the path texts of their last components joined by the
    // connector ("" when the connector is ""), "" on failure (nothing stored then).
    std::string registBookmarkFromUrlList(const std::vector<std::string>& urls,
                                          const std::string& connector, CLErrorOut error,
                                          CLDurability durability = CLDurability::Flushed);
    void registBookmark(const std::string& url, CLErrorOut error);
    // Registers the URL's file under the key, or under its path text (CLPathTextFromPath) when
    // the key is none.
    void registBookmarkPath(const std::string& url, const std::optional<std::string>& key,
                            CLErrorOut error);
    // Starts access (adds the file to CLGrantedFiles) and returns the access path; "" and no
    // access when the bookmark is missing, does not resolve or is stale (another file, or a
    // link, at its path).
    std::string readBookmarkStart(const std::string& key, CLErrorOut error);
    // Ends the access started for the key.
    void readBookmarkEnd(const std::string& key, CLErrorOut error);
    std::vector<std::string> getBookmarkPathList(CLErrorOut error);

    // The container folder for the main bundle's bundleGroupId, or none (logged) when it is
    // not configured.
    static std::optional<std::string> containerPath();
    // Whether the unique id may name a folder (the empty id names the container itself).
    static bool isAcceptableUid(const std::string& uid);

protected:
    CLAppGroupsOperation();
    enum class Creation { MakeMissing, OnlyExisting };
    // The body of init(): false with the store error on failure.
    bool setUp(const std::string& uid, CLErrorOut error, Creation creation = Creation::MakeMissing);

    // Seams for tests: the file access and the clock of the store.
    virtual std::optional<CLPlistValue> readDictionary(const std::string& path);
    virtual bool writeDictionary(const std::string& path, const CLPlistValue& dictionary,
                                 CLDurability durability);
    virtual void sleepMilliseconds(uint32_t ms);
    virtual int64_t nowMilliseconds();
    // The change notification of the data file; none, with the reason, when it cannot be set up.
    virtual std::unique_ptr<CLFileChangeWatcher> watchDataFile(std::string* reason);

private:
    struct Properties;
    std::unique_ptr<Properties> m_pProperties;

    std::string dataFilePath() const;
    bool prepareDataFile(Creation creation, CLErrorOut error);
    bool storeKey(const std::string& key, const CLPlistValue& value, CLDurability durability);
    enum class KeptKeys { All, OnClear };
    bool storeKeys(const CLPlistValue& values, KeptKeys kept, CLDurability durability);
    static CLPlistValue keptOnClear(const CLPlistValue& dictionary);
    enum class Awaited { Present, TimedOut, Failed, Abandoned };
    Awaited awaitResult(uint32_t intervalMs, uint32_t retry);
    bool waitForDataFile(std::unique_ptr<CLFileChangeWatcher>& watcher, int64_t until);
};

#endif
