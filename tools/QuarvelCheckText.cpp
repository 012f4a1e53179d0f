#include "QuarvelCheckText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "CLCMacOSNative.h"

namespace {

std::string CodePointName(UChar32 c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    std::string text = name;
    if (c >= 0x20 && c != 0x7F) {
        icu::UnicodeString one(c);
        std::string utf8;
        one.toUTF8String(utf8);
        text += " " + utf8;
    }
    return text;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Calls `visit(line, text)` for each line that is not ASCII, lines counted from 1 by LF as the
// library counts them, until it returns false. Line ends are ASCII in both encodings and never
// inside a character of either, so each line can be judged on its own.
template <typename Visit>
void ForEachNonAsciiLine(std::string_view bytes, Visit visit) {
    std::size_t line = 1;
    for (std::size_t begin = 0; begin < bytes.size(); ++line) {
        std::size_t end = bytes.find('\n', begin);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        const std::string_view text = bytes.substr(begin, end - begin);
        begin = end + 1;
        if (!QuarvelCheckText::IsAscii(text) && !visit(line, text)) {
            return;
        }
    }
}

std::size_t FirstLineNotUtf8(std::string_view bytes) {
    std::size_t found = 0;
    ForEachNonAsciiLine(bytes, [&](std::size_t line, std::string_view text) {
        found = QuarvelCheckText::IsUtf8(text) ? 0 : line;
        return found == 0;
    });
    return found;
}

// Why bytes that are neither wholly Windows-31J nor wholly UTF-8 cannot be read: the first line
// that is neither, or else the first line of each encoding.
std::string WhyUndecodable(std::string_view bytes) {
    std::size_t neither = 0;
    std::size_t sjisOnly = 0;
    std::size_t utf8Only = 0;
    ForEachNonAsciiLine(bytes, [&](std::size_t line, std::string_view text) {
        const bool sjis = QuarvelCheckText::FromWindows31j(text).has_value();
        const bool utf8 = QuarvelCheckText::IsUtf8(text);
        if (!sjis && !utf8) {
            neither = line;
        } else if (sjis && !utf8 && sjisOnly == 0) {
            sjisOnly = line;
        } else if (utf8 && !sjis && utf8Only == 0) {
            utf8Only = line;
        }
        return neither == 0;
    });
    if (neither != 0) {
        return "is neither Windows-31J nor UTF-8 text (line " + std::to_string(neither) + ")";
    }
    if (sjisOnly != 0 && utf8Only != 0) {
        return "mixes two encodings: line " + std::to_string(sjisOnly) + " is Windows-31J, line " +
               std::to_string(utf8Only) + " is UTF-8 (save the whole file as Windows-31J)";
    }
    return "is neither Windows-31J nor UTF-8 text";
}

}  // namespace

bool QuarvelCheckText::DecodeFile(std::string_view bytes, std::string& text, Encoding& encoding,
                                  std::string& error) {
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
        if (!IsUtf8(bytes)) {
            error = "starts with a UTF-8 byte order mark but line " +
                    std::to_string(FirstLineNotUtf8(bytes)) + " is not UTF-8";
            return false;
        }
        encoding = Encoding::kUtf8WithBom;
        text = bytes;
        return true;
    }
    if (std::optional<std::string> decoded = FromWindows31j(bytes)) {
        encoding = Encoding::kWindows31j;
        text = std::move(*decoded);
        return true;
    }
    if (IsUtf8(bytes)) {
        encoding = Encoding::kUtf8;
        text = bytes;
        return true;
    }
    error = WhyUndecodable(bytes);
    return false;
}

namespace {

bool StartsWithByteOrderMark(int fd) {
    char start[3] = {};
    return ::pread(fd, start, sizeof start, 0) == static_cast<ssize_t>(sizeof start) &&
           std::string_view(start, sizeof start) == kByteOrderMark;
}

// The `size` bytes of an open file from its start; false when it has more or fewer (it changed
// since its size was taken) or cannot be read.
bool ReadWhole(int fd, std::size_t size, std::string& bytes) {
    // One byte more than expected, so that a file that grew is noticed without a second read.
    bytes.resize(size + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t wanted = bytes.size() - got;
        const ssize_t n = ::pread(fd, bytes.data() + got, wanted, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
        // A regular file gives less than asked only at its end.
        if (static_cast<std::size_t>(n) < wanted) {
            break;
        }
    }
    if (got != size) {
        return false;
    }
    bytes.resize(size);
    return true;
}

// The size of the file's text when it is Windows-31J; none when it is not (or cannot be read,
// which `unreadable` tells).
std::optional<std::size_t> MeasureWindows31j(const std::string& path, bool& unreadable) {
    std::size_t size = 0;
    const CLCMacOSNative::PieceReading reading =
        CLCMacOSNative::readSJISFileInPieces(path, [&](std::string_view piece) {
            size += piece.size();
            return true;
        });
    unreadable = reading == CLCMacOSNative::PieceReading::Unreadable;
    return reading == CLCMacOSNative::PieceReading::Complete ? std::optional(size) : std::nullopt;
}

// The Windows-31J text of a file measured at `size`; none when it no longer has that size.
std::optional<std::string> ReadWindows31j(const std::string& path, std::size_t size) {
    std::string text;
    text.reserve(size);
    const CLCMacOSNative::PieceReading reading =
        CLCMacOSNative::readSJISFileInPieces(path, [&](std::string_view piece) {
            if (piece.size() > size - text.size()) {
                return false;
            }
            text.append(piece);
            return true;
        });
    if (reading != CLCMacOSNative::PieceReading::Complete || text.size() != size) {
        return std::nullopt;
    }
    return text;
}

// ReadFile of a file opened as `fd`.
bool ReadOpenFile(int fd, const std::string& path, std::uintmax_t maxBytes, std::string& text,
                  QuarvelCheckText::Encoding& encoding, std::string& error) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = "cannot be read: " + std::string(std::strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? "cannot be read: it is a folder"
                                      : "cannot be read: it is not a regular file";
        return false;
    }
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > maxBytes) {
        error = "is larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB";
        return false;
    }
    const std::string changed = "cannot be read (or changed while it was read)";
    // A small file is read once; only a large one is worth the second reading.
    constexpr std::uintmax_t kReadOnceBytes = 1024 * 1024;
    if (size > kReadOnceBytes && !StartsWithByteOrderMark(fd)) {
        bool unreadable = false;
        if (const std::optional<std::size_t> measured = MeasureWindows31j(path, unreadable)) {
            std::optional<std::string> decoded = ReadWindows31j(path, *measured);
            if (!decoded) {
                error = changed;
                return false;
            }
            encoding = QuarvelCheckText::Encoding::kWindows31j;
            text = std::move(*decoded);
            return true;
        }
        if (unreadable) {
            error = "cannot be read";
            return false;
        }
    }
    // UTF-8 text is its own bytes, and text that is neither needs them to say why.
    std::string bytes;
    if (!ReadWhole(fd, static_cast<std::size_t>(size), bytes)) {
        error = changed;
        return false;
    }
    return QuarvelCheckText::DecodeFile(bytes, text, encoding, error);
}

}  // namespace

bool QuarvelCheckText::ReadFile(const std::string& path, std::uintmax_t maxBytes, std::string& text,
                                Encoding& encoding, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot be read: " + std::string(std::strerror(errno));
        return false;
    }
    const bool read = ReadOpenFile(fd, path, maxBytes, text, encoding, error);
    ::close(fd);
    return read;
}

std::string QuarvelCheckText::ShownName(std::string_view name) {
    return Shown(name, std::string_view::npos);
}

std::optional<std::string> QuarvelCheckText::ToWindows31j(std::string_view utf8) {
    // ASCII is the same in both, and most cells are ASCII.
    if (IsAscii(utf8)) {
        return std::string(utf8);
    }
    // The library writes only byte forms that read back as the same character, and refuses a
    // character without one.
    return CLCMacOSNative::encodeSJIS(utf8);
}

std::optional<std::string> QuarvelCheckText::FromWindows31j(std::string_view bytes) {
    return CLCMacOSNative::decodeSJIS(bytes);
}

bool QuarvelCheckText::IsUtf8(std::string_view bytes) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(bytes.size());
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes.data(), i, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

bool QuarvelCheckText::IsAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string QuarvelCheckText::FirstCharacterWithoutWindows31j(std::string_view utf8) {
    // One conversion per distinct character, however long the text.
    std::unordered_set<UChar32> mapped;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(utf8.size());
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(utf8.data(), i, length, c);
        if (c < 0) {
            return "an invalid UTF-8 byte";
        }
        if (c < 0x80 || mapped.count(c) != 0) {
            continue;
        }
        if (!ToWindows31j(utf8.substr(static_cast<std::size_t>(start),
                                      static_cast<std::size_t>(i - start)))) {
            return CodePointName(c);
        }
        mapped.insert(c);
    }
    return {};
}

std::string QuarvelCheckText::Shown(std::string_view utf8, std::size_t limit) {
    std::string shown;
    std::size_t characters = 0;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(utf8.size());
    while (i < length) {
        if (characters == limit) {
            return shown + "…";
        }
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(utf8.data(), i, length, c);
        ++characters;
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c < 0) {
            // Bytes that are not UTF-8 are shown one by one, as are control characters.
            for (int32_t b = start; b < i; ++b) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X",
                              static_cast<unsigned char>(utf8[static_cast<std::size_t>(b)]));
                shown += escaped;
            }
        } else {
            shown.append(
                utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    return shown;
}

std::size_t QuarvelCheckText::CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

std::string QuarvelCheckText::MarkupEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string QuarvelCheckText::Filled(std::string_view pattern,
                                     std::initializer_list<std::string> values) {
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool placeholder = pattern[i] == '{' && i + 2 < pattern.size() &&
                                 pattern[i + 1] >= '1' && pattern[i + 1] <= '9' &&
                                 pattern[i + 2] == '}';
        const auto index = placeholder ? static_cast<std::size_t>(pattern[i + 1] - '1') : 0;
        if (placeholder && index < values.size()) {
            text += *(values.begin() + index);
            i += 2;
        } else {
            text += pattern[i];
        }
    }
    return text;
}
