#ifndef PEMMET_CLPLISTFILE_H
#define PEMMET_CLPLISTFILE_H

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "CLDurability.h"

// XML property-list files as JSON values:
// string <-> text, integer <-> integer, real <-> real, boolean <-> boolean, data <-> binary,
// array <-> array, dict <-> object; a date reads as its ISO 8601 text; null writes as "".
class CLPlistFile {
public:
    // Data files stay small; anything beyond this is refused rather than parsed.
    static constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;
    // Arrays and dictionaries nest at most this deep in a written file (the top level counts
    // as 1); a deeper value is refused, so every written file can be read back.
    static constexpr size_t kMaxWriteDepth = 64;
    // Files nested deeper than this are refused before they are parsed; the margin over the
    // write limit keeps files of earlier versions readable.
    static constexpr size_t kMaxReadDepth = 512;

    // The file's top-level value, or none when it is missing or does not parse.
    static std::optional<nlohmann::json> read(const std::string& path, std::string* reason);
    // As read(), but only a top-level dictionary counts.
    static std::optional<nlohmann::json> readDictionary(const std::string& path,
                                                        std::string* reason);
    // Writes the value as an XML property list, atomically (mode 0600 for a new file; see
    // CLAtomicFile for the durability). Refuses (false, the old file unchanged) a value nested
    // deeper than kMaxWriteDepth, holding a text or key with a NUL character, or whose file would
    // exceed kMaxFileBytes.
    static bool write(const std::string& path, const nlohmann::json& value, std::string* reason,
                      CLDurability durability = CLDurability::Flushed);

    // The value of an XML property list; none (with the reason) for anything else: the binary
    // form, text nested deeper than kMaxReadDepth, text that does not parse.
    static std::optional<nlohmann::json> parse(const std::string& bytes,
                                               std::string* reason = nullptr);
    // Whether write() takes the value when it sits `depthAbove` levels down in the written
    // one; the reason when not. Cheap for deep values: it looks no deeper than the limit.
    static bool isWritable(const nlohmann::json& value, std::string* reason, size_t depthAbove = 0);
    // "" for a value that write() refuses.
    static std::string toXml(const nlohmann::json& value);
};

#endif
