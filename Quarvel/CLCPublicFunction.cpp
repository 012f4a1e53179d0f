#include "CLCPublicFunction.h"

#include <algorithm>
#include <array>
#include <limits>
#include <list>
#include <mutex>
#include <vector>

#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "CLCFileIdentity.h"
#include "CLCMacOSNative.h"

namespace {

// Bytes other than A-Z must match exactly, multi-byte characters included. The size test comes
// first because std::equal reads as many bytes of b as a has.
bool EqualsIgnoringASCIICase(const std::string& a, const std::string& b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// Every CR and every LF ends a line; lines are trimmed and empty ones dropped.
std::vector<std::string> SplitIntoTrimmedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The start may equal the size, where substr still gives an empty text. "a\r\nb" yields "a",
    // an empty piece between CR and LF, and "b"; the empty piece is dropped below.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = CLCMacOSNative::stringByTrimming(text.substr(start, end - start));
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
        start = end + 1;
    }
    return lines;
}

// The trimmed, non-empty lines of the Windows-31J file (none when it cannot be read).
std::vector<std::string> ReadIniLines(const std::string& path) {
    const std::string contents =
        CLCMacOSNative::stringByTrimming(CLCMacOSNative::readSJISFile(path));
    if (contents.empty()) {
        return {};
    }
    return SplitIntoTrimmedLines(contents);
}

// The trimmed value of key in [section] of the lines; empty when not found.
std::string FindIniValue(const std::vector<std::string>& lines, const std::string& section,
                         const std::string& key) {
    const std::string header = "[" + section + "]";
    auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& candidate) {
        return EqualsIgnoringASCIICase(candidate, header);
    });
    if (line == lines.end()) {
        return {};
    }
    const int32_t keyLength = icu::UnicodeString::fromUTF8(key).length();
    for (++line; line != lines.end(); ++line) {
        if (line->front() == '[') {
            break;  // the next section begins
        }
        if (line->front() == ';' || line->front() == '=') {
            continue;
        }
        // The name cannot be shorter than the key, so the "=" is looked for from there on.
        const icu::UnicodeString text = icu::UnicodeString::fromUTF8(*line);
        const int32_t equals = text.indexOf(u'=', keyLength);
        if (equals < 0) {
            continue;
        }
        std::string name;
        text.tempSubString(0, equals).toUTF8String(name);
        if (EqualsIgnoringASCIICase(CLCMacOSNative::stringByTrimming(name), key)) {
            std::string value;
            text.tempSubString(equals + 1).toUTF8String(value);
            return CLCMacOSNative::stringByTrimming(value);
        }
    }
    return {};
}

struct IniAnswer {
    std::string section;
    std::string key;
    std::string value;
};

// An INI file as last read, with the answers given from it so far.
struct IniFile {
    static constexpr size_t kMaxAnswers = 16;

    std::string path;
    CLCFileIdentity identity;
    std::vector<std::string> lines;
    std::vector<IniAnswer> answers;
};

// The INI files read in this process. Every check asks for the form version: a file is read
// again only when it no longer has the identity it was read with (a changed file is read anew).
// At most kMaxFiles are kept, each from a file of at most kMaxKeptFileBytes (a larger one is read
// for every use); the least recently used goes first.
struct IniFiles {
    static constexpr size_t kMaxFiles = 8;
    static constexpr off_t kMaxKeptFileBytes = 64 * 1024;

    std::mutex mutex;
    std::list<IniFile> files;  // most recently used first

    // The file's entry when it is kept with this identity, else none; the mutex is held.
    IniFile* Kept(const std::string& path, const CLCFileIdentity& identity) {
        auto found = std::find_if(files.begin(), files.end(),
                                  [&](const IniFile& file) { return file.path == path; });
        if (found == files.end() || !(found->identity == identity)) {
            return nullptr;
        }
        files.splice(files.begin(), files, found);
        return &files.front();
    }
    // The file's entry read anew, in place of the one it may have had; the mutex is held.
    IniFile& ReadAnew(const std::string& path, const CLCFileIdentity& identity) {
        files.remove_if([&](const IniFile& file) { return file.path == path; });
        files.push_front(IniFile{path, identity, ReadIniLines(path), {}});
        if (files.size() > kMaxFiles) {
            files.pop_back();
        }
        return files.front();
    }
};

IniFiles& TheIniFiles() {
    // Never destroyed: a check may still run while the process exits.
    static IniFiles* files = new IniFiles;
    return *files;
}

}  // namespace

std::string CLCPublicFunction::Now(const std::string& datePattern, const std::string& timePattern) {
    return CLCMacOSNative::dateTimeNow(datePattern, timePattern);
}

std::string CLCPublicFunction::StringTrim(const std::string& text) {
    return CLCMacOSNative::stringByTrimming(text);
}

// A std::string must not be constructed from a null pointer, so null is answered before the other
// overload is reached.
std::string CLCPublicFunction::CharacterTrim(const char* text, bool isUtf8) {
    return text == nullptr ? std::string() : CharacterTrim(std::string(text), isUtf8);
}

std::string CLCPublicFunction::CharacterTrim(const std::string& text, bool isUtf8) {
    return CLCMacOSNative::characterByTrimming(text, isUtf8);
}

std::string CLCPublicFunction::GetInifileString(const std::string& folder,
                                                const std::string& fileName,
                                                const std::string& section,
                                                const std::string& key) {
    if (fileName.empty() || section.empty() || key.empty()) {
        return {};
    }
    const std::string path = CLCMacOSNative::appendFilePath(folder, fileName);
    // A kept file is known to be readable as long as it keeps its identity (a change of its
    // permissions changes it too): only a file read anew is asked whether it may be read.
    CLCFileIdentity identity;
    if (!CLCFileIdentity::Of(path, identity) || identity.size > IniFiles::kMaxKeptFileBytes) {
        return CLCMacOSNative::pathFileIsRead(path) ? FindIniValue(ReadIniLines(path), section, key)
                                                    : std::string();
    }
    IniFiles& files = TheIniFiles();
    const std::lock_guard<std::mutex> lock(files.mutex);
    IniFile* kept = files.Kept(path, identity);
    if (kept == nullptr) {
        if (!CLCMacOSNative::pathFileIsRead(path)) {
            return {};
        }
        kept = &files.ReadAnew(path, identity);
    }
    IniFile& file = *kept;
    for (const IniAnswer& answer : file.answers) {
        if (answer.section == section && answer.key == key) {
            return answer.value;
        }
    }
    std::string value = FindIniValue(file.lines, section, key);
    if (file.answers.size() < IniFile::kMaxAnswers) {
        file.answers.push_back(IniAnswer{section, key, value});
    }
    return value;
}

std::string CLCPublicFunction::GetBundlePath(const std::string& subFolder) {
    // Without a bundle there is no resource path; a bare relative "Xbrl" would name a folder
    // under whatever the current directory happens to be.
    const std::string bundle = CLCMacOSNative::getBundlePath();
    if (bundle.empty()) {
        return {};
    }
    // Every check asks several times: the path is built again only for another bundle or
    // sub folder.
    thread_local std::string t_bundle;
    thread_local std::string t_subFolder;
    thread_local std::string t_path;
    if (t_path.empty() || t_bundle != bundle || t_subFolder != subFolder) {
        std::string path = CLCMacOSNative::appendFilePath(bundle, "Xbrl");
        if (!subFolder.empty()) {
            path = CLCMacOSNative::appendFilePath(path, subFolder);
        }
        t_bundle = bundle;
        t_subFolder = subFolder;
        t_path = std::move(path);
    }
    return t_path;
}

std::string CLCPublicFunction::GetBundlePath(int resourceId) {
    return GetBundlePath(resourceId == kResourceXbrlV30 ? std::string("V3.0") : std::string());
}

std::string CLCPublicFunction::LoadResoucePath(int resourceId) {
    if (resourceId != kResourceXbrlV30) {
        return {};
    }
    const std::string folder = GetBundlePath(resourceId);
    if (folder.empty()) {
        return {};
    }
    thread_local std::string t_folder;
    thread_local std::string t_path;
    if (t_path.empty() || t_folder != folder) {
        t_path = CLCMacOSNative::appendFilePath(folder, "CLCAccountBookCheckDefinition2.xml");
        t_folder = folder;
    }
    return t_path;
}

int CLCPublicFunction::DecimalPrefixOfAny(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLimit);
    }
    const int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

std::optional<int64_t> CLCPublicFunction::ParseDecimal(std::string_view text, int64_t min,
                                                       int64_t max) {
    if (text.empty()) {
        return min <= 0 && 0 <= max ? std::optional<int64_t>(0) : std::nullopt;
    }
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') {
        ++i;
    }
    // A sign without digits is refused, unlike the empty text above.
    if (i == text.size()) {
        return std::nullopt;
    }
    // Accumulated towards the sign's side, so that the most negative value fits.
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        const int digit = text[i] - '0';
        // Tested before multiplying, as signed overflow is undefined. At 922337203685477580 a
        // further 7 passes, giving the int64_t maximum, while 8 is refused; on the negative side 8
        // still passes and 9 does not.
        if (negative ? value < (std::numeric_limits<int64_t>::min() + digit) / 10
                     : value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = negative ? value * 10 - digit : value * 10 + digit;
    }
    if (value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

const CLCPublicFunction::TrimmedEnds& CLCPublicFunction::TrimmedCharacterEnds() {
    static const TrimmedEnds ends = [] {
        TrimmedEnds found;
        // The trimmed set has no character beyond the Basic Multilingual Plane.
        for (UChar32 c = 0; c <= 0xFFFF; ++c) {
            if (!CLCMacOSNative::isTrimmedSpace(c)) {
                continue;
            }
            uint8_t utf8[U8_MAX_LENGTH];
            int32_t length = 0;
            UBool error = false;
            U8_APPEND(utf8, length, U8_MAX_LENGTH, c, error);
            if (!error && length > 0) {
                found.begin[utf8[0]] = true;
                found.end[utf8[length - 1]] = true;
            }
        }
        return found;
    }();
    return ends;
}

namespace {

// The character that ends at `end` (not before `begin`) and where it starts. U8_PREV counts in
// 32 bits, so it looks only at the last few bytes: no character is longer.
std::size_t PreviousCodePoint(const uint8_t* bytes, std::size_t begin, std::size_t end,
                              UChar32& c) {
    const std::size_t window = std::max(begin, end > 4 ? end - 4 : 0);
    int32_t offset = static_cast<int32_t>(end - window);
    U8_PREV(bytes + window, 0, offset, c);
    return window + static_cast<std::size_t>(offset);
}

}  // namespace

std::string_view CLCPublicFunction::StringTrimEnds(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::size_t begin = 0;
    while (begin < length) {
        std::size_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !CLCMacOSNative::isTrimmedSpace(c)) {
            break;
        }
        begin = next;
    }
    std::size_t end = length;
    while (end > begin) {
        UChar32 c;
        const std::size_t previous = PreviousCodePoint(bytes, begin, end, c);
        if (c < 0 || !CLCMacOSNative::isTrimmedSpace(c)) {
            break;
        }
        end = previous;
    }
    return text.substr(begin, end - begin);
}
