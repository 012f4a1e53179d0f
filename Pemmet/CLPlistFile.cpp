/*
 * Converts between XML property lists and JSON values, and reads and writes files of them. Reading
 * goes from CLAtomicFile through parse(), which checks size, form and nesting before libplist sees
 * the bytes, and then fromPlist() copies the tree. Writing runs the other way: isWritable(),
 * toXml() with toPlist(), a size check, then CLAtomicFile. The conversions in both directions are
 * recursive, so the depth checks have to come before them.
 */
#include "CLPlistFile.h"

#include <plist/plist.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string_view>

#include "CLAtomicFile.h"

namespace {

using json = nlohmann::json;

// Freeing the root frees the whole tree, so only roots are held this way; child nodes are borrowed
// from their parent.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistDeleter>;

struct MallocDeleter {
    void operator()(char* text) const { std::free(text); }
};
using MallocText = std::unique_ptr<char, MallocDeleter>;

// Dates count seconds from 2001-01-01 in property lists.
constexpr std::time_t kPlistEpoch = 978307200;

// Fractions of a second are dropped: 86400 seconds gives "2001-01-02T00:00:00Z". The result is
// ordinary text, so writing it back produces a string and not a date.
std::string dateText(plist_t node) {
    int32_t seconds = 0;
    int32_t microseconds = 0;
    plist_get_date_val(node, &seconds, &microseconds);
    const std::time_t time = kPlistEpoch + seconds;
    tm utc{};
    gmtime_r(&time, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

// Copies everything out of the node, so the result does not depend on the tree. It calls itself
// for each level and relies on the depth check in parse().
json fromPlist(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return json(value != 0);
        }
        // The library hands out the raw 64 bits as unsigned; the cast restores the sign, so
        // 18446744073709551615 becomes -1.
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // Integers are signed 64-bit in property lists.
            return json(static_cast<int64_t>(value));
        }
        // Becomes a plain unsigned number, so it would be written back as an integer and not as a
        // UID.
        case PLIST_UID: {
            uint64_t value = 0;
            plist_get_uid_val(node, &value);
            return json(value);
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return json(value);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return json(text ? std::string(text, length) : std::string());
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const auto* bytes = reinterpret_cast<const uint8_t*>(plist_get_data_ptr(node, &length));
            // With a null pointer the range is empty, and the result is binary data of length
            // zero.
            return json::binary(std::vector<uint8_t>(bytes, bytes + (bytes ? length : 0)));
        }
        case PLIST_DATE:
            return json(dateText(node));
        case PLIST_ARRAY: {
            json array = json::array();
            const uint32_t size = plist_array_get_size(node);
            for (uint32_t i = 0; i < size; ++i) {
                array.push_back(fromPlist(plist_array_get_item(node, i)));
            }
            return array;
        }
        case PLIST_DICT: {
            json object = json::object();
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            for (;;) {
                char* rawKey = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, iter, &rawKey, &value);
                // A null value marks the end of the dictionary. The key is freed here because no
                // owner has taken it yet.
                if (!value) {
                    std::free(rawKey);
                    break;
                }
                MallocText key(rawKey);
                object[std::string(key ? key.get() : "")] = fromPlist(value);
            }
            // The iterator is a separate allocation that the caller has to free; the tree does not
            // own it.
            std::free(iter);
            return object;
        }
        // Node types without a case above read as empty text.
        default:
            return json("");
    }
}

// The caller owns the returned node. Children pass to their parent when they are added, so freeing
// the root is enough.
plist_t toPlist(const json& value) {
    switch (value.type()) {
        case json::value_t::boolean:
            return plist_new_bool(value.get<bool>() ? 1 : 0);
        case json::value_t::number_integer:
            // The cast keeps the bits, so -1 is stored as 18446744073709551615, the counterpart of
            // the cast in fromPlist().
            return plist_new_uint(static_cast<uint64_t>(value.get<int64_t>()));
        case json::value_t::number_unsigned:
            return plist_new_uint(value.get<uint64_t>());
        case json::value_t::number_float:
            return plist_new_real(value.get<double>());
        case json::value_t::string:
            // The library takes a C string and would stop at a NUL; unwritableBecause() has
            // refused such text before this runs.
            return plist_new_string(value.get_ref<const std::string&>().c_str());
        case json::value_t::binary: {
            const auto& bytes = value.get_binary();
            return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        case json::value_t::array: {
            plist_t array = plist_new_array();
            for (const auto& item : value)
                plist_array_append_item(array, toPlist(item));
            return array;
        }
        case json::value_t::object: {
            plist_t dict = plist_new_dict();
            for (const auto& [key, item] : value.items()) {
                plist_dict_set_item(dict, key.c_str(), toPlist(item));
            }
            return dict;
        }
        default:
            return plist_new_string("");
    }
}

// The name of the tag that starts at text[at] (just after '<'): letters up to white space, '/'
// or '>'.
std::string_view tagName(std::string_view text, size_t at) {
    // Works for a start at the very end of the text too, and then returns an empty name. "array/>"
    // gives "array".
    size_t end = at;
    while (end < text.size() && text[end] != '>' && text[end] != '/' &&
           !std::isspace(static_cast<unsigned char>(text[end])))
        ++end;
    return text.substr(at, end - at);
}

bool isContainerTag(std::string_view name) {
    return name == "array" || name == "dict";
}

// How deep arrays and dictionaries nest in an XML text, counted on the tags alone before any
// parser sees it. Tags inside comments or CDATA count too: the count is never below what a
// parser builds.
size_t xmlNestingDepth(std::string_view text) {
    // In "<dict><array/><dict></dict></dict>" the outer tag makes the depth 1, the empty array
    // adds nothing and the inner dictionary makes it 2, which is the result.
    size_t depth = 0;
    size_t deepest = 0;
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const bool closing = at + 1 < text.size() && text[at + 1] == '/';
        if (!isContainerTag(tagName(text, at + (closing ? 2 : 1))))
            continue;
        const size_t end = text.find('>', at);
        const bool empty = end != std::string_view::npos && end > at && text[end - 1] == '/';
        if (closing) {
            // A closing tag without an opening one must not take the unsigned count below zero,
            // where it would wrap to a huge value.
            depth = depth > 0 ? depth - 1 : 0;
        } else if (!empty) {
            deepest = std::max(deepest, ++depth);
        }
    }
    return deepest;
}

bool hasNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

// Why the value cannot be written so that it reads back the same, or null when it can: it
// nests deeper than the limit, or a text or key holds a NUL, which an XML property list cannot
// carry. The walk itself goes no deeper than the limit.
const char* unwritableBecause(const json& value, size_t limit) {
    // Strings and other scalars are settled before the limit is looked at, so they may sit inside
    // the deepest permitted container. With limit 1, [1] passes, while in [[1]] the inner array
    // arrives with limit 0 and is refused.
    if (value.is_string())
        return hasNul(value.get_ref<const std::string&>()) ? "text with a NUL character" : nullptr;
    if (!value.is_structured())
        return nullptr;
    if (limit == 0)
        return "nested too deep";
    // For an array, items() supplies the indexes as keys, so keys are checked only for objects.
    for (const auto& [key, item] : value.items()) {
        if (value.is_object() && hasNul(key))
            return "text with a NUL character";
        if (const char* why = unwritableBecause(item, limit - 1))
            return why;
    }
    return nullptr;
}

// Skips a UTF-8 byte order mark and white space, then requires '<'. Text made up of nothing else
// is refused.
bool isXmlText(std::string_view bytes) {
    size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at])))
        ++at;
    return at < bytes.size() && bytes[at] == '<';
}

}  // namespace

std::optional<json> CLPlistFile::parse(const std::string& bytes, std::string* reason) {
    // Keeps the failure exits alike; the reason may be null when the caller does not want it.
    auto refuse = [reason](const char* why) -> std::optional<json> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    // The size limit also keeps the length within the 32 bits that the XML parser call takes.
    if (bytes.empty() || bytes.size() > kMaxFileBytes)
        return refuse(bytes.empty() ? "empty file" : "file too large");
    // Only the XML form is read: the binary form is neither written nor needed, and its parser
    // ends the process on some malformed strings.
    if (!isXmlText(bytes))
        return refuse("not an XML property list");
    if (xmlNestingDepth(bytes) > kMaxReadDepth)
        return refuse("nested too deep");
    plist_t raw = nullptr;
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
    // Takes ownership at once, so the tree is freed even if the conversion throws.
    PlistNode root(raw);
    if (!root)
        return refuse("not a property list");
    return fromPlist(root.get());
}

// The comparison comes first because the unsigned subtraction would wrap for a larger depthAbove.
// At 62 two levels remain, so [[1]] fits and [[[1]]] does not; at 64 only a scalar passes.
bool CLPlistFile::isWritable(const json& value, std::string* reason, size_t depthAbove) {
    const char* why = depthAbove > kMaxWriteDepth
                          ? "nested too deep"
                          : unwritableBecause(value, kMaxWriteDepth - depthAbove);
    if (why && reason)
        *reason = why;
    return why == nullptr;
}

// Repeats the check that write() has already made, so that a direct caller cannot send toPlist()
// too deep or lose text after a NUL.
std::string CLPlistFile::toXml(const json& value) {
    if (unwritableBecause(value, kMaxWriteDepth))
        return {};
    PlistNode root(toPlist(value));
    char* raw = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &raw, &length);
    // Copies the text before the library's buffer is released; a null buffer gives an empty
    // string.
    std::string xml(raw ? raw : "", raw ? length : 0);
    plist_to_xml_free(raw);
    return xml;
}

std::optional<json> CLPlistFile::read(const std::string& path, std::string* reason) {
    const auto bytes = CLAtomicFile::read(path, kMaxFileBytes, reason);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes, reason);
}

// A file with another top-level value gives none, just like a failed read; only the reason
// differs.
std::optional<json> CLPlistFile::readDictionary(const std::string& path, std::string* reason) {
    auto value = read(path, reason);
    if (value && !value->is_object()) {
        if (reason)
            *reason = "not a dictionary";
        return std::nullopt;
    }
    return value;
}

bool CLPlistFile::write(const std::string& path, const json& value, std::string* reason,
                        CLDurability durability) {
    // Every check and the whole encoding come before the file is touched, so a refusal leaves the
    // old content in place.
    if (!isWritable(value, reason))
        return false;
    const std::string xml = toXml(value);
    // The value has passed isWritable(), so an empty result here means the library produced no
    // text.
    if (xml.empty()) {
        if (reason)
            *reason = "cannot encode the property list";
        return false;
    }
    // A file that read() would refuse is never written: the old one stays readable.
    if (xml.size() > kMaxFileBytes) {
        if (reason)
            *reason = "file too large";
        return false;
    }
    return CLAtomicFile::write(path, xml, 0600, reason, durability);
}
