// Fuzzes the parser of the URL that wakes the host, with what any program on the desktop may
// open: the parts it gives must keep the shape the dispatch relies on.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CLHostURL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CLHostURL url;
    if (!url.parse(text)) {
        return 0;
    }
    (void)url.isHostScheme();
    // The operation is the host part: no path, query or fragment in it.
    if (url.operation().find_first_of("/?#") != std::string::npos) {
        std::abort();
    }
    // The unique id is the one value of a single "uid=" pair.
    const std::string uid = CLHostURL::uniqueIdFromQuery(url.query());
    if (uid.find('=') != std::string::npos || url.query().find('#') != std::string::npos) {
        std::abort();
    }
    return 0;
}
