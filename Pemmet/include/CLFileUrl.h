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

#endif
