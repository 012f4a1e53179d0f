/*
 * Cuts a URL into scheme, operation and query by plain text search, and takes the unique id out of
 * a query. parse fills the three members, which the accessors and isHostScheme read afterwards;
 * uniqueIdFromQuery is static and works on the query it is given. Nothing is decoded or
 * lower-cased here.
 */
#include "CLHostURL.h"

#include <strings.h>

#include <vector>

#include "CLHostProtocol.h"

namespace {

// Empty parts are kept, so n separators give n + 1 parts: "uid=" gives "uid" and "".
std::vector<std::string> splitAll(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// The host of an authority "user@host:port".
std::string hostOfAuthority(const std::string& authority) {
    std::string host = authority;
    // The user part goes first because it may hold a colon itself: "u:p@open:80" becomes
    // "open:80", then "open".
    if (const auto at = host.rfind('@'); at != std::string::npos) {
        host.erase(0, at + 1);
    }
    if (const auto colon = host.find(':'); colon != std::string::npos) {
        host.erase(colon);
    }
    return host;
}

}  // namespace

bool CLHostURL::parse(const std::string& text) {
    // Cleared first, so a refused text leaves no parts of an earlier URL behind.
    m_strScheme.clear();
    m_strOperation.clear();
    m_strQuery.clear();

    const auto schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0) {
        return false;
    }
    m_strScheme = text.substr(0, schemeEnd);

    const auto authorityStart = schemeEnd + 3;
    const auto authorityEnd = text.find_first_of("/?#", authorityStart);
    m_strOperation = hostOfAuthority(text.substr(authorityStart, authorityEnd - authorityStart));

    const auto queryStart = text.find('?', authorityStart);
    if (queryStart != std::string::npos) {
        const auto fragment = text.find('#', queryStart);
        m_strQuery =
            text.substr(queryStart + 1, fragment == std::string::npos ? std::string::npos
                                                                      : fragment - queryStart - 1);
    }
    return true;
}

bool CLHostURL::isHostScheme() const {
    return strcasecmp(m_strScheme.c_str(), CLHostProtocol::kScheme) == 0;
}

std::string CLHostURL::uniqueIdFromQuery(const std::string& query) {
    const auto parts = splitAll(query, '=');
    if (parts.size() == 2 && parts[0] == "uid") {
        return parts[1];
    }
    return "";
}
