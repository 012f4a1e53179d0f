#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/smpdtfmt.h>
#include <unicode/utypes.h>

// The library's only door to the platform: files and folders, Shift-JIS (Windows-31J) texts,
// character counting, trimming, dates and numbers. Texts are UTF-8 unless stated otherwise;
// "characters" are UTF-16 code units. Failures show only in the results (false, empty text,
// negative code, all-ones size); nothing here adds to the error list or logs.
class CLCMacOSNative {
public:
    // Access policy. Null by default: every path is allowed. When set, every file operation
    // below (pathFileExists, pathDirectoryExists, pathFileIsRead, getFileSize, getSizeOfFile,
    // readSJISFile, writeSJISFile, getFilesUnderFolder) first resolves the path (symbolic links
    // and "..", also for a path that does not exist yet) and treats a path that the policy refuses,
    // and that is not inside the resource bundle, as if nothing were there: false, empty text,
    // all-ones size, failed listing, failed write. The policy gets the resolved absolute path.
    // pathDirectoryExists with parentFolder set asks about the given path itself (a file about
    // to be written), not about its folder.
    // Process-wide; set it before calling into the library, not during a call.
    using AccessPolicy = std::function<bool(const std::string& path)>;
    static void setAccessPolicy(AccessPolicy allows);

    static std::string homeDirectory();
    // The resource bundle's folder, or empty (see CLCLoadResource).
    static std::string getBundlePath();

    static bool pathFileExists(const std::string& path);  // exists and is not a folder
    // A folder at the path or, with parentFolder set, at the path minus its last component.
    static bool pathDirectoryExists(const std::string& path, bool parentFolder);
    static bool pathFileIsRead(const std::string& path);
    static constexpr uint64_t kNoFileSize = ~uint64_t{0};
    static uint64_t getFileSize(const std::string& path);  // kNoFileSize on failure
    // The size of a file that is not a folder, by one look; kNoFileSize when there is none (as
    // pathFileExists would say) or it cannot be looked at.
    static uint64_t getSizeOfFile(const std::string& path);

    // Files above this size are not read: readSJISFile gives nothing for them, and the detail
    // check refuses them before reading.
    static constexpr uint64_t kMaxReadFileSize = uint64_t{512} << 20;
    enum class ReadStatus {
        Read,        // the text is the whole file
        NotSJIS,     // read, but not Windows-31J text
        Unreadable,  // could not be opened or read
        TooLarge,    // more than kMaxReadFileSize bytes
    };
    // The whole file decoded from Windows-31J; empty when unreadable or not valid Windows-31J.
    static std::string readSJISFile(const std::string& path);
    // The same, telling why the text is empty.
    static std::string readSJISFile(const std::string& path, ReadStatus& status);
    // The same, also telling whether CLCUtility::IsKorinAvailableString accepts every character
    // of the text (noted while decoding; false when no text was read).
    static std::string readSJISFile(const std::string& path, ReadStatus& status, bool& allKorin);
    // Asks the system to back a large buffer that is about to be filled with large pages, so that
    // filling it takes a few page faults instead of one per 4 KiB. Only a hint.
    static void adviseLargeBuffer(void* buffer, std::size_t size);
    // Encodes the text (UTF-8 when isUtf8, else Windows-31J bytes) as Windows-31J and replaces
    // the file: the bytes go to a new file beside it, reach the disk, and only then take the
    // file's name, so the old file stays whole when anything fails. A symbolic link stays a link
    // (the file it names is replaced); something other than a regular file at the path (a
    // folder, a FIFO, a device) is refused without being opened. False when the text cannot be
    // encoded or the file not written.
    static bool writeSJISFile(const std::string& path, const std::string& text, bool isUtf8);
    // The system call that writes the bytes, replaceable so that a test can make writing fail
    // part way (a full disk). Null restores write(2). Process-wide, like the access policy.
    using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;
    static void setWriteFunction(WriteFunction write);

    // Strict Windows-31J conversions (no substitution); none on any unmappable character.
    // Every ASCII byte is its own character both ways. Decoding takes every byte sequence that
    // the system's converter maps to a character, one-way mappings included (0xFA58 and 0x878A
    // both read as U+3231); encoding writes each character with the one byte form that decodes
    // back to it (U+3231 as 0x878A) and refuses a character without one, such as U+00A5 or a
    // default-ignorable character like U+200B.
    static std::optional<std::string> decodeSJIS(std::string_view sjisBytes);
    // The same, telling whether CLCUtility::IsKorinAvailableString accepts the text (false
    // when there is none).
    static std::optional<std::string> decodeSJIS(std::string_view sjisBytes, bool& allKorin);
    static std::optional<std::string> encodeSJIS(std::string_view utf8Text);
    // Where the conversion table took the character of one Windows-31J byte or lead/trail pair
    // from.
    enum class SJISMapping : uint8_t {
        None,           // not a character (a lone lead byte, an unmapped byte or pair)
        RoundTrip,      // the converter's mapping both ways: the character's own byte form
        DecodeOnly,     // the converter's one-way mapping: read, written as its canonical form
        AsciiIdentity,  // an ASCII byte read and written as itself where the converter differs
    };
    static SJISMapping sjisMappingOf(std::string_view sjisBytes);

    static std::string appendFilePath(const std::string& folder, const std::string& name);
    static std::string getLastPathComponent(const std::string& path, bool keepExtension);
    static std::string getPathExtension(const std::string& path);  // without the dot
    // Full paths of the folder's non-folder entries (hidden ones included, ".DS_Store" left
    // out), sorted by bytes. False with an empty list when the folder cannot be read.
    static bool getFilesUnderFolder(const std::string& folder, std::vector<std::string>& files);

    // Reads the file a piece at a time and hands every piece, decoded from Windows-31J (whole
    // characters only), to `consume`, which returns false to stop reading there. So a reader
    // that keeps only part of the text never holds the whole file. A file that turns out not to
    // be Windows-31J text gives NotSJIS after the pieces decoded before the fault.
    enum class PieceReading { Complete, Stopped, NotSJIS, Unreadable, NoFile, Empty, TooLarge };
    using PieceConsumer = std::function<bool(std::string_view utf8)>;
    static PieceReading readSJISFileInPieces(const std::string& path, const PieceConsumer& consume);
    // The same for a regular file of at most maxBytes bytes, told by the opened file itself (so
    // that no look before the open is needed): NoFile when the path names no regular file (a
    // folder, a pipe: opened without waiting for a writer), Empty for an empty file, TooLarge
    // for one larger than maxBytes; `consume` sees no byte of any of them. Besides, the opened
    // file's size (set before the first piece is handed over, and for TooLarge) and whether
    // CLCUtility::IsKorinAvailableString accepts every character handed to `consume` (noted
    // while decoding; false when the file cannot be opened).
    struct RegularFileReading {
        uint64_t size = 0;
        bool allKorin = false;
    };
    static PieceReading readRegularSJISFileInPieces(const std::string& path, uint64_t maxBytes,
                                                    RegularFileReading& told,
                                                    const PieceConsumer& consume);

    // Trimming removes white space and line ends (Unicode Z, U+000A-U+000D, U+0085).
    static bool isTrimmedSpace(UChar32 c);
    static std::string stringByTrimming(const std::string& text);
    // The same for UTF-8 (isUtf8) or Windows-31J text, returned in the same encoding.
    static std::string characterByTrimming(const std::string& text, bool isUtf8);

    static int64_t getCharacterLength(std::string_view text);
    // UTF-8 bytes of the character at that index; 0 at or beyond the end.
    static int64_t getStringLength(const std::string& text, int64_t index);
    static std::string subStringWithCharacterLength(const std::string& text, int64_t start,
                                                    int64_t count);
    static bool isAllMultiByteString(std::string_view text);

    // 0 a number; -1 a multi-byte character; -2 a character that has no place in a number;
    // -3 a malformed number. Exponents ("1.5E+3", sign required) only with allowExponent.
    static int isNumberString(const std::string& text, bool allowExponent);

    // The current local date and time, Gregorian, locale ja_JP, with the date pattern and the
    // time pattern joined by one space. Empty when both patterns are empty.
    static std::string dateTimeNow(const std::string& datePattern, const std::string& timePattern);
    static bool dateTimeChange(const std::string& text);
    // Negative for bad input (-2 date, -3 from, -4 to, -5 both bounds missing), else
    // low code (equal 0, later 1, earlier 2; 15 without from) + high code (equal 0, later 16,
    // earlier 32; 240 without to). Empty counts as missing.
    static int rangeDate(const std::string& date, const std::string& from, const std::string& to,
                         bool bothRequired);
};

// Strict parse of "yyyy/MM/dd[ HH:mm:ss]" (also with "-" or ".") or an era date such as
// "令和元年5月1日" (era names of the process's locale). None when not a date. Calendar dates are
// read in UTC: a day that the local zone skips (a daylight-saving change at midnight) is still a
// day, and the answer is the same on every machine.
std::optional<UDate> dateStringToDate(const std::string& text);

// The process-wide formatters: 0 "yyyy/MM/dd", 1 "yyyy/MM/dd HH:mm:ss" (Gregorian),
// 2 "GGyy/MM/dd", 3 "GGyy/MM/dd HH:mm:ss" (Japanese calendar); strict, in UTC. Created on first
// use and kept; null for another index or when ICU fails.
icu::SimpleDateFormat* createDateFormatter(int index);
