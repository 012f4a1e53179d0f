// The URL that wakes the host: "Lumbra://<operation>?uid=<unique id>".
#pragma once

#include <string>

class CLHostURL {
public:
    // Splits text into scheme, host part (the operation) and query. Returns false when the text
    // has no "scheme://" prefix.
    bool parse(const std::string& text);

    const std::string& scheme() const { return m_strScheme; }
    const std::string& operation() const { return m_strOperation; }
    const std::string& query() const { return m_strQuery; }

    // True when the scheme is the host's own ("Lumbra", in any letter case: browsers and
    // xdg-open may lower-case it).
    bool isHostScheme() const;

    // The unique id of a query: the query split at every "=" must give exactly two parts, the
    // first "uid"; the second is taken literally, without percent-decoding. Anything else gives "".
    static std::string uniqueIdFromQuery(const std::string& query);

private:
    std::string m_strScheme;
    std::string m_strOperation;
    std::string m_strQuery;
};
