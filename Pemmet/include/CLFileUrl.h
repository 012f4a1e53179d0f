#ifndef PEMMET_CLFILEURL_H
#define PEMMET_CLFILEURL_H

#include <string>

// URLs cross the library's interface as text: "file://" followed by the percent-encoded absolute
// path (as the desktop's file chooser gives them). The dialogs' cancel value is the text
// "S_FALSE" itself.

// "file:///a%20b.csv" for "/a b.csv". A relative path is made absolute first.
std::string CLFileUrlFromPath(const std::string& path);

// The path text of a URL: every "file://" removed and percent escapes decoded. A text with a
// broken or NUL escape gives "". Pass URLs: a plain path is decoded too.
std::string CLPathFromUrlText(const std::string& urlText);

// Paths and file names as the page gets them (folderPath, fileName, bookmark keys): texts that
// are always UTF-8, in which "|" (the separator of fileName lists) never appears, and from which
// the path's bytes can be had back. A byte that is not part of valid UTF-8, "|", and a "%" that
// two hexadecimal digits follow become "%XX" (the byte in two upper-case hexadecimal digits);
// everything else stays as it is, so ordinary names read as they are.
std::string CLPathTextFromPath(const std::string& path);
// The path's bytes again: every "%XX" becomes its byte.
std::string CLPathFromPathText(const std::string& text);

#endif
