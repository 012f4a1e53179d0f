#ifndef PEMMET_CLPLISTFILE_H
#define PEMMET_CLPLISTFILE_H

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// Property-list files (XML or binary on reading, XML on writing) as JSON values:
// string <-> text, integer <-> integer, real <-> real, boolean <-> boolean, data <-> binary,
// array <-> array, dict <-> object; a date reads as its ISO 8601 text; null writes as "".
class CLPlistFile {
public:
    // Data files stay small; anything beyond this is refused rather than parsed.
    static constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;

    // The file's top-level value, or none when it is missing or does not parse.
    static std::optional<nlohmann::json> read(const std::string& path, std::string* reason);
    // As read(), but only a top-level dictionary counts.
    static std::optional<nlohmann::json> readDictionary(const std::string& path,
                                                        std::string* reason);
    // Writes the value as an XML property list, atomically (mode 0600 for a new file).
    static bool write(const std::string& path, const nlohmann::json& value, std::string* reason);

    static std::optional<nlohmann::json> parse(const std::string& bytes);
    static std::string toXml(const nlohmann::json& value);
};

#endif
